/*
 * Checks who gets past the operator page and what it lets them reach, by calling
 * OperatorPage::handle without a socket. A login trades the server token for a session cookie,
 * which later requests must carry; database reads are held to a few paths, and writes need an
 * extra header as well. Each test builds its own database and page, so sessions and failed logins
 * never carry over. An empty answer from handle means the request is not the page's to serve.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/backends/server/OperatorPage.h"

namespace horror::test {
namespace {

// Keeps no session of its own: a test passes the headers for each request, so it can leave out or
// forge the cookie at will.
class OperatorPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(db.load(error)) << error;
    // The body is a JSON string, quotes included. The first path segment must be spelled as in the
    // /operator/db/pacakge routes below, or the page would find no course.
    db.handle("PUT", "/pacakge/c1/set/Mission%201/title1.json", {{"auth", "s3cret"}}, "\"넌센스 미션\"");
    OperatorPage::Config c;
    c.token = "s3cret";
    c.pageFile = std::string(HORROR_SOURCE_DIR) + "/data/operator/operator.html";
    // The page's way to the database; it passes the query on as it comes and adds no token.
    c.database = [this](const std::string& m, const std::string& p, const std::multimap<std::string, std::string>& q,
                        const std::string& b) { return db.handle(m, p, q, b); };
    page = std::make_unique<OperatorPage>(c);
  }
  OperatorPage::Response send(std::string method, std::string path, std::string body = {},
                              std::map<std::string, std::string> headers = {}) {
    OperatorPage::Request r{std::move(method), std::move(path), {}, std::move(headers), std::move(body)};
    // One parameter only: "/operator/db/pacakge.json?shallow=true" becomes the path and
    // {"shallow", "true"}.
    if (auto q = r.path.find('?'); q != std::string::npos) {
      r.query.emplace(r.path.substr(q + 1, r.path.find('=') - q - 1), r.path.substr(r.path.find('=') + 1));
      r.path.resize(q);
    }
    auto a = page->handle(r);
    EXPECT_TRUE(a) << r.path;
    return a.value_or(OperatorPage::Response{});
  }
  // Logs in and answers the session's cookie header.
  std::string login() {
    auto r = send("POST", "/operator/login", "token=s3cret");
    EXPECT_EQ(r.status, 303);
    auto cookie = r.headers.find("Set-Cookie");
    EXPECT_NE(cookie, r.headers.end());
    // The EXPECT above does not stop the helper, so a missing cookie is handled here rather than
    // read through end().
    return cookie == r.headers.end() ? "" : cookie->second.substr(0, cookie->second.find(';'));
  }
  // Declared before page, so it outlives the page whose database function calls it.
  CourseServer db{{.token = "s3cret", .log = [](std::string_view) {}}};
  std::unique_ptr<OperatorPage> page;
};

TEST_F(OperatorPageTest, WithoutASessionOnlyTheLoginFormIsServed) {
  // No cookie value, an id the server never gave out, and an empty id must all be treated alike:
  // the form for the page, 401 for data.
  for (const char* cookie : {"", "horror_operator=forged", "horror_operator="}) {
    auto r = send("GET", "/operator", {}, {{"cookie", cookie}});
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("<form id=\"login\""), std::string::npos);
    // The word "teams" stands for the full page, since the login form does not contain it.
    EXPECT_EQ(r.body.find("teams"), std::string::npos) << "the page itself leaked";
    EXPECT_EQ(send("GET", "/operator/db/teams/c1.json", {}, {{"cookie", cookie}}).status, 401);
  }
  auto wrong = send("POST", "/operator/login", "token=guess");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.headers.count("Set-Cookie"), 0u);
}

TEST_F(OperatorPageTest, TheLoginSetsAStrictHttpOnlyCookieAndOpensThePage) {
  auto r = send("POST", "/operator/login", "token=s3cret");
  ASSERT_EQ(r.status, 303);
  const std::string set = r.headers.find("Set-Cookie")->second;
  EXPECT_NE(set.find("HttpOnly"), std::string::npos);
  EXPECT_NE(set.find("SameSite=Strict"), std::string::npos);
  EXPECT_EQ(set.find("s3cret"), std::string::npos);
  EXPECT_EQ(set.find("Secure"), std::string::npos) << "over plain HTTP the browser would drop it";
  EXPECT_EQ(r.headers.find("Location")->second, "/operator");
  const std::string cookie = set.substr(0, set.find(';'));
  // A browser sends all its cookies in one header; the session must be found behind another one.
  auto p = send("GET", "/operator", {}, {{"cookie", "other=1; " + cookie}});
  EXPECT_EQ(p.status, 200);
  // This attribute marks the real page, as the login form would also answer 200.
  EXPECT_NE(p.body.find("data-mode=\"server\""), std::string::npos);
  EXPECT_EQ(p.body.find("s3cret"), std::string::npos);
  // Logged out, the cookie opens nothing.
  send("POST", "/operator/logout", {}, {{"cookie", cookie}});
  EXPECT_NE(send("GET", "/operator", {}, {{"cookie", cookie}}).body.find("<form id=\"login\""), std::string::npos);
}

TEST_F(OperatorPageTest, WrongTokensAreSlowedDownButTheOperatorStillGetsIn) {
  int checked = 0, throttled = 0;
  for (int i = 0; i < 200; ++i) {
    // Calls handle directly because send() leaves the client address out, and the throttle counts
    // by address.
    auto r = page->handle({"POST", "/operator/login", {}, {}, "token=guess" + std::to_string(i), "10.0.0.9"});
    ASSERT_TRUE(r);
    checked += r->status == 401;
    throttled += r->status == 429;
  }
  EXPECT_LE(checked, 10);
  // Each try is either checked and wrong (401) or held back unchecked (429); no third outcome is
  // allowed.
  EXPECT_EQ(checked + throttled, 200);
  // Throttled means unchecked: the right token from the same address waits too.
  EXPECT_EQ(page->handle({"POST", "/operator/login", {}, {}, "token=s3cret", "10.0.0.9"})->status, 429);
  // Another address is not held back by the first one's failures. The last field marks the request
  // as HTTPS, which adds Secure to the cookie.
  auto other = page->handle({"POST", "/operator/login", {}, {}, "token=s3cret", "10.0.0.10", true});
  ASSERT_EQ(other->status, 303);
  EXPECT_NE(other->headers.find("Set-Cookie")->second.find("; Secure"), std::string::npos) << "over HTTPS";
}

TEST_F(OperatorPageTest, ThePageReadsCoursesTeamsAndMessagesOnly) {
  const std::map<std::string, std::string> s{{"cookie", login()}};
  // The list of courses is open only in its shallow form, keys without contents; the same path
  // without the parameter is refused below.
  EXPECT_EQ(send("GET", "/operator/db/pacakge.json?shallow=true", {}, s).body, "{\"c1\":true}");
  EXPECT_EQ(send("GET", "/operator/db/pacakge/c1/set.json", {}, s).status, 200);
  EXPECT_EQ(send("GET", "/operator/db/teams/c1.json", {}, s).body, "null");
  for (const char* p : {"/operator/db/secret_code.json", "/operator/db/pacakge.json", "/operator/db/owner.json",
                        "/operator/db/teams.json", "/operator/db/teams/c1/x/y.json"})
    EXPECT_EQ(send("GET", p, {}, s).status, 403) << p;
  // The encoded slash would turn one course name into two path segments, so it is a bad request
  // (400), not merely a forbidden path (403).
  EXPECT_EQ(send("GET", "/operator/db/teams/a%2Fb.json", {}, s).status, 400);
}

TEST_F(OperatorPageTest, TheEventsCallsNeedTheSessionAndWritesThePagesHeader) {
  auto s = std::map<std::string, std::string>{{"cookie", login()}};
  const std::string body = R"({"text": "본부로 모이세요"})";
  // The browser attaches the cookie by itself, but a plain form cannot set a header of its own, so
  // the cookie alone does not permit a write.
  EXPECT_EQ(send("POST", "/operator/api/c1/message", body, s).status, 403);  // no header: a forged form
  EXPECT_EQ(send("POST", "/operator/api/c1/message", body, {{"x-horror-operator", "1"}}).status, 401);
  EXPECT_EQ(send("GET", "/operator/api/c1/state").status, 401);
  EXPECT_EQ(send("PUT", "/operator/db/notices/c1.json", body, s).status, 405);  // no raw writes any more
  // Only the header is added to the same session, so the 200 below shows that it was the one thing
  // lacking.
  s["x-horror-operator"] = "1";
  EXPECT_EQ(send("POST", "/operator/api/c1/message", body, s).status, 200);
  EXPECT_EQ(send("GET", "/operator/api/c1/state", {}, s).status, 200);
}

TEST_F(OperatorPageTest, TheTeamsReportsAreNotThePagesToTake) {
  // The phones' reports have their own route (TeamWrites); everything else stays behind the token.
  EXPECT_FALSE(page->handle({"PUT", "/teams/c1/-T1.json", {}, {}, "{}"}));
  EXPECT_FALSE(page->handle({"PUT", "/pacakge/c1.json", {}, {}, "{}"}));
  EXPECT_EQ(db.handle("PUT", "/pacakge/c1.json", {}, "{}").status, 401);
}

TEST(OperatorPage, WithoutAServerTokenThePageStaysShut) {
  OperatorPage::Config config;
  config.pageFile = std::string(HORROR_SOURCE_DIR) + "/data/operator/operator.html";  // and no token
  // No database function is set either, so both requests must be answered without one.
  OperatorPage page(config);
  auto r = page.handle({"GET", "/operator", {}, {}, ""});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_EQ(page.handle({"POST", "/operator/login", {}, {}, "token="})->status, 403);
}

}  // namespace
}  // namespace horror::test
