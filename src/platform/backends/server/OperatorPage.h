// The operator's page of `horror serve`, and the phones' team reports.
//
//   GET  /operator                the page when the browser holds a session, else the login form only
//   POST /operator/login          form field `token` = the server token: a session cookie
//                                 (HttpOnly, SameSite=Strict, Path=/operator, Secure over
//                                 HTTPS), then back to /operator; wrong tokens are slowed
//                                 down per address and in total (LoginThrottle), 429
//   POST /operator/logout         ends the session
//   GET  /operator/db/<path>.json reads for the page (session needed): "pacakge" (shallow),
//                                 "pacakge/<key>/set", "teams/<key>", "notices/<key>"
//   GET  /notices/<key>.json      the phones' read of the messages and the event (EventDesk)
//   GET|POST|DELETE /operator/api/<key>/...  the event's state, messages, corrections
//                                 (EventDesk; session needed, writes also the header)
//   GET  /board/<key>?k=<link key>          the big-screen leaderboard (read only), and
//   GET  /board/<key>/data.json?k=<link key> its data
//
// The phones' team reports are TeamWrites'; teamHooks() plugs EventDesk into them (a
// report refused once the event has ended, the server's stamps added before it is
// stored). Reads and writes go to the course database through `database`, carrying
// the token. The page's route runs off the event threads, as an operator's write waits
// there for the disk; EventDesk never holds what the phones' reports need while it waits.
// The token is never taken from an address, never put in one, never logged.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/server/CourseServer.h"
#include "platform/backends/server/EventDesk.h"
#include "platform/backends/server/LoginThrottle.h"
#include "platform/backends/server/OperatorSessions.h"
#include "platform/backends/server/TeamWrites.h"

namespace horror {

class OperatorPage {
 public:
  static constexpr std::size_t kBodyLimit = 8 * 1024;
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
    std::string client{};  // the sender's address
    bool tls = false;      // it came over HTTPS
  };
  struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
    std::multimap<std::string, std::string> headers;
  };

  // Whether a request is one of the page's.
  static bool claims(const std::string& method, const std::string& path);

  explicit OperatorPage(Config config);

  // The routes that answer these paths in front of the database's own: the phones'
  // read of the messages on the event thread, the rest on a worker.
  std::vector<CourseServer::Route> routes();
  // The handling without sockets; nothing when the request is not one of these routes.
  std::optional<Response> handle(const Request& request);
  // EventDesk's part in the phones' team reports (TeamWrites): admit refuses a report
  // once the event has ended or while its team's reset is not yet taken; stamp adds
  // the receive time, the trail and the operator's corrections.
  TeamWrites::Hooks teamHooks();

 private:
  Response page(const Request& r);
  Response login(const Request& r);
  Response logout(const Request& r);
  Response read(const Request& r, const std::vector<std::string>& path);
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
  LoginThrottle throttle_;
  std::unique_ptr<EventDesk> desk_;
};

}  // namespace horror
