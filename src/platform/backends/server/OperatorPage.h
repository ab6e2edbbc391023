// The operator's page of `horror serve`, and the phones' team reports.
//
//   GET  /operator                the page when the browser holds a session, else the login form only
//   POST /operator/login          form field `token` = the server token: a session cookie
//                                 (HttpOnly, SameSite=Strict, Path=/operator), then back to /operator
//   POST /operator/logout         ends the session
//   GET  /operator/db/<path>.json reads for the page (session needed): "pacakge" (shallow),
//                                 "pacakge/<key>/set", "teams/<key>", "notices/<key>"
//   PUT  /teams/<key>/<team id>.json       a phone's report of its team: open to the phones
//                                 (they hold no token), an object of at most kTeamBodyLimit bytes,
//                                 stamped by EventDesk before it is stored
//   GET  /notices/<key>.json      the phones' read of the messages and the event (EventDesk)
//   GET|POST|DELETE /operator/api/<key>/...  the event's state, messages, corrections
//                                 (EventDesk; session needed, writes also the header)
//   GET  /board/<key>?k=<link key>          the big-screen leaderboard (read only), and
//   GET  /board/<key>/data.json?k=<link key> its data
//
// Reads and writes go to the course database through `database`, carrying the token.
// The token is never taken from an address, never put in one, never logged.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/backends/server/CourseServer.h"
#include "platform/backends/server/EventDesk.h"
#include "platform/backends/server/OperatorSessions.h"

namespace horror {

class OperatorPage {
 public:
  static constexpr std::size_t kTeamBodyLimit = 8 * 1024;
  static constexpr const char* kCookie = "horror_operator";

  struct Config {
    std::string token;     // the server token; empty: the page answers that it needs one
    std::string pageFile;  // the page (operator.html)
    // The database's own request handling: method, raw path, query, body.
    // Must not come back through route() (forwarded requests are let through).
    std::function<CourseServer::Response(const std::string&, const std::string&,
                                         const std::multimap<std::string, std::string>&, const std::string&)>
        database;
    std::chrono::seconds sessionLength{12 * 3600};
    std::string sessionFile;          // sessions kept (hashed) across restarts; empty: memory only
    EventDesk::Settings event{};
    std::function<std::int64_t()> clock{};  // ms since 1970; unset: the system clock
  };

  struct Request {
    std::string method;
    std::string path;  // raw (percent-encoded), no query
    std::multimap<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };
  struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
    std::multimap<std::string, std::string> headers;
  };

  // Whether a request is one of the page's (or a phone's team report).
  static bool claims(const std::string& method, const std::string& path);

  explicit OperatorPage(Config config);

  // The route that answers these paths in front of the database's own.
  CourseServer::Route route();
  // The handling without sockets; nothing when the request is not one of these routes.
  std::optional<Response> handle(const Request& request);

 private:
  Response page(const Request& r);
  Response login(const Request& r);
  Response logout(const Request& r);
  Response read(const Request& r, const std::vector<std::string>& path);
  Response teamReport(const Request& r);
  bool hasSession(const Request& r);
  std::optional<std::string> sessionName(const Request& r);
  Response api(const Request& r, const std::vector<std::string>& path);
  Response board(const Request& r);
  // A file of the page's folder with its scripts put in line (served, the page's CSP
  // needs no other address; opened from disk, the same file loads them beside it).
  std::optional<std::string> pageText(const std::string& file) const;
  Response forward(const std::string& method, const std::vector<std::string>& path,
                   std::multimap<std::string, std::string> query, const std::string& body);

  Config config_;
  OperatorSessions sessions_;
  std::unique_ptr<EventDesk> desk_;
};

}  // namespace horror
