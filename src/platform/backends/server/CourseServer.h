// The course server: one course database shared by the phones at a venue, served
// over the REST protocol of the hosted database (so RestDatabase talks to it).
//
//   GET    /<path>.json[?shallow=true]  the value, or null when nothing is there
//   PUT    /<path>.json                 stores the body, answers it
//   POST   /<path>.json                 stores the body under a new push key,
//                                       answers {"name": "<key>"}
//   PATCH  /<path>.json                 stores each child of the body object
//   DELETE /<path>.json                 removes the node, answers null
//   GET    /<file path>                 a file below the static folder (pictures)
//
// Rule breaks answer 400 with {"error": "..."} and store nothing. With a token set,
// writes (or reads and writes) need `?auth=<token>`, else 401. Reads of the root and
// of the code indexes "secret_code" and "admin_secret_code" themselves (shallow or
// not) are the operator's (ServerToken: the token; with none set, any request on a
// loopback bind and none elsewhere), else 401; their children stay open to all. One log line per
// request: method, path (keys below "secret_code" and "admin_secret_code" masked,
// as they are players' and operators' codes) and status; never the query or body.
//
//   CourseServer server({.dataFile = "course.json", .port = 8080});
//   std::string error;
//   if (!server.start(error)) ...;   // server.port() is the bound port
//   server.stop();
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/services/PushKeyGenerator.h"
#include "platform/backends/localdb/DatabaseTree.h"
#include "platform/backends/server/ServerToken.h"

namespace httplib {
class Server;
}

namespace horror {

class CourseServer {
 public:
  enum class TokenMode { Writes, ReadsAndWrites };

  struct Config {
    std::string dataFile{};                  // the tree file; empty keeps it in memory only
    std::string seedFile{};                  // loaded when dataFile does not exist yet
    int port = 8080;                       // 0 picks a free port (see port())
    std::string bindAddress = "127.0.0.1"; // "0.0.0.0" to serve the venue network
    std::string token{};                     // empty: no guard
    TokenMode tokenMode = TokenMode::Writes;
    std::string staticFolder{};              // empty: no files served
    std::size_t bodyLimit = 16u << 20;     // bytes; larger bodies answer 413
    int threads = 16;                      // request threads
    // Receives the request log lines; unset writes them to stderr.
    std::function<void(std::string_view)> log{};
    // Adds routes of other services (the one-time-code endpoint) before the
    // database's own, which take every path.
    std::function<void(httplib::Server&)> mountFirst{};
  };

  struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
  };

  explicit CourseServer(Config config);
  ~CourseServer();
  CourseServer(const CourseServer&) = delete;
  CourseServer& operator=(const CourseServer&) = delete;

  // Loads the tree (see LocalDatabase for the file rules). Called by start(); call it
  // directly to use handle() without a socket. False with `error` set on failure.
  bool load(std::string& error);
  // Loads the tree, binds and serves on a background thread. False with `error` set
  // when the file cannot be read or the address cannot be bound.
  bool start(std::string& error);
  // Stops serving and waits for the server thread. Safe to call twice.
  void stop();
  // The bound port once started (the chosen one when Config::port was 0), else 0.
  int port() const { return port_.load(); }

  // The request handling without sockets. `rawPath` is the request path as sent
  // (percent-encoded, no query string); `query` holds the decoded query parameters.
  // Thread-safe.
  Response handle(const std::string& method, const std::string& rawPath,
                  const std::multimap<std::string, std::string>& query, const std::string& body);

  // The path as it goes into the log: control characters dropped, codes masked.
  static std::string logPath(const std::string& rawPath);

 private:
  Response handleData(const std::string& method, const std::vector<std::string>& path,
                      const std::multimap<std::string, std::string>& query, const std::string& body);
  Response handleFile(const std::string& rawPath);
  bool authorized(const std::multimap<std::string, std::string>& query) const;
  bool operatorRequest(const std::multimap<std::string, std::string>& query) const;
  // Stores under the exclusive lock and saves; undoes the change when it cannot be saved.
  std::optional<std::string> commit(const std::vector<std::vector<std::string>>& paths, std::vector<json> values);
  void writeLog(std::string_view line) const;

  Config config_;
  ServerToken token_;
  std::shared_mutex treeMutex_;
  DatabaseTree tree_;
  bool loaded_ = false;
  PushKeyGenerator keys_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  std::atomic<int> port_{0};
};

}  // namespace horror
