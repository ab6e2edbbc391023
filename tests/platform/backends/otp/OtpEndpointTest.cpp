/*
 * Exercises the one-time-code endpoint with two kinds of form post: an unnamed part holding
 * SECRET_CODE asks for a venue's current code, while a part named SECRET_CODE submits a code to be
 * checked. Most tests build a multipart body and pass it straight to handle() with a chosen time
 * and client address, so steps and throttling windows pass without waiting. Two tests mount the
 * endpoint on a loopback HTTP server and fix its clock through the options instead. An endpoint
 * remembers accepted codes and wrong guesses between calls, so the order of checks within a test
 * matters. The last test covers reading the venues' secrets.
 */
#include "platform/backends/otp/OtpEndpoint.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "platform/services/Log.h"
#include "platform/backends/curl/CurlHttpClient.h"
#include "platform/backends/curl/MultipartBody.h"

namespace horror {
namespace {

// A fixed time gives the same codes on every run. kNow + 5 is still in the same step, while adding
// 30 or 60 moves exactly one or two steps on.
constexpr std::int64_t kNow = 1'700'000'010;  // 10 s into a 30 s step
const char* kTaremSecret = "KRDIB8AHWEZQP0VVGXYU9OJGRORUL0BR";  // test-only secrets
const char* kOtherSecret = "JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI";

// The two values belong together: the content type names the boundary that separates the parts in
// the body, so a body sent with another form's content type cannot be split.
struct Form {
  std::string contentType, body;
};
// The boundary is derived from the parts and then used for both the header and the body, which
// keeps the two in agreement.
Form form(const std::vector<FormPart>& parts) {
  const std::string b = makeMultipartBoundary(parts);
  return {multipartContentType(b), buildMultipartBody(parts, b)};
}

// The framework builds a new fixture for each test, so captured log lines do not carry over from
// one test to the next. Lines are captured instead of going to stderr, for the tests that examine
// them.
class OtpEndpointTest : public ::testing::Test {
 protected:
  OtpEndpointTest() {
    log.setStderr(false);
    log.setCapture(true);
  }
  OtpSecrets secrets() {
    OtpSecrets s;
    s.set("tarem", *Totp::decodeBase32(kTaremSecret));
    s.set("other", *Totp::decodeBase32(kOtherSecret));
    return s;
  }
  // Computes the expected code from the secret directly, without asking the endpoint. Passing
  // another time gives the code of an earlier or later step, for example kNow - 30 for the
  // previous one.
  std::string currentCode(std::int64_t at = kNow) const {
    return Totp::fromBase32(kTaremSecret)->codeAt(at);
  }
  // Calls handle() without any HTTP in between. With the defaults, repeated calls come from one
  // client at one instant, so they share that client's count of wrong codes; tests pass another
  // client or time to get out of it.
  OtpReply send(OtpEndpoint& ep, const std::vector<FormPart>& parts, std::string venue = "tarem",
                std::int64_t now = kNow, std::string client = "10.0.0.1") {
    const Form f = form(parts);
    return ep.handle(OtpRequest{venue, f.contentType, f.body, client, now});
  }
  // Submits a code the way a player does, in a part named SECRET_CODE, and for the venue whose
  // codes currentCode() computes.
  OtpReply check(OtpEndpoint& ep, const std::string& code, std::int64_t now = kNow, std::string client = "10.0.0.1") {
    return send(ep, {{"SECRET_CODE", code}}, "tarem", now, client);
  }

  Log log;
};

// Two venues asked at the same instant must each answer from their own secret. The size check also
// catches a code that lost its leading zeros.
TEST_F(OtpEndpointTest, DisplayAnswersTheVenuesCurrentCode) {
  OtpEndpoint ep(secrets(), log);
  auto r = send(ep, {{"", "SECRET_CODE"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, currentCode());
  EXPECT_EQ(r.body.size(), 6u);
  auto other = send(ep, {{"", "SECRET_CODE"}}, "other");
  EXPECT_EQ(other.body, Totp::fromBase32(kOtherSecret)->codeAt(kNow));
}

// Acceptance uses up a step for the whole venue, not just for the client that sent the code. The
// replies tell the cases apart: "fail" for a code that does not match, "refused" for one that
// matches but is used up.
TEST_F(OtpEndpointTest, RightCodeIsAcceptedOnceWrongCodesFail) {
  OtpEndpoint ep(secrets(), log);
  const std::string code = currentCode();
  // The real code could itself be 000000, so the wrong one is chosen to differ from it.
  const std::string wrong = code == "000000" ? "000001" : "000000";
  EXPECT_EQ(check(ep, wrong).body, "fail");
  EXPECT_EQ(check(ep, "abc").body, "fail");
  auto ok = check(ep, code);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "success");
  // The same code again, from anyone, while it is still valid; and the older one.
  EXPECT_EQ(check(ep, code, kNow + 5, "10.0.0.2").body, "refused");
  // The previous step's code would pass the clock tolerance by itself, but a newer step has
  // already been accepted, so it is refused as well.
  EXPECT_EQ(check(ep, currentCode(kNow - 30)).body, "refused");
  // The next step's code is fresh.
  EXPECT_EQ(check(ep, currentCode(kNow + 30), kNow + 30).body, "success");
}

// The offset is added to kNow before the code is computed: -30 gives the previous step's code and
// 30 the next one's, both accepted, while 60 either way is two steps off and fails.
TEST_F(OtpEndpointTest, ToleratesOneStepOfClockDifference) {
  struct Case {
    std::int64_t offset;  // age of the code relative to the check, seconds
    const char* body;
  } cases[] = {{0, "success"}, {-30, "success"}, {30, "success"}, {-60, "fail"}, {60, "fail"}, {-90, "fail"},
               {90, "fail"}};
  for (const auto& c : cases) {
    // A new endpoint for each case, because a code accepted in one case would make the endpoint
    // refuse that step or an older one in the next.
    OtpEndpoint ep(secrets(), log);
    EXPECT_EQ(check(ep, currentCode(kNow + c.offset)).body, c.body) << c.offset;
  }
}

// With the default limit, five wrong codes are still examined and answered "fail"; the sixth
// request gets 429 even though its code is right.
TEST_F(OtpEndpointTest, ThrottlesAClientAfterTooManyWrongCodes) {
  std::int64_t clock = kNow;
  OtpEndpointOptions opts;
  // This clock stays at kNow throughout; the later moments reach the endpoint through the time in
  // each request.
  opts.now = [&] { return clock; };
  OtpEndpoint ep(secrets(), log, opts);
  const std::string code = currentCode();
  const std::string wrong = code == "000000" ? "000001" : "000000";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(check(ep, wrong).body, "fail") << i;
  auto r = check(ep, code);  // right, but not even examined
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(r.body, "throttled");
  // Another client is unaffected; the throttled one recovers after the window.
  EXPECT_EQ(check(ep, code, kNow + 1, "10.0.0.9").body, "success");
  // 61 s after the wrong codes their window is over. The code is that of two steps later, since
  // the other client has already used up the one for kNow.
  EXPECT_EQ(check(ep, currentCode(kNow + 61), kNow + 61).body, "success");
}

// Many addresses guessing together get no more examined guesses than the venue's
// total, and their refusals do not fill the log.
TEST_F(OtpEndpointTest, ThrottlesAVenueGuessedFromManyAddresses) {
  std::int64_t clock = kNow;
  OtpEndpointOptions opts;
  opts.now = [&] { return clock; };
  // Each address guesses once, far below the limit for a single client, so what stops them here is
  // the venue's total.
  opts.maxWrongPerVenuePerWindow = 30;
  opts.maxRefusalLinesPerWindow = 20;
  OtpEndpoint ep(secrets(), log, opts);
  const std::string code = currentCode();
  const std::string wrong = code == "000000" ? "000001" : "000000";
  int examined = 0, throttled = 0;
  // Addresses count up in the last part, and a / 250 would carry into the part before it from 250
  // on; with 200 guesses it stays 0. Guesses 1 to 30 are examined and the other 170 get 429.
  for (int a = 0; a < 200; ++a)  // one wrong guess from each of 200 addresses
    check(ep, wrong, kNow, "10.1." + std::to_string(a / 250) + "." + std::to_string(a % 250)).status == 429 ? ++throttled
                                                                                                       : ++examined;
  EXPECT_EQ(examined, 30);
  EXPECT_EQ(throttled, 170);
  // The right code is refused unexamined too, until the window has passed; another venue is untouched.
  EXPECT_EQ(check(ep, code, kNow, "10.9.9.9").status, 429);
  // Wrong guesses are counted per venue, so the other venue still examines and accepts its code
  // while this one is closed.
  EXPECT_EQ(send(ep, {{"SECRET_CODE", Totp::fromBase32(kOtherSecret)->codeAt(kNow)}}, "other").body, "success");
  EXPECT_EQ(check(ep, currentCode(kNow + 61), kNow + 61, "10.9.9.9").body, "success");
  EXPECT_EQ(check(ep, wrong, kNow + 62, "10.9.9.8").body, "fail");
  // 20 lines of refusals in the first window, one line counting the rest, then the next window's.
  const auto lines = log.captured();
  // Counts the refusals that got a line of their own. The line summing up the rest has neither
  // phrase, or the total below would be 22.
  const auto refusals = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("refused (wrong code)") != std::string::npos || l.find("throttled") != std::string::npos;
  });
  // 20 from the first window, where the limit stops them, and 1 for the wrong code at kNow + 62.
  // The first window had 201 refusals, 200 guesses and one right code turned away, so 201 - 20 =
  // 181 are left for the summing line.
  EXPECT_EQ(refusals, 21);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("otp: 181 more refused checks") != std::string::npos; }),
            lines.end());
  EXPECT_LT(lines.size(), 30u);
}

TEST_F(OtpEndpointTest, UnknownVenuesAndMalformedBodies) {
  OtpEndpoint ep(secrets(), log);
  // Venue names match exactly, including case, and a name with a slash or dots is simply unknown.
  for (const char* venue : {"nowhere", "", "../tarem", "tarem/x", "TAREM"})
    EXPECT_EQ(send(ep, {{"", "SECRET_CODE"}}, venue).status, 404) << venue;

  // A well-formed check to spoil in the cases below: once without a boundary in the content type,
  // once with the last 8 characters cut off, which damages the closing delimiter. The other cases
  // are a wrong content type, no parts, display and check together, an unknown part name and an
  // unknown unnamed value.
  const Form good = form({{"SECRET_CODE", currentCode()}});
  struct Case {
    std::string contentType, body;
  } cases[] = {
      {"text/plain", "SECRET_CODE=123456"},
      {"multipart/form-data", good.body},
      {good.contentType, good.body.substr(0, good.body.size() - 8)},
      {form({}).contentType, form({}).body},
      {form({{"", "SECRET_CODE"}, {"SECRET_CODE", "1"}}).contentType,
       form({{"", "SECRET_CODE"}, {"SECRET_CODE", "1"}}).body},
      {form({{"code", "123456"}}).contentType, form({{"code", "123456"}}).body},
      {form({{"", "GIVE_CODE"}}).contentType, form({{"", "GIVE_CODE"}}).body},
  };
  // All seven come from one client and still get 400, not 429, although five wrong codes would
  // throttle it: a malformed body is not a wrong guess.
  for (const auto& c : cases) {
    auto r = ep.handle(OtpRequest{"tarem", c.contentType, c.body, "10.0.0.1", kNow});
    EXPECT_EQ(r.status, 400) << c.body;
    // rfind with position 0 tests whether the text starts with the phrase, since a match further
    // on is not looked for.
    EXPECT_EQ(r.body.rfind("bad request", 0), 0u) << r.body;
  }
}

TEST_F(OtpEndpointTest, DisplayCanBeLimitedToOperatorAddresses) {
  OtpEndpointOptions opts;
  opts.displayClients = {"192.168.1.20"};
  OtpEndpoint ep(secrets(), log, opts);
  EXPECT_EQ(send(ep, {{"", "SECRET_CODE"}}, "tarem", kNow, "10.0.0.1").status, 403);
  EXPECT_EQ(send(ep, {{"", "SECRET_CODE"}}, "tarem", kNow, "192.168.1.20").body, currentCode());
}

TEST_F(OtpEndpointTest, LogsOneLinePerCheckWithoutCodeOrSecret) {
  OtpEndpointOptions opts;
  // One wrong code is allowed, so the second is throttled. The repeated right code before them
  // must not count as wrong, or the third line would already say throttled.
  opts.maxWrongPerWindow = 1;
  OtpEndpoint ep(secrets(), log, opts);
  const std::string code = currentCode();
  const std::string wrong = code == "999999" ? "999998" : "999999";
  check(ep, code);
  check(ep, code);
  check(ep, wrong);
  check(ep, wrong);
  const auto lines = log.captured();
  // Stops the test on a different count, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("accepted"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("refused"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("refused"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("throttled"), std::string::npos) << lines[3];
  for (const auto& l : lines) {
    EXPECT_EQ(l.find(code), std::string::npos) << l;
    EXPECT_EQ(l.find(wrong), std::string::npos) << l;
    EXPECT_EQ(l.find(kTaremSecret), std::string::npos) << l;
  }
}

// The current code goes to the operator only; the players' check stays open.
TEST_F(OtpEndpointTest, TheDisplayIsTheOperatorsOnly) {
  const std::string token = "op-Tok3n";
  struct Setup {
    const char* what;
    ServerToken operatorToken;
    std::vector<std::string> clients;
    std::optional<std::string> credential;
    int status;
  };
  // With a token set, the credential must match it, even on loopback. Without a token, the display
  // is open on a loopback address and closed on any other, whatever is sent. An address list
  // applies on top: the right token from an unlisted address gets 403, not 401.
  const Setup setups[] = {
      {"token, none sent", {token, "0.0.0.0"}, {}, std::nullopt, 401},
      {"token, a wrong one", {token, "0.0.0.0"}, {}, std::string("op-Tok3"), 401},
      {"token, empty", {token, "127.0.0.1"}, {}, std::string(), 401},
      {"token, the right one", {token, "0.0.0.0"}, {}, token, 200},
      {"token on loopback, none sent", {token, "127.0.0.1"}, {}, std::nullopt, 401},
      {"no token, loopback (rehearsal)", {{}, "127.0.0.1"}, {}, std::nullopt, 200},
      {"no token, venue network", {{}, "0.0.0.0"}, {}, token, 401},
      {"the right one from an address not allowed", {token, "0.0.0.0"}, {"192.168.1.20"}, token, 403},
      {"the right one from an allowed address", {token, "0.0.0.0"}, {"10.0.0.1"}, token, 200},
  };
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.what);
    log.clearCapture();
    OtpEndpointOptions opts;
    opts.operatorToken = s.operatorToken;
    opts.displayClients = s.clients;
    OtpEndpoint ep(secrets(), log, opts);
    const Form f = form({{"", "SECRET_CODE"}});
    OtpRequest request{"tarem", f.contentType, f.body, "10.0.0.1", kNow};
    // Left untouched when nothing is sent, so a missing credential and an empty one are separate
    // cases; both are turned away.
    if (s.credential) request.credential = *s.credential;
    const OtpReply r = ep.handle(request);
    EXPECT_EQ(r.status, s.status);
    if (s.status == 200) {
      EXPECT_EQ(r.body, currentCode());
    } else {
      // A refusal without any digit cannot hold a code or part of one.
      EXPECT_EQ(r.body.find_first_of("0123456789"), std::string::npos) << r.body;
    }
    // The players' check needs no credential, whatever the display's rule.
    EXPECT_EQ(check(ep, "000000").body, currentCode() == "000000" ? "success" : "fail");
    const auto lines = log.captured();
    for (const auto& line : lines) {
      EXPECT_EQ(line.find(token), std::string::npos) << line;
      EXPECT_EQ(line.find(currentCode()), std::string::npos) << line;
    }
    if (s.status == 401) {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("otp display venue=tarem client=10.0.0.1: refused (", 0) == 0;
      }));
    }
  }
}

// Over HTTP the operator's credential comes as the `auth` parameter or a Bearer header.
TEST_F(OtpEndpointTest, TakesTheCredentialFromTheQueryOrABearerHeader) {
  OtpEndpointOptions opts;
  opts.now = [] { return kNow; };
  // The space, slash and plus in this token show whether it is decoded properly: in a query they
  // must be percent-encoded, as a bare plus reads as a space, whereas the header carries them as
  // they are.
  opts.operatorToken = ServerToken("op tok/+", "0.0.0.0");
  OtpEndpoint ep(secrets(), log, opts);
  httplib::Server server;
  ep.mount(server);
  // The system picks a free port, which must be known before the client is made; the thread then
  // serves on the socket already bound.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();
  {
    httplib::Client client("127.0.0.1", port);
    const Form f = form({{"", "SECRET_CODE"}});
    struct Case {
      const char* what;
      std::string path;
      httplib::Headers headers;
      int status;
    };
    const Case cases[] = {
        {"none", "/tarem/horror_otp_player.php", {}, 401},
        {"auth parameter", "/tarem/horror_otp_player.php?auth=op%20tok%2F%2B", {}, 200},
        {"wrong auth parameter", "/tarem/horror_otp_player.php?auth=op%20tok", {}, 401},
        {"bearer", "/tarem/horror_otp_player.php", {{"Authorization", "Bearer op tok/+"}}, 200},
        {"wrong bearer", "/tarem/horror_otp_player.php", {{"Authorization", "Bearer op tok/"}}, 401},
        {"not bearer", "/tarem/horror_otp_player.php", {{"Authorization", "Basic op tok/+"}}, 401},
    };
    for (const Case& c : cases) {
      auto r = client.Post(c.path, c.headers, f.body, f.contentType);
      ASSERT_TRUE(r) << c.what;
      EXPECT_EQ(r->status, c.status) << c.what;
      if (c.status == 200) {
        EXPECT_EQ(r->body, currentCode()) << c.what;
      } else {
        EXPECT_EQ(r->body, "not authorised") << c.what;
      }
    }
  }
  server.stop();
  thread.join();
}

TEST_F(OtpEndpointTest, ServesTheAppsRequestsOverHttp) {
  OtpEndpointOptions opts;
  opts.now = [] { return kNow; };
  OtpEndpoint ep(secrets(), log, opts);
  httplib::Server server;
  // Mounted under a prefix here, so the venue is the path segment after /ops/ and not the first
  // one.
  ep.mount(server, "/ops/");
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();

  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/ops/";
  // Destroyed before the server stops, so no kept-alive connection delays stop().
  auto clientOwner = std::make_unique<CurlHttpClient>();
  CurlHttpClient& client = *clientOwner;
  auto display = client.postForm(base + "tarem/horror_otp_player.php", {{"", "SECRET_CODE"}});
  auto unknown = client.postForm(base + "elsewhere/horror_otp_player.php", {{"", "SECRET_CODE"}});
  // The posts run in the background; this waits at most 3000 × 10 ms, or 30 s, for both.
  for (int i = 0; i < 3000 && !(display.ready() && unknown.ready()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(display.ready() && unknown.ready());
  EXPECT_EQ(display.result().body, currentCode());
  EXPECT_EQ(unknown.result().status, 404);

  // The code just displayed is sent back as a player would enter it. The fixed clock keeps display
  // and check in the same step.
  auto verify = client.postForm(base + "tarem/horror_otp_player.php", {{"SECRET_CODE", display.result().body}});
  for (int i = 0; i < 3000 && !verify.ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(verify.ready());
  EXPECT_EQ(verify.result().body, "success");

  clientOwner.reset();
  server.stop();
  thread.join();
}

TEST(OtpSecrets, ReadsVenueLinesAndRefusesBadOnesWithoutEchoingSecrets) {
  std::string error;
  // Entries end at a line break or a semicolon, spaces around names and values are dropped, and
  // comments and blank lines are skipped. Base32 may be lower case and may lack its padding.
  auto s = OtpSecrets::parse("# venues\ntarem = GEZDGNBVGY3TQOJQ\n\n  north-2=mzxw6===  ;south=MZXW6\n", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->venues(), (std::vector<std::string>{"north-2", "south", "tarem"}));
  // Five base32 characters carry 25 bits: three whole bytes, with one bit left over and dropped.
  EXPECT_EQ(*s->find("south"), (std::vector<std::uint8_t>{'f', 'o', 'o'}));

  // In turn: no equals sign, a name that is not a plain venue, a character outside base32, the
  // same venue twice, and no venue at all.
  for (const char* bad : {"tarem GEZDGNBV", "../x = GEZDGNBV", "tarem = NOT*BASE32", "a = MZXW6\na = MZXW6", "# none"}) {
    error.clear();
    EXPECT_FALSE(OtpSecrets::parse(bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("GEZDGNBV"), std::string::npos) << error;
    EXPECT_EQ(error.find("NOT*BASE32"), std::string::npos) << error;
  }

  // The process id in the name keeps test runs at the same time from sharing the file. The
  // temporary stream below closes at the end of its statement, so the text is on disk before
  // load() reads it.
  const std::string path = "/tmp/horror_otp_secrets_" + std::to_string(::getpid());
  std::ofstream(path) << "other = " << kOtherSecret << "\n";
  Log log;
  log.setStderr(false);
  log.setCapture(true);
  auto fromFile = OtpSecrets::load(path, log, &error);
  std::remove(path.c_str());
  ASSERT_TRUE(fromFile) << error;
  EXPECT_EQ(fromFile->venues(), std::vector<std::string>{"other"});
  EXPECT_FALSE(OtpSecrets::load(path, log, &error));  // gone now: an error, not the default
  for (const auto& l : log.captured()) EXPECT_EQ(l.find(kOtherSecret), std::string::npos);
}

}  // namespace
}  // namespace horror
