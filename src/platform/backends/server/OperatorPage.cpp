#include "platform/backends/server/OperatorPage.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/core/BoundedJson.h"
#include "platform/services/Database.h"

namespace horror {

namespace {
using Response = OperatorPage::Response;

Response jsonError(int status, const std::string& message) {
  return {status, json{{"error", message}}.dump(), "application/json", {}};
}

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

Response loginForm(int status, const std::string& notice) {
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
      "required autofocus></label><br><button id=\"enter\" type=\"submit\">들어가기</button></form></body></html>";
  Response r{status, html, "text/html; charset=utf-8", {}};
  r.headers.emplace("Cache-Control", "no-store");
  return r;
}

// Set while a request is forwarded to the database, so that it does not come back here.
thread_local bool forwarding = false;

std::string decode(const std::string& s, bool plusIsSpace) { return percentDecode(s, plusIsSpace).value_or(std::string()); }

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

std::string encodePath(const std::vector<std::string>& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (auto& k : path) {
    out += '/';
    for (unsigned char c : k) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  }
  return out + ".json";
}

bool sameSecret(const std::string& a, const std::string& b) {
  unsigned char da[EVP_MAX_MD_SIZE], db[EVP_MAX_MD_SIZE];
  unsigned int na = 0, nb = 0;
  EVP_Digest(a.data(), a.size(), da, &na, EVP_sha256(), nullptr);
  EVP_Digest(b.data(), b.size(), db, &nb, EVP_sha256(), nullptr);
  return na == nb && CRYPTO_memcmp(da, db, na) == 0;
}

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
    if (item.compare(0, name.size() + 1, name + "=") == 0) return item.substr(name.size() + 1);
  }
  return {};
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

OperatorPage::OperatorPage(Config config) : config_(std::move(config)) {}

bool OperatorPage::claims(const std::string& /*method*/, const std::string& path) {
  if (forwarding) return false;
  return path == "/operator" || path == "/operator/" || path == "/operator/login" || path == "/operator/logout" ||
         path.compare(0, 13, "/operator/db/") == 0;
}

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
    const std::string db = "/operator/db/";
    if (r.path.compare(0, db.size(), db) == 0) {
      if (!endsWith(r.path, ".json")) return jsonError(404, "not found");
      bool ok = true;
      auto path = splitPath(r.path.substr(db.size(), r.path.size() - db.size() - 5), ok);
      if (!ok) return jsonError(400, "invalid path");
      if (!hasSession(r)) return jsonError(401, "log in first");
      if (r.method == "GET") return read(r, path);
      if (r.method == "PUT") return writeNotice(r, path);
      return jsonError(405, "method not allowed");
    }
  } catch (...) {
    return jsonError(500, "internal error");
  }
  return std::nullopt;
}

bool OperatorPage::hasSession(const Request& r) {
  std::string id = cookieValue(r.headers, kCookie);
  if (id.empty()) return false;
  std::lock_guard lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  for (auto it = sessions_.begin(); it != sessions_.end();) it = it->second < now ? sessions_.erase(it) : std::next(it);
  return sessions_.count(id) > 0;
}

Response OperatorPage::page(const Request& r) {
  if (config_.token.empty())
    return loginForm(403, "운영자 화면은 서버 토큰(server_token)이 설정된 서버에서만 열립니다.");
  if (!hasSession(r)) return loginForm(200, "");
  std::ifstream in(config_.pageFile, std::ios::binary);
  if (!in) return loginForm(500, "운영자 화면 파일을 읽을 수 없습니다.");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string html = ss.str();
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
  const auto now = std::chrono::steady_clock::now();
  if (int wait = throttle_.wait(r.client, now); wait > 0) {
    Response slow = loginForm(429, "잘못된 시도가 많습니다. " + std::to_string(wait) + "초 뒤에 다시 시도하세요.");
    slow.headers.emplace("Retry-After", std::to_string(wait));
    return slow;
  }
  if (!sameSecret(formField(r.body, "token"), config_.token)) {
    throttle_.failed(r.client, now);
    return loginForm(401, "토큰이 맞지 않습니다.");
  }
  throttle_.succeeded(r.client);
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return loginForm(500, "세션을 만들 수 없습니다.");
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  {
    std::lock_guard lock(mutex_);
    sessions_[id] = std::chrono::steady_clock::now() + config_.sessionLength;
  }
  Response out{303, "", "text/plain", {}};
  out.headers.emplace("Location", "/operator");
  out.headers.emplace("Set-Cookie", std::string(kCookie) + "=" + id + "; Path=/operator; HttpOnly; SameSite=Strict; Max-Age=" +
                                        std::to_string(config_.sessionLength.count()) + (r.tls ? "; Secure" : ""));
  out.headers.emplace("Cache-Control", "no-store");
  return out;
}

Response OperatorPage::logout(const Request& r) {
  if (r.method != "POST") return jsonError(405, "method not allowed");
  std::string id = cookieValue(r.headers, kCookie);
  {
    std::lock_guard lock(mutex_);
    sessions_.erase(id);
  }
  Response out{303, "", "text/plain", {}};
  out.headers.emplace("Location", "/operator");
  out.headers.emplace("Set-Cookie", std::string(kCookie) + "=; Path=/operator; HttpOnly; SameSite=Strict; Max-Age=0" +
                                        std::string(r.tls ? "; Secure" : ""));
  return out;
}

Response OperatorPage::forward(const std::string& method, const std::vector<std::string>& path,
                               std::multimap<std::string, std::string> query, const std::string& body) {
  if (!config_.database) return jsonError(503, "no database");
  if (!config_.token.empty()) query.emplace("auth", config_.token);
  forwarding = true;
  CourseServer::Response a;
  try {
    a = config_.database(method, encodePath(path), query, body);
  } catch (...) {
    forwarding = false;
    throw;
  }
  forwarding = false;
  return {a.status, std::move(a.body), a.contentType, {}};
}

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

Response OperatorPage::writeNotice(const Request& r, const std::vector<std::string>& path) {
  auto mark = r.headers.find("x-horror-operator");
  if (mark == r.headers.end() || mark->second != "1") return jsonError(403, "a write needs the page's header");
  if (path.size() != 2 || path[0] != "notices") return jsonError(403, "the operator page writes messages only");
  json v = parseBoundedJson(r.body).value_or(json());  // null when refused
  if (!v.is_object() || !v.contains("id") || !v["id"].is_string() || !isValidDatabaseKey(v["id"].get<std::string>()) ||
      !v.contains("text") || !v["text"].is_string() || v["text"].get<std::string>().empty() ||
      v["text"].get<std::string>().size() > kNoticeTextLimit)
    return jsonError(400, "a message is {\"id\": key, \"text\": 1 to 300 bytes, \"time\": ms}");
  json clean{{"id", v["id"]}, {"text", v["text"]}, {"time", v.value("time", json(0))}};
  if (!clean["time"].is_number()) clean["time"] = 0;
  return forward("PUT", path, {}, clean.dump());
}

CourseServer::Route OperatorPage::route() {
  CourseServer::Route r;
  r.matches = [](const std::string& method, const std::string& path) { return claims(method, path); };
  r.handle = [this](const ServerRequest& req) {
    Request q;
    q.method = req.method;
    q.path = req.path;
    q.query = req.query;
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
  r.bodyLimit = kBodyLimit;
  r.offThread = true;
  return r;
}

}  // namespace horror
