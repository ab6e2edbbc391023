// The HTTP/1.1 front of `horror serve`: event-driven (Boost.Asio and Beast), so a
// connection costs a socket and a small buffer, not a thread, and slow or idle
// clients hold no request thread.
//
// Limits, all enforced before a request is handed on:
//   - a request's headers and body must arrive within `requestDeadline` from its
//     first byte (a client sending a byte a second is cut off), an idle kept-alive
//     connection is closed after `idleTimeout`, an answer must be taken within
//     `writeTimeout`;
//   - at most `maxConnections` connections, `maxConnectionsPerClient` from one
//     address (more are closed at once), each counted until its socket is closed;
//     the listen backlog is `backlog`. At start the process's open-files limit is
//     raised to its hard limit and both caps are lowered to fit what it allows;
//   - answers being sent hold at most `answerBudget` bytes (503 beyond it); a text
//     shared by several answers counts once;
//   - a body larger than its route's limit answers 413 before it is read; bodies
//     held at once are bounded by `bodyBudget` (503 beyond it); a body the route
//     marks as JSON is refused (400) as soon as it nests deeper than 32 levels,
//     while it is still arriving;
//   - two Content-Length headers, or Content-Length with Transfer-Encoding, answer
//     400 (a proxy in front could read the request differently).
// Errors of this layer answer {"error": "..."} and close the connection.
//
//   HttpServer http(limits, {.admit = ..., .handle = ..., .answered = ...});
//   http.useTls("cert.pem", "key.pem", error);     // optional: HTTPS
//   if (!http.start("127.0.0.1", 0, error)) ...;   // http.port() is the bound port
//   http.stop();
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace horror {

struct ServerRequest {
  std::string method;
  std::string path;  // the target as sent (percent-encoded) without the query string
  std::multimap<std::string, std::string> query;  // decoded
  std::string contentType;
  std::string body;
  std::string client;  // the peer's address
  std::string authorization{};  // the Authorization header
  std::string cookie{};         // the Cookie header (the operator page's session)
  std::string operatorMark{};   // the X-Horror-Operator header (the operator page's writes)
  std::string acceptEncoding{}; // the Accept-Encoding header (the web page's precompressed files)
  std::string ifNoneMatch{};    // the If-None-Match header (the web page's files, revalidated)
  std::string teamSecret{};     // the X-Horror-Team-Secret header (a phone's team report)
  bool tls = false;             // it came over HTTPS
};

struct ServerResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers{};
  // Set: the body, shared with every other answer that sends the same text.
  std::shared_ptr<const std::string> shared{};
};

// Decodes %XX escapes (and '+' as a space when `plusIsSpace`); nullopt on a bad escape.
std::optional<std::string> percentDecode(std::string_view s, bool plusIsSpace = false);

class HttpServer {
 public:
  struct Limits {
    int threads = 0;                                // event loop threads; 0: one per CPU
    int backlog = 4096;                             // the kernel caps it at net.core.somaxconn
    std::size_t maxConnections = 4096;
    std::size_t maxConnectionsPerClient = 64;
    std::chrono::milliseconds idleTimeout{30'000};
    std::chrono::milliseconds requestDeadline{15'000};
    std::chrono::milliseconds writeTimeout{15'000};
    std::size_t headerLimit = 16 * 1024;
    std::size_t bodyBudget = 64u << 20;
    std::size_t answerBudget = 256u << 20;
    std::size_t keepAliveRequests = 10'000;  // then the connection is closed after the answer
  };

  // What a request may send, decided from its method and path.
  struct BodyRule {
    std::size_t limit = 0;
    bool json = false;  // checked for depth while it arrives
  };
  using Reply = std::function<void(ServerResponse)>;
  struct Handlers {
    std::function<BodyRule(const std::string& method, const std::string& path)> admit;
    // Answers through `reply`, once, from any thread, now or later.
    std::function<void(ServerRequest&& request, Reply reply)> handle;
    // After each answer (and each refusal of this layer): for the request log.
    std::function<void(const std::string& method, const std::string& path, int status)> answered;
  };

  HttpServer(Limits limits, Handlers handlers);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Serves HTTPS from now on: the certificate chain and its private key, PEM files.
  // False with `error` set when either cannot be read or they do not match. Before start().
  bool useTls(const std::string& certFile, const std::string& keyFile, std::string& error);
  // Binds and serves on the loop threads; false with `error` set when the address
  // cannot be bound.
  bool start(const std::string& address, int port, std::string& error);
  // Stops accepting and serving and waits for the loop threads. Replies given after
  // this are dropped; every reply must be given or dropped before the server is
  // destroyed. Safe to call twice.
  void stop();
  int port() const { return port_.load(); }
  // The caps in force once started (after the open-files limit is applied).
  Limits limits() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
  std::atomic<int> port_{0};
};

}  // namespace horror
