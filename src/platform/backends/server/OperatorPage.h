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
//   PUT  /operator/db/notices/<key>.json   the message to the teams of a course (session and
//                                 the header X-Horror-Operator: 1 needed)
//
// The phones' team reports are TeamWrites'. Reads and writes go to the course database
// through `database`, carrying the token; the route runs off the event threads, as a
// write waits there for the disk.
// The token is never taken from an address, never put in one, never logged.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/backends/server/CourseServer.h"
#include "platform/backends/server/LoginThrottle.h"

namespace horror {

class OperatorPage {
 public:
  static constexpr std::size_t kBodyLimit = 8 * 1024;
  static constexpr std::size_t kNoticeTextLimit = 300;  // bytes of a message's text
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

  // The route that answers these paths in front of the database's own.
  CourseServer::Route route();
  // The handling without sockets; nothing when the request is not one of these routes.
  std::optional<Response> handle(const Request& request);

 private:
  Response page(const Request& r);
  Response login(const Request& r);
  Response logout(const Request& r);
  Response read(const Request& r, const std::vector<std::string>& path);
  Response writeNotice(const Request& r, const std::vector<std::string>& path);
  bool hasSession(const Request& r);
  Response forward(const std::string& method, const std::vector<std::string>& path,
                   std::multimap<std::string, std::string> query, const std::string& body);

  Config config_;
  std::mutex mutex_;
  std::map<std::string, std::chrono::steady_clock::time_point> sessions_;  // session id -> expiry
  LoginThrottle throttle_;
};

}  // namespace horror
