/*
 * Answers the operator's page, its login and logout, its reads and writes, the public board and
 * the phones' message reads. A request enters through one of the two routes, is turned into a
 * Request and is dispatched by path in handle(). Event actions go to the EventDesk, while plain
 * reads go through forward() to the configured database, which is also how the desk reaches it.
 * The session table and the login throttle are shared by the requests. The routes, the hooks and
 * the desk's callback hold a plain pointer to this object, so it must outlive them and stay where
 * it is.
 */
#include "platform/backends/server/OperatorPage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/core/BoundedJson.h"
#include "platform/services/Database.h"

namespace horror {

namespace {
using Response = OperatorPage::Response;

Response jsonError(int status, const std::string& message) {
  return {status, json{{"error", message}}.dump(), "application/json", {}};
}

// One pass over the input, so the ampersands it writes are not escaped again. Multi-byte UTF-8
// text passes through unchanged, since none of its bytes equals one of these ASCII characters.
std::string escapeHtml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Every byte but the unreserved ones as %XX.
std::string percentEncode(const std::string& text) {
  // The loop takes bytes as unsigned char because a negative value would index outside this table;
  // byte 0xEC becomes %EC.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The page's address for a course chosen before (kept across a login).
std::string pageAddress(const std::string& course) {
  // The course comes from the submitted form and ends up in a Location header, so an invalid key
  // is dropped and a valid one is still encoded.
  if (course.empty() || !isValidDatabaseKey(course)) return "/operator";
  return "/operator?course=" + percentEncode(course);
}

// Doubles as the page for errors a person sees: the status and notice vary, the form stays. The
// notice and the course are escaped here, so callers pass raw text.
Response loginForm(int status, const std::string& notice, const std::string& course = {}) {
  std::string html =
      "<!doctype html><html lang=\"ko\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>운영자 로그인</title><style>body{font-family:sans-serif;background:#111;color:#eee;display:flex;"
      "justify-content:center;padding-top:10vh}form{background:#222;padding:2em;border-radius:8px}"
      "input{font-size:1.1em;margin:.4em 0;width:16em}.notice{color:#f88}</style></head><body>"
      "<form id=\"login\" method=\"post\" action=\"/operator/login\"><h1>운영자 화면</h1>";
  if (!notice.empty()) html += "<p class=\"notice\" id=\"notice\">" + escapeHtml(notice) + "</p>";
  html +=
      "<label>서버 토큰<br><input id=\"token\" name=\"token\" type=\"password\" autocomplete=\"current-password\" "
      "required autofocus></label><br><label>운영자 이름 (기록에 남음)<br><input id=\"who\" name=\"who\" maxlength=\"20\" "
      "autocomplete=\"name\"></label><br>";
  // Carries the chosen course through the POST, so that login() can redirect back to it. An
  // invalid course is left out without a notice.
  if (!course.empty() && isValidDatabaseKey(course))
    html += "<input type=\"hidden\" name=\"course\" value=\"" + escapeHtml(course) + "\">";
  html += "<button id=\"enter\" type=\"submit\">들어가기</button></form></body></html>";
  Response r{status, html, "text/html; charset=utf-8", {}};
  r.headers.emplace("Cache-Control", "no-store");
  return r;
}

// Set while a request is forwarded to the database, so that it does not come back here.
thread_local bool forwarding = false;

// A bad escape reads as an empty string, so callers cannot tell it from an empty value.
std::string decode(const std::string& s, bool plusIsSpace) { return percentDecode(s, plusIsSpace).value_or(std::string()); }

// Splits before decoding, so an encoded slash stays inside its segment instead of starting a new
// one. Empty segments are skipped: "a//b/" gives a and b. On a bad escape or an invalid key `ok`
// turns false but the list is still returned, so callers must test `ok` first. An empty input
// gives an empty list with `ok` true, hence their size checks.
std::vector<std::string> splitPath(const std::string& raw, bool& ok) {
  std::vector<std::string> out;
  ok = true;
  std::size_t start = 0;
  while (start <= raw.size()) {
    auto end = raw.find('/', start);
    if (end == std::string::npos) end = raw.size();
    if (end > start) {
      auto seg = percentDecode(raw.substr(start, end - start));
      if (!seg) ok = false;
      out.push_back(seg.value_or(std::string()));
    }
    start = end + 1;
  }
  for (auto& k : out)
    if (!isValidDatabaseKey(k)) ok = false;
  return out;
}

// The reverse of splitPath with the database's suffix added: {"teams", "c1"} becomes
// "/teams/c1.json".
std::string encodePath(const std::vector<std::string>& path) {
  std::string out;
  for (auto& k : path) out += '/' + percentEncode(k);
  return out + ".json";
}

// Hashing gives both sides the same length whatever was typed, and CRYPTO_memcmp takes the same
// time wherever the digests differ, so timing does not show how much of a guess was right.
bool sameSecret(const std::string& a, const std::string& b) {
  unsigned char da[EVP_MAX_MD_SIZE], db[EVP_MAX_MD_SIZE];
  unsigned int na = 0, nb = 0;
  EVP_Digest(a.data(), a.size(), da, &na, EVP_sha256(), nullptr);
  EVP_Digest(b.data(), b.size(), db, &nb, EVP_sha256(), nullptr);
  return na == nb && CRYPTO_memcmp(da, db, na) == 0;
}

// The first field with the name wins and parts without "=" are ignored. Names and values are
// decoded after the split, so "token=a%26b+c" yields "a&b c". A missing field and an empty one
// both return an empty string.
std::string formField(const std::string& body, const std::string& name) {
  std::size_t start = 0;
  while (start <= body.size()) {
    auto end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    auto part = body.substr(start, end - start);
    auto eq = part.find('=');
    if (eq != std::string::npos && decode(part.substr(0, eq), true) == name)
      return decode(part.substr(eq + 1), true);
    start = end + 1;
  }
  return {};
}

std::string cookieValue(const std::map<std::string, std::string>& headers, const std::string& name) {
  auto it = headers.find("cookie");
  if (it == headers.end()) return {};
  std::istringstream in(it->second);
  std::string item;
  while (std::getline(in, item, ';')) {
    auto b = item.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    item = item.substr(b);
    // Comparing the name together with its "=" keeps a cookie whose name merely starts the same
    // way from matching.
    if (item.compare(0, name.size() + 1, name + "=") == 0) return item.substr(name.size() + 1);
  }
  return {};
}

bool endsWith(const std::string& s, const std::string& suffix) {
  // The size test must come first, since the unsigned subtraction would wrap for a string shorter
  // than the suffix.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

// The session file is read from config_, not from the moved-from parameter, so config_ has to be
// declared before sessions_.
OperatorPage::OperatorPage(Config config) : config_(std::move(config)), sessions_(config_.sessionFile) {
  desk_ = std::make_unique<EventDesk>(
      [this](const std::string& method, const std::vector<std::string>& path, const std::string& body) {
        // The desk's own database calls go through forward() too, so they carry the server token
        // and are not claimed by this page again.
        auto a = forward(method, path, {}, body);
        return CourseServer::Response{a.status, std::move(a.body), a.contentType, {}};
      },
      config_.event, config_.token, config_.clock);
}

// Decides by path, before any session is checked; handle() does the refusing. While this thread is
// forwarding it claims nothing, so the database answers those paths itself.
bool OperatorPage::claims(const std::string& method, const std::string& path) {
  if (forwarding) return false;
  if (path == "/operator" || path == "/operator/" || path == "/operator/login" || path == "/operator/logout" ||
      path.compare(0, 13, "/operator/db/") == 0 || path.compare(0, 14, "/operator/api/") == 0 ||
      path.compare(0, 7, "/board/") == 0)
    return true;
  // The phones' read of the messages: GET /notices/<course>.json.
  return method == "GET" && path.compare(0, 9, "/notices/") == 0 && endsWith(path, ".json") &&
         std::count(path.begin(), path.end(), '/') == 2;
}

// Returns nullopt only when no branch fits the path, which routes() turns into a 404. An exception
// from any branch becomes a 500 without its details.
std::optional<Response> OperatorPage::handle(const Request& r) {
  try {
    if (r.path == "/operator" || r.path == "/operator/") {
      if (r.method != "GET") return jsonError(405, "method not allowed");
      return page(r);
    }
    if (r.path == "/operator/login") {
      if (r.method != "POST") return loginForm(405, "");
      return login(r);
    }
    if (r.path == "/operator/logout") return logout(r);
    const std::string api = "/operator/api/";
    if (r.path.compare(0, api.size(), api) == 0) {
      bool ok = true;
      auto path = splitPath(r.path.substr(api.size()), ok);
      if (!ok || path.size() < 2) return jsonError(400, "invalid path");
      return this->api(r, path);
    }
    if (r.path.compare(0, 7, "/board/") == 0) return board(r);
    if (r.method == "GET" && r.path.compare(0, 9, "/notices/") == 0) {
      bool ok = true;
      // Drops the leading slash and the five characters of ".json": "/notices/c1.json" becomes
      // "notices/c1". claims() has already made sure of the suffix.
      auto path = splitPath(r.path.substr(1, r.path.size() - 6), ok);
      if (!ok || path.size() != 2) return jsonError(400, "invalid path");
      if (!isValidDatabaseKey(path[1])) return jsonError(400, "invalid path");
      auto a = desk_->notices(path[1]);
      return Response{a.status, std::move(a.body), a.contentType, {}};
    }
    const std::string db = "/operator/db/";
    if (r.path.compare(0, db.size(), db) == 0) {
      if (!endsWith(r.path, ".json")) return jsonError(404, "not found");
      bool ok = true;
      auto path = splitPath(r.path.substr(db.size(), r.path.size() - db.size() - 5), ok);
      if (!ok) return jsonError(400, "invalid path");
      if (!hasSession(r)) return jsonError(401, "log in first");
      if (r.method == "GET") return read(r, path);
      return jsonError(405, "method not allowed");
    }
  } catch (...) {
    return jsonError(500, "internal error");
  }
  return std::nullopt;
}

bool OperatorPage::hasSession(const Request& r) { return sessionName(r).has_value(); }

// An engaged but empty result is still a valid session, one opened without a name, so test
// has_value() and not the text.
std::optional<std::string> OperatorPage::sessionName(const Request& r) {
  return sessions_.find(cookieValue(r.headers, kCookie));
}

// Reads the page from the folder of the configured page file on each call and puts its scripts
// inline, because claims() covers no path for the script files. A page or script that cannot be
// read gives nullopt, so a half-working page is not served.
std::optional<std::string> OperatorPage::pageText(const std::string& file) const {
  const auto folder = std::filesystem::path(config_.pageFile).parent_path();
  std::ifstream in(folder / file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string html = ss.str();
  for (const char* script : {"common.js", "plan.js", "operator.js", "board.js"}) {
    // The tag must match to the letter; one with an extra attribute is not found and stays as it
    // is.
    const std::string tag = std::string("<script src=\"") + script + "\"></script>";
    auto at = html.find(tag);
    if (at == std::string::npos) continue;
    std::ifstream js(folder / script, std::ios::binary);
    if (!js) return std::nullopt;
    std::stringstream code;
    code << js.rdbuf();
    html.replace(at, tag.size(), "<script>\n" + code.str() + "</script>");
  }
  return html;
}

Response OperatorPage::api(const Request& r, const std::vector<std::string>& path) {
  auto who = sessionName(r);
  if (!who) return jsonError(401, "log in first");
  if (r.method != "GET") {
    auto mark = r.headers.find("x-horror-operator");
    // A form on another site can post here but cannot set a custom header, so this mark shows that
    // the write came from the page's script.
    if (mark == r.headers.end() || mark->second != "1") return jsonError(403, "a write needs the page's header");
  }
  const std::vector<std::string> rest(path.begin() + 1, path.end());
  // The desk gets the session's name with the action; a login without a name falls back to a
  // general one.
  auto a = desk_->operatorCall(r.method, path[0], rest, r.body, who->empty() ? "운영자" : *who);
  return {a.status, std::move(a.body), a.contentType, {}};
}

// Opened by the key in the link rather than by a session. "/board/c1/data.json" loses its
// ten-character tail, leaving c1 as the single segment; without that tail the HTML page is served.
Response OperatorPage::board(const Request& r) {
  if (r.method != "GET") return jsonError(405, "method not allowed");
  bool ok = true;
  std::string rest = r.path.substr(7);
  const bool data = endsWith(rest, "/data.json");
  if (data) rest.resize(rest.size() - 10);
  auto path = splitPath(rest, ok);
  if (!ok || path.size() != 1) return jsonError(404, "not found");
  auto k = r.query.find("k");
  // A missing key and a wrong one get the same answer. The script's data request gets JSON, a
  // person opening the link gets a page.
  if (k == r.query.end() || !desk_->boardKeyMatches(path[0], k->second))
    return data ? jsonError(403, "this link does not open the board") : loginForm(403, "이 주소로는 순위판을 열 수 없습니다.");
  if (data) {
    auto a = desk_->boardData(path[0]);
    Response out{a.status, std::move(a.body), a.contentType, {}};
    out.headers.emplace("Cache-Control", "no-store");
    return out;
  }
  auto html = pageText("board.html");
  if (!html) return loginForm(500, "순위판 파일을 읽을 수 없습니다.");
  Response out{200, *html, "text/html; charset=utf-8", {}};
  out.headers.emplace("Cache-Control", "no-store");
  // The board's key is part of its address, so the browser must not pass that address on as a
  // referrer.
  out.headers.emplace("Referrer-Policy", "no-referrer");
  // pageText() puts the scripts inline, so they run only because 'unsafe-inline' is allowed.
  out.headers.emplace("Content-Security-Policy",
                      "default-src 'self'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
                      "frame-ancestors 'none'");
  return out;
}

Response OperatorPage::page(const Request& r) {
  if (config_.token.empty())
    return loginForm(403, "운영자 화면은 서버 토큰(server_token)이 설정된 서버에서만 열립니다.");
  auto wanted = r.query.find("course");
  if (!hasSession(r)) return loginForm(200, "", wanted == r.query.end() ? "" : wanted->second);
  auto text = pageText(std::filesystem::path(config_.pageFile).filename().string());
  if (!text) return loginForm(500, "운영자 화면 파일을 읽을 수 없습니다.");
  std::string html = std::move(*text);
  // The same page works against the hosted database; served here it reads through /operator/db.
  const std::string mark = "data-mode=\"hosted\"";
  if (auto at = html.find(mark); at != std::string::npos) html.replace(at, mark.size(), "data-mode=\"server\"");
  Response out{200, html, "text/html; charset=utf-8", {}};
  out.headers.emplace("Cache-Control", "no-store");
  out.headers.emplace("Content-Security-Policy",
                      "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
                      "img-src 'self' data:; connect-src 'self'; frame-ancestors 'none'");
  out.headers.emplace("X-Frame-Options", "DENY");
  return out;
}

Response OperatorPage::login(const Request& r) {
  if (config_.token.empty())
    return loginForm(403, "운영자 화면은 서버 토큰(server_token)이 설정된 서버에서만 열립니다.");
  const std::string course = formField(r.body, "course");
  const auto now = std::chrono::steady_clock::now();
  // Asked before the token is compared: during a wait even the right token is refused, and the
  // refused try is not counted as another failure.
  if (int wait = throttle_.wait(r.client, now); wait > 0) {
    Response slow = loginForm(429, "잘못된 시도가 많습니다. " + std::to_string(wait) + "초 뒤에 다시 시도하세요.", course);
    slow.headers.emplace("Retry-After", std::to_string(wait));
    return slow;
  }
  // A missing token field reads as empty, which cannot match because an empty configured token was
  // turned away above.
  if (!sameSecret(formField(r.body, "token"), config_.token)) {
    throttle_.failed(r.client, now);
    return loginForm(401, "토큰이 맞지 않습니다.", course);
  }
  throttle_.succeeded(r.client);
  std::string id = sessions_.open(formField(r.body, "who"), config_.sessionLength);
  if (id.empty()) return loginForm(500, "세션을 만들 수 없습니다.", course);
  // 303 makes the browser follow with a GET, so reloading the page does not send the token again.
  Response out{303, "", "text/plain", {}};
  out.headers.emplace("Location", pageAddress(course));
  // Path=/operator keeps the cookie off the board and message addresses. Max-Age is the length
  // given to the session itself, so both end together. Secure is added only over HTTPS, as
  // browsers do not keep such a cookie from a plain HTTP answer.
  out.headers.emplace("Set-Cookie", std::string(kCookie) + "=" + id + "; Path=/operator; HttpOnly; SameSite=Strict; Max-Age=" +
                                        std::to_string(config_.sessionLength.count()) + (r.tls ? "; Secure" : ""));
  out.headers.emplace("Cache-Control", "no-store");
  return out;
}

Response OperatorPage::logout(const Request& r) {
  if (r.method != "POST") return jsonError(405, "method not allowed");
  sessions_.close(cookieValue(r.headers, kCookie));
  Response out{303, "", "text/plain", {}};
  out.headers.emplace("Location", "/operator");
  // The browser removes the cookie only if name and path match the ones set at login, so change
  // both places together.
  out.headers.emplace("Set-Cookie", std::string(kCookie) + "=; Path=/operator; HttpOnly; SameSite=Strict; Max-Age=0" +
                                        std::string(r.tls ? "; Secure" : ""));
  return out;
}

Response OperatorPage::forward(const std::string& method, const std::vector<std::string>& path,
                               std::multimap<std::string, std::string> query, const std::string& body) {
  if (!config_.database) return jsonError(503, "no database");
  // Adds to a copy of the query and does not replace an "auth" already there, so callers must
  // build the query themselves, as read() does, and not pass on the client's.
  if (!config_.token.empty()) query.emplace("auth", config_.token);
  forwarding = true;
  CourseServer::Response a;
  try {
    a = config_.database(method, encodePath(path), query, body);
  } catch (...) {
    // Without this reset a throwing database would leave the flag set, and claims() would refuse
    // everything on this thread from then on.
    forwarding = false;
    throw;
  }
  forwarding = false;
  return {a.status, std::move(a.body), a.contentType, {}};
}

// forward() adds the server token, so this list alone bounds what a session can read: "pacakge"
// itself only with shallow=true, "pacakge/c1/set", "teams/c1" and "notices/c1". Of the client's
// query only shallow=true is passed on.
Response OperatorPage::read(const Request& r, const std::vector<std::string>& path) {
  std::multimap<std::string, std::string> query;
  auto shallow = r.query.find("shallow");
  const bool isShallow = shallow != r.query.end() && shallow->second == "true";
  const bool allowed = (path.size() == 1 && path[0] == "pacakge" && isShallow) ||
                       (path.size() == 3 && path[0] == "pacakge" && path[2] == "set") ||
                       (path.size() == 2 && (path[0] == "teams" || path[0] == "notices"));
  if (!allowed) return jsonError(403, "the operator page reads courses, teams and messages only");
  if (isShallow) query.emplace("shallow", "true");
  return forward("GET", path, query, "");
}

TeamWrites::Hooks OperatorPage::teamHooks() {
  // Takes the text out of the desk's answer: {"error": "closed"} gives "closed". A body that does
  // not parse, or has no such string, becomes the reason unchanged.
  auto fromDesk = [](const CourseServer::Response& a) {
    auto v = parseBoundedJson(a.body).value_or(json());
    std::string reason = v.is_object() && v.contains("error") && v["error"].is_string() ? v["error"].get<std::string>() : a.body;
    return TeamWrites::Refusal{a.status, std::move(reason)};
  };
  TeamWrites::Hooks hooks;
  hooks.admit = [this, fromDesk](const TeamWrites::Write& w) -> std::optional<TeamWrites::Refusal> {
    if (auto no = desk_->admit(w.course, w.team, w.node)) return fromDesk(*no);
    return std::nullopt;
  };
  // Admitted a moment ago; an end of the event since then does not take the report back.
  hooks.stamp = [this](TeamWrites::Write& w) { desk_->stamp(w.course, w.team, w.node); };
  return hooks;
}

std::vector<CourseServer::Route> OperatorPage::routes() {
  auto answer = [this](const ServerRequest& req) {
    Request q;
    q.method = req.method;
    q.path = req.path;
    q.query = req.query;
    // The keys are in lower case because cookieValue() and api() look them up that way; a header
    // that either needs later must be copied here as well.
    if (!req.cookie.empty()) q.headers["cookie"] = req.cookie;
    if (!req.operatorMark.empty()) q.headers["x-horror-operator"] = req.operatorMark;
    q.body = req.body;
    q.client = req.client;
    q.tls = req.tls;
    auto a = handle(q);
    if (!a) return CourseServer::Response{404, json{{"error", "not found"}}.dump(), "application/json", {}};
    CourseServer::Response out{a->status, std::move(a->body), a->contentType, {}};
    for (auto& [k, v] : a->headers) out.headers.emplace_back(k, v);
    return out;
  };
  // The phones' read of the messages comes from memory and never waits for a write, so
  // it is answered where it arrives, not behind the operator's writes on the worker.
  auto isNotices = [](const std::string& method, const std::string& path) {
    return claims(method, path) && path.compare(0, 9, "/notices/") == 0;
  };
  CourseServer::Route notices;
  notices.matches = isNotices;
  notices.handle = answer;
  CourseServer::Route page;
  // Leaves out what the first route takes, so a path matches one route whatever their order.
  page.matches = [isNotices](const std::string& method, const std::string& path) {
    return claims(method, path) && !isNotices(method, path);
  };
  page.handle = answer;
  page.bodyLimit = kBodyLimit;
  // These requests may wait for the database or read files, so they run on the worker and not
  // where they arrive.
  page.offThread = true;
  return {std::move(notices), std::move(page)};
}

}  // namespace horror
