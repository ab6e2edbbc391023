/*
 * Exercises the operator's and players' sides of the one-time code, plus the master key and the
 * story skip flag, against real scene components and a scripted HTTP fake. The display turns an
 * operator ID into a folder address, polls it and shows the answer as the code. The checker posts
 * a typed code to a fixed address, and an accepted answer either gives lives back on the roulette
 * or runs a flowchart block elsewhere; the master key gives the same lives without a request. The
 * tests queue an answer first, trigger the component, then step frames, since requests and scene
 * changes finish on later frames. Game state and the captured log outlive a scene load, so looping
 * tests reset what they compare.
 */
#include "support/RunFixture.h"
#include "operator/MasterKey.h"
#include "operator/MasterKeyChecker.h"
#include "operator/OTPCode.h"
#include "operator/OperatorAddress.h"
#include "operator/Skip.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"
#include "rewards/Roulette.h"

namespace horror::test {

// Drives the roulette scene through its components' own fields and methods, not through simulated
// taps. Call roulette() first in each case: the other helpers look up objects that exist in that
// scene.
class OperatorAccessTest : public RunFixture {
 protected:
  // The roulette with a decided result, reached from a saved mission scene.
  void roulette(int life, int targetLife) {
    // This is the scene an accepted code or key returns to, so the tests recognise success by the
    // active scene changing back to "03.Spell".
    sm().savedTScene = "03.Spell";
    ASSERT_TRUE(engine->loadSceneNow("00.Roulette"));
    frames(1);
    // Life, isDead and targetLife are set after the scene has run one frame, so its start-up
    // cannot overwrite them.
    gm().life = life;
    gm().isDead = true;
    // targetLife is the number of lives won. Acceptance adds it to life: 0 with a target of 2 ends
    // at 2.
    component<Roulette>("Roulette").targetLife = targetLife;
    // Drops requests recorded by earlier cases, so a test can expect exactly one sent request
    // after its own check.
    http->sent.clear();
  }
  void typeCode(const std::string& code) { component<InputField>("Canvas/OtpField").text = code; }
  void check() {
    // KeyCheck only starts the request. The two frames let the queued answer arrive and, when it
    // is accepted, let the saved scene load.
    component<MasterKeyChecker>("Checker").KeyCheck();
    frames(2);
  }
  // Reports false both for a hidden object and for one that no longer exists, so an accepted code
  // that left the roulette reads as "not shown" instead of dereferencing null.
  bool shown(const char* path) {
    GameObject* f = engine->findAny(path);  // gone once the mission scene loaded
    return f && f->activeSelf();
  }
  bool failedShown() { return shown("Canvas/Failed"); }
};

// The "_admin" ending is dropped before the folder is judged, which is why ".._admin" is refused
// just like "..". An empty folder is not refused: it leaves two slashes in a row. A percent sign
// is itself encoded, so "a%2Fb" becomes "a%252Fb" and does not decode to a slash in one pass.
TEST(OperatorAddress, DisplayAddressFromTheOperatorId) {
  const std::string base = "http://ops.test/";
  struct Case {
    const char* id;
    const char* url;  // nullptr: refused
  };
  for (const Case& c :
       {Case{"tarem_admin", "http://ops.test/tarem/horror_otp_player.php"},
        Case{"tarem", "http://ops.test/tarem/horror_otp_player.php"},
        Case{"", "http://ops.test//horror_otp_player.php"}, Case{"_admin", "http://ops.test//horror_otp_player.php"},
        Case{"a_admin_admin", "http://ops.test/a/horror_otp_player.php"},
        Case{"Venue-2_x", "http://ops.test/Venue-2_x/horror_otp_player.php"},
        Case{"tarem_ADMIN", "http://ops.test/tarem_ADMIN/horror_otp_player.php"},  // case-sensitive
        // Any other ID is one percent-encoded segment.
        Case{"타렘", "http://ops.test/%ED%83%80%EB%A0%98/horror_otp_player.php"},
        Case{"venue.a", "http://ops.test/venue.a/horror_otp_player.php"},
        Case{"a?b=1", "http://ops.test/a%3Fb%3D1/horror_otp_player.php"},
        Case{"a#b", "http://ops.test/a%23b/horror_otp_player.php"},
        Case{"ta rem", "http://ops.test/ta%20rem/horror_otp_player.php"},
        Case{"@evil.test", "http://ops.test/%40evil.test/horror_otp_player.php"},
        Case{"a%2Fb", "http://ops.test/a%252Fb/horror_otp_player.php"},
        Case{"x\n", "http://ops.test/x%0A/horror_otp_player.php"},
        Case{"...", "http://ops.test/.../horror_otp_player.php"},
        // Only an ID that would leave its segment is refused.
        Case{"../secret", nullptr}, Case{"a/b", nullptr}, Case{"a\\b", nullptr}, Case{".", nullptr},
        Case{"..", nullptr}, Case{".._admin", nullptr}}) {
    auto url = OperatorAddress::display(base, c.id);
    if (c.url)
      EXPECT_EQ(url.value_or("(refused)"), c.url) << c.id;
    else
      EXPECT_FALSE(url) << c.id;
  }
  // The checking side takes no operator ID: its folder comes from the base address alone, whatever
  // the display is set to.
  EXPECT_EQ(OperatorAddress::check(base), "http://ops.test/tarem/horror_otp_player.php");
}

TEST_F(OperatorAccessTest, DisplayShowsTheAnswerAndRefreshesEveryThreeSeconds) {
  // The ID travels in two steps: OTPID copies the input field into IdLabel, and OTPCode reads only
  // the label. Typing into Op/Id therefore reaches the address through the mirror.
  load(R"({"objects": [{"name": "Op", "children": [
      {"name": "Id", "components": [{"type": "InputField"}]},
      {"name": "IdLabel", "components": [{"type": "Text"}]},
      {"name": "Code", "components": [{"type": "Text"}]}],
     "components": [{"type": "OTPID", "_if": "Op/Id", "otpID": "Op/IdLabel"},
                    {"type": "OTPCode", "otpId": "Op/IdLabel", "otpCode": "Op/Code", "refused": "Refused"}]},
      {"name": "Refused", "active": false}]})",
       "OTP");
  component<InputField>("Op/Id").text = "tarem_admin";
  component<Text>("Op/IdLabel").text = "tarem_admin";  // the display starts before the first mirror
  // Two answers are queued for two polls: the first fills the label, and the second, a failure
  // with an empty body, must replace "123456" and not leave an outdated code on show.
  http->queue(200, "123456");
  http->queue(500, "");
  frames(1);  // OTPID mirrors the ID, OTPCode starts in the same frame
  frames(2);
  ASSERT_EQ(http->sent.size(), 1u);
  EXPECT_EQ(http->sent[0].url, "http://ops.test/tarem/horror_otp_player.php");
  ASSERT_EQ(http->sent[0].parts.size(), 1u);
  // The display asks with an unnamed part whose value is "SECRET_CODE". The checker uses that same
  // word as the part's name, with the typed code as value, so the two requests to one address
  // differ only in their form.
  EXPECT_EQ(http->sent[0].parts[0].name, "");
  EXPECT_EQ(http->sent[0].parts[0].value, "SECRET_CODE");
  EXPECT_EQ(component<Text>("Op/Code").text, "123456");
  EXPECT_TRUE(logged("http://ops.test/tarem/horror_otp_player.php"));
  // At 60 frames a second a poll is due every 180 frames. About 173 have run after this step, so
  // there is still one request; the next 20 pass the mark and bring the second.
  frames(170);  // just under 3 s
  EXPECT_EQ(http->sent.size(), 1u);
  frames(20);
  ASSERT_EQ(http->sent.size(), 2u);
  frames(2);
  EXPECT_EQ(component<Text>("Op/Code").text, "");  // a failed request shows what came back: nothing

  EXPECT_FALSE(engine->findAny("Refused")->activeSelf());
  // An ID that would leave its folder: no request, an empty code, the refusal shown, one log line.
  component<InputField>("Op/Id").text = "../owner";
  // This answer stays queued while the ID is refused, because no request is made to take it. The
  // later request for the Korean folder receives it, which is why the label then reads 654321.
  http->queue(200, "654321");
  // 600 frames cover about three polls, so the single log line counted at the end shows that a
  // repeated refusal of the same ID is not logged again.
  frames(200 * 3);
  EXPECT_EQ(http->sent.size(), 2u);
  EXPECT_EQ(component<Text>("Op/Code").text, "");
  EXPECT_TRUE(engine->findAny("Refused")->activeSelf());
  // A Korean venue name is a folder like any other: the request goes, the refusal hides.
  component<InputField>("Op/Id").text = "타렘_admin";
  // Waits for the request and not for a fixed number of frames, since the moment of the next poll
  // depends on where the refused stretch ended. One more frame then delivers the answer.
  ASSERT_TRUE(runUntil([&] { return http->sent.size() == 3u; }));
  frames(1);
  EXPECT_EQ(http->sent[2].url, "http://ops.test/%ED%83%80%EB%A0%98/horror_otp_player.php");
  EXPECT_EQ(component<Text>("Op/Code").text, "654321");
  EXPECT_FALSE(engine->findAny("Refused")->activeSelf());
  auto lines = engine->log().captured();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("not a venue folder") != std::string::npos; }),
            1);
}

// The display carries the operator's token (never logged) where it may travel, and
// says "not authorised" when the server refuses it, instead of an empty label.
TEST_F(OperatorAccessTest, DisplaySendsTheOperatorTokenAndShowsTheNoticeWhenRefused) {
  // OTPID is left out and the label holds the ID from the start, so only the display's own
  // handling of the token and the notice is under test.
  load(R"({"objects": [{"name": "Op", "children": [
      {"name": "IdLabel", "components": [{"type": "Text", "text": "tarem_admin"}]},
      {"name": "Code", "components": [{"type": "Text"}]},
      {"name": "NotAuthorised", "active": false, "components": [{"type": "Text", "text": "권한 없음"}]}],
     "components": [{"type": "OTPCode", "otpId": "Op/IdLabel", "otpCode": "Op/Code",
                     "notAuthorised": "Op/NotAuthorised"}]}]})",
       "OTP");
  // The space, slash, plus and ampersand would each be misread or cut the value short in a query
  // string. Encoded, they arrive as tok%20en%2F%2B%26.
  const std::string token = "tok en/+&";
  auto& settings = engine->settings();
  settings.set("operator_token", token);
  settings.set("operator_base_url", "https://ops.test/");
  auto notice = [&] { return engine->findAny("Op/NotAuthorised")->activeSelf(); };
  auto code = [&] { return component<Text>("Op/Code").text; };
  // Steps 192 frames: more than one 180-frame period and less than two, so each call spends
  // exactly the answer it queued. Settings changed just before a call take effect in that poll
  // without reloading the scene.
  auto next = [&](long status, const std::string& body) {
    http->queue(status, body);
    frames(3 * 60 + 12);
  };
  http->queue(401, "not authorised");
  frames(3);
  ASSERT_EQ(http->sent.size(), 1u);
  EXPECT_EQ(http->sent[0].url, "https://ops.test/tarem/horror_otp_player.php?auth=tok%20en%2F%2B%26");
  EXPECT_TRUE(notice());
  EXPECT_EQ(code(), "");
  EXPECT_TRUE(logContains("OTPCode: not authorised (HTTP 401)"));
  next(200, "123456");
  EXPECT_FALSE(notice());
  EXPECT_EQ(code(), "123456");
  next(403, "forbidden");
  EXPECT_TRUE(notice());
  EXPECT_EQ(code(), "");
  // Status 0 means no answer arrived. It clears the notice left by the 403 before it, so the
  // notice speaks only of the latest poll.
  next(0, "");  // no answer: not a refusal
  EXPECT_FALSE(notice());

  // Over plain http the token goes only to this machine, unless the venue network is trusted.
  settings.set("operator_base_url", "http://ops.test/");
  // The request still goes out without its token; only the credential is held back, and a log line
  // says so.
  next(200, "1");
  EXPECT_EQ(http->sent.back().url, "http://ops.test/tarem/horror_otp_player.php");
  EXPECT_TRUE(logContains("operator_token not sent"));
  settings.set("auth_over_http", "true");
  next(200, "1");
  EXPECT_EQ(http->sent.back().url, "http://ops.test/tarem/horror_otp_player.php?auth=tok%20en%2F%2B%26");
  settings.set("auth_over_http", "");
  settings.set("operator_base_url", "http://127.0.0.1:8377/");
  next(200, "1");
  EXPECT_EQ(http->sent.back().url, "http://127.0.0.1:8377/tarem/horror_otp_player.php?auth=tok%20en%2F%2B%26");
  // No token set: nothing is added.
  settings.set("operator_token", "");
  next(200, "1");
  EXPECT_EQ(http->sent.back().url, "http://127.0.0.1:8377/tarem/horror_otp_player.php");
  // Searches the whole captured log for the start of the token, raw and encoded, so a shortened
  // token or a logged address with its query would be found too.
  EXPECT_FALSE(logContains("tok en"));
  EXPECT_FALSE(logContains("tok%20en"));
}

// The host must match as a whole: "127.0.0.1.evil.test" merely begins like a loopback address and
// is treated as any remote host.
TEST(CredentialTransport, HttpsOrLoopbackUnlessTheNetworkIsTrusted) {
  const std::pair<const char*, bool> cases[] = {
      {"https://ops.test/", true},           {"http://127.0.0.1:8377/", true}, {"http://localhost/", true},
      {"http://[::1]:8377/", true},          {"http://ops.test/", false},      {"http://127.0.0.1.evil.test/", false},
      {"http://localhost.evil.test/", false}, {"ftp://127.0.0.1/", false},     {"http://user@ops.test/", false},
  };
  for (auto& [url, allowed] : cases) {
    EXPECT_EQ(credentialMayTravelTo(url, false), allowed) << url;
    // A prefix test that takes in both http and https. The ftp case is left out here, so this test
    // sets no expectation for it on a trusted network.
    if (std::string(url).rfind("http", 0) == 0) {
      EXPECT_TRUE(credentialMayTravelTo(url, true)) << url;
    }
  }
}

// The body must equal "success" byte for byte: no trimming and no case folding, so a trailing
// newline is enough to refuse. The typed code, in contrast, is lower-cased before it is sent.
TEST_F(OperatorAccessTest, OnlyTheExactAnswerSuccessIsAccepted) {
  struct Case {
    long status;
    const char* body;
    bool accepted;
  };
  for (const Case& c :
       {Case{200, "success", true}, Case{200, "Success", false}, Case{200, "success\n", false},
        Case{200, " success", false}, Case{200, "fail", false}, Case{429, "throttled", false}}) {
    // Reloading the scene for each case brings back a hidden Failed object and isDead set, undoing
    // what the previous case changed.
    roulette(0, 2);
    typeCode("AbC123");
    http->queue(c.status, c.body);
    check();
    ASSERT_EQ(http->sent.size(), 1u);
    EXPECT_EQ(http->sent[0].url, "http://ops.test/tarem/horror_otp_player.php");
    ASSERT_EQ(http->sent[0].parts.size(), 1u);
    EXPECT_EQ(http->sent[0].parts[0].name, "SECRET_CODE");
    EXPECT_EQ(http->sent[0].parts[0].value, "abc123");  // lower-cased
    EXPECT_EQ(failedShown(), !c.accepted) << c.body;
    EXPECT_EQ(engine->activeSceneName(), c.accepted ? "03.Spell" : "00.Roulette") << c.body;
    EXPECT_EQ(gm().isDead, !c.accepted);
    // Both spellings are searched, because the code exists as typed and in the lower-cased form
    // that is sent.
    EXPECT_FALSE(logContains("abc123"));
    EXPECT_FALSE(logContains("AbC123"));
  }
  EXPECT_TRUE(logged("one-time code accepted"));
}

// The answer comes from outside, so its control characters and non-ASCII bytes are written as hex
// and it cannot break the log line or steer a terminal. A backslash is doubled, which keeps a
// literal "\x0a" in the answer distinct from an escaped newline. Of the 100 x's, 64 are kept and
// an ellipsis marks the cut.
TEST_F(OperatorAccessTest, TheAnswerIsLoggedEscapedAndCut) {
  struct Case {
    long status;
    std::string body;
    std::string line;
  };
  const std::string longBody(100, 'x');
  for (const Case& c : {Case{200, "success", "one-time code answer: success"},
                        Case{200, "fail", "one-time code answer: fail"},
                        Case{200, "success\n", "one-time code answer: success\\x0a"},
                        Case{500, "a\\b\x1b[2J", "one-time code answer: a\\\\b\\x1b[2J"},
                        Case{200, "오류", "one-time code answer: \\xec\\x98\\xa4\\xeb\\xa5\\x98"},
                        Case{200, longBody, "one-time code answer: " + longBody.substr(0, 64) + "…"}}) {
    roulette(0, 2);
    // The capture grows across cases, so a line from an earlier one could satisfy the check below
    // without this.
    engine->log().clearCapture();
    typeCode("x");
    http->queue(c.status, c.body);
    check();
    EXPECT_TRUE(logged(c.line)) << c.body;
  }
}

TEST_F(OperatorAccessTest, AnUnreachableServerShowsFailedWithItsNoticeBesideAndCostsNothing) {
  roulette(0, 2);
  typeCode("AbC123");
  http->queue(0, "");  // no answer arrived
  check();
  EXPECT_TRUE(failedShown());  // to the players a refusal like any other
  EXPECT_TRUE(shown("Canvas/Unreachable"));
  EXPECT_TRUE(logged("one-time code check: server unreachable"));
  EXPECT_TRUE(gm().isDead);
  EXPECT_EQ(gm().life, 0);
  EXPECT_EQ(engine->activeSceneName(), "00.Roulette");
  // An answer that refuses: the notice of no answer goes, `failed` stays.
  http->queue(200, "fail");
  // The field still holds the code typed at the start, so each further check sends it again
  // without typing.
  check();
  EXPECT_TRUE(failedShown());
  EXPECT_FALSE(shown("Canvas/Unreachable"));
  // A scene that names no notice of its own still shows `failed`.
  component<MasterKeyChecker>("Checker").unreachable = ObjectRef();
  // Failed is still showing from the previous check. Hiding it by hand makes the next assertion
  // prove that this check shows it again.
  engine->findAny("Canvas/Failed")->setActive(false);
  http->queue(0, "");
  check();
  EXPECT_TRUE(failedShown());
  EXPECT_FALSE(shown("Canvas/Unreachable"));
  // The same code goes through once the server answers.
  http->queue(200, "success");
  check();
  EXPECT_EQ(engine->activeSceneName(), "03.Spell");
  EXPECT_EQ(gm().life, 2);
}

// The won lives are added and capped at three: 2 and 2 would be 4 but end at 3. Winning none still
// clears isDead and returns to the mission with the life unchanged. Both ways in must give the
// same results.
TEST_F(OperatorAccessTest, AcceptedCodeOrMasterKeyGivesTheWonLivesBackAtMostThree) {
  struct Case {
    int life, won, after;
  };
  for (bool master : {false, true}) {
    for (const Case& c : {Case{2, 2, 3}, Case{0, 1, 1}, Case{0, 3, 3}, Case{1, 0, 1}}) {
      roulette(c.life, c.won);
      if (master) {
        component<InputField>("Canvas/MasterField").text = "Key-123";
        // MasterInput settles the lives at once, without a request; only the scene change needs
        // the frame stepped further down.
        component<MasterKey>("Checker").MasterInput();
      } else {
        http->queue(200, "success");
        typeCode("x");
        check();
      }
      EXPECT_EQ(gm().life, c.after) << (master ? "master " : "code ") << c.life << "+" << c.won;
      EXPECT_FALSE(gm().isDead);
      frames(1);
      EXPECT_EQ(engine->activeSceneName(), "03.Spell");
    }
  }
}

// Unlike the one-time code, the key keeps its case and its trailing space. A wrong key leaves the
// Failed notice hidden and is only logged.
TEST_F(OperatorAccessTest, MasterKeyIsComparedExactlyAndNeverLogged) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  for (const Case& c : {Case{"Key-123", true}, Case{"key-123", false}, Case{"Key-123 ", false}, Case{"Key-12", false},
                        Case{"", false}}) {
    roulette(0, 2);
    component<InputField>("Canvas/MasterField").text = c.typed;
    component<MasterKey>("Checker").MasterInput();
    EXPECT_EQ(gm().life, c.accepted ? 2 : 0) << c.typed;
    EXPECT_FALSE(failedShown());
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), c.accepted ? "03.Spell" : "00.Roulette") << c.typed;
  }
  EXPECT_FALSE(logContains("Key-123"));
  EXPECT_TRUE(logged("master key refused"));

  // Off the roulette, the right key does nothing.
  roulette(0, 2);
  // The flag alone decides here: the scene is still the roulette and the key is right, yet neither
  // life nor isDead changes.
  component<MasterKey>("Checker").isRoulette = false;
  component<InputField>("Canvas/MasterField").text = "Key-123";
  component<MasterKey>("Checker").MasterInput();
  EXPECT_EQ(gm().life, 0);
  EXPECT_TRUE(gm().isDead);
}

TEST_F(OperatorAccessTest, AnEmptyMasterKeySettingOpensNothing) {
  // Must be set before roulette(): a later change would not reach the component already made.
  engine->settings().set("master_key", "");
  roulette(0, 2);  // the component reads the setting when the scene is made
  component<InputField>("Canvas/MasterField").text = "";
  component<MasterKey>("Checker").MasterInput();
  EXPECT_TRUE(gm().isDead);
  // Equal strings are not enough: an empty key matches nothing, so an unset key cannot be met by
  // an untouched field.
  EXPECT_FALSE(MasterKey::matches("", ""));
}

// With no roulette in the scene, acceptance runs the block named in completeBlock. Life stays at 1
// and the scene stays, so the puzzle's own flowchart decides what follows.
TEST_F(OperatorAccessTest, AcceptedCodeOutsideTheRouletteRunsTheCompleteBlock) {
  load(R"({"objects": [
      {"name": "Flowchart", "components": [{"type": "Flowchart", "blocks": [
        {"name": "Unlocked", "commands": [{"log": "UNLOCKED"}]}]}]},
      {"name": "Field", "components": [{"type": "InputField"}]},
      {"name": "Failed", "active": false},
      {"name": "Checker", "components": [{"type": "MasterKeyChecker", "_flowchart": "Flowchart",
        "_inputField": "Field", "completeBlock": "Unlocked", "failed": "Failed"}]}]})",
       "03.Puzzle");
  frames(1);
  gm().life = 1;
  http->queue(200, "success");
  component<MasterKeyChecker>("Checker").KeyCheck();
  frames(2);
  EXPECT_TRUE(logged("UNLOCKED"));
  EXPECT_EQ(gm().life, 1);
  EXPECT_EQ(engine->activeSceneName(), "03.Puzzle");
}

// Only the exact text "true" skips; "TRUE" and an empty value lead to Choice like "false". The
// holder is activated in both branches.
TEST_F(OperatorAccessTest, SkipFlagChoosesTheStoryBlock) {
  struct Case {
    const char* isSkip;
    const char* block;
    bool hidden;
  };
  for (const Case& c : {Case{"true", "SignUp", true}, Case{"TRUE", "Choice", false}, Case{"false", "Choice", false},
                        Case{"", "Choice", false}}) {
    load(R"({"objects": [
        {"name": "Flowchart", "components": [{"type": "Flowchart", "blocks": [
          {"name": "SignUp", "commands": [{"log": "BLOCK SignUp"}]},
          {"name": "Choice", "commands": [{"log": "BLOCK Choice"}]}]}]},
        {"name": "Choices"}, {"name": "Code"}, {"name": "Holder", "active": false},
        {"name": "Skip", "components": [{"type": "Skip", "flowchart": "Flowchart", "choice": "Choices",
          "secretcode": "Code", "holder": "Holder"}]}]})",
         "Story");
    frames(1);
    // Without clearing, the SignUp line of the first case would remain for the later ones to find.
    engine->log().clearCapture();
    gm().isSkip = c.isSkip;
    component<Skip>("Skip").SkipCheck();
    EXPECT_TRUE(engine->findAny("Holder")->activeSelf());
    // No frame is stepped after SkipCheck, so the chosen block's first command has to run within
    // that call.
    EXPECT_TRUE(logged(std::string("BLOCK ") + c.block)) << c.isSkip;
    // The logged number is the visibility given to the choices, not the skip flag: skipping logs
    // 0.
    EXPECT_TRUE(logged(c.hidden ? "is 0" : "is 1"));
    EXPECT_EQ(engine->findAny("Choices")->activeSelf(), !c.hidden);
    EXPECT_EQ(engine->findAny("Code")->activeSelf(), !c.hidden);
  }
}

}  // namespace horror::test
