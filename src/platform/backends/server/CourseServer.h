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
// loopback bind and none elsewhere), else 401; their children stay open to all. One
// log line per request: method, path (decoded, every key below "secret_code" and
// "admin_secret_code" masked, as they are players' and operators' codes) and
// status; never the query or body.
//
// The team reports "teams" and their write secrets' digests "team_keys" are read by
// the operator only (401 without the credential).
//
// Size: the file never grows past `maxFileBytes`, the same limit it is loaded under.
// A write that would take it past answers 507 before anything is acknowledged, and
// the data stays whole. A file found over the limit is loaded anyway, read-only
// (every write 507, one warning line saying why), so that its data can be exported.
//
// Durability: a write is answered only once it is on the disk. Writes that arrive
// while the file is being saved are applied and saved together, with one flush of
// the whole tree (temporary file, fsync, rename) for the batch, so the disk's flush
// time is paid once per batch, not once per request. Reads answer from memory and
// may see a write of the batch being saved; a batch that cannot be saved is undone
// and each of its writes answers 500.
//
//   CourseServer server({.dataFile = "course.json", .port = 8080});
//   std::string error;
//   if (!server.start(error)) ...;   // server.port() is the bound port
//   server.stop();
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/SerialWorker.h"
#include "platform/services/PushKeyGenerator.h"
#include "platform/backends/localdb/DatabaseTree.h"
#include "platform/backends/server/HttpServer.h"
#include "platform/backends/server/ServerToken.h"

namespace horror {

class CourseServer {
 public:
  enum class TokenMode { Writes, ReadsAndWrites };
  using Response = ServerResponse;

  // A service answered beside the database (the one-time-code endpoint), tried
  // before the database's own routes, which take every path.
  // One of `respond` (answers through the reply, at once or later, never waiting)
  // and `handle` (answers in the call). A `handle` that may wait (a write it passes
  // on to the database) sets `offThread`: it then runs on a worker of its own, never
  // on an event thread.
  struct Route {
    std::function<bool(const std::string& method, const std::string& path)> matches;
    std::function<Response(const ServerRequest&)> handle{};
    std::function<void(const ServerRequest&, HttpServer::Reply)> respond{};
    std::size_t bodyLimit = 16 * 1024;
    bool offThread = false;
    // Set: a request carrying the server's token goes past the route, to the
    // database's own handling (the operator writes what a phone may not).
    bool operatorPasses = false;
  };

  struct Config {
    std::string dataFile{};                  // the tree file; empty keeps it in memory only
    std::string seedFile{};                  // loaded when dataFile does not exist yet
    int port = 8080;                         // 0 picks a free port (see port())
    std::string bindAddress = "127.0.0.1";   // "0.0.0.0" to serve the venue network
    std::string token{};                     // empty: no guard
    TokenMode tokenMode = TokenMode::Writes;
    std::string staticFolder{};              // empty: no files served
    std::size_t bodyLimit = 16u << 20;       // bytes; larger bodies answer 413
    std::size_t maxFileBytes = 256u << 20;   // the tree file's size, saved and loaded
    HttpServer::Limits limits{};             // connections, deadlines, threads
    std::string tlsCert{}, tlsKey{};         // PEM files: both set serves HTTPS only
    // Receives the request log lines; unset writes them to stderr.
    std::function<void(std::string_view)> log{};
    // Receives failures (a write that could not be saved); unset writes them to stderr.
    std::function<void(std::string_view)> warn{};
    std::vector<Route> routes{};
    // Called on the committer with each batch applied, before it is saved (a test
    // holds the batch there, as a slow disk would).
    std::function<void()> beforeSave{};
  };

  struct CommitStats {
    long batches = 0;  // flushes of the tree file
    long writes = 0;   // requests they carried
  };

  explicit CourseServer(Config config);
  ~CourseServer();
  CourseServer(const CourseServer&) = delete;
  CourseServer& operator=(const CourseServer&) = delete;

  // Loads the tree (see LocalDatabase for the file rules). Called by start(); call it
  // directly to use handle() without a socket. False with `error` set on failure.
  bool load(std::string& error);
  // Loads the tree, binds and serves. False with `error` set when the file cannot
  // be read or the address cannot be bound.
  bool start(std::string& error);
  // Stops serving; every write already accepted is saved and answered first. Safe
  // to call twice.
  void stop();
  // The bound port once started (the chosen one when Config::port was 0), else 0.
  int port() const { return http_ ? http_->port() : 0; }

  // The request handling without sockets: answers through `reply`, at once or (a
  // write to the file) once it is saved. `request.path` is the path as sent
  // (percent-encoded, no query string). Thread-safe.
  void handle(ServerRequest request, HttpServer::Reply reply);
  // The same, waiting for the answer.
  Response handle(const std::string& method, const std::string& rawPath,
                  const std::multimap<std::string, std::string>& query, const std::string& body);

  CommitStats commitStats() const;

  // The routes' own access to the tree, past the token (they check their callers).
  // Stores each value at its path, normalized, as one write; `done(status)` once it
  // is saved (200), could not be (500), or would pass the file's limit (507).
  void write(std::vector<std::vector<std::string>> paths, std::vector<json> values,
             std::function<void(int status)> done);
  // Calls `look` with the node at `path` (nullptr: nothing there) under the tree's read lock.
  void peek(const std::vector<std::string>& path, const std::function<void(const json*)>& look);
  // True when the file was over its limit at load: every write answers 507.
  bool readOnly() const { return readOnly_; }

  // The path as it goes into the log: decoded, control characters dropped, codes masked.
  static std::string logPath(const std::string& rawPath);

 private:
  struct PendingWrite {
    std::vector<std::vector<std::string>> paths;
    std::vector<json> values;
    std::function<void(int status)> done;
  };
  using Text = std::shared_ptr<const std::string>;

  void handleData(const std::string& method, const std::vector<std::string>& path,
                  const std::multimap<std::string, std::string>& query, const std::string& body,
                  HttpServer::Reply& reply);
  Response handleFile(const std::string& rawPath);
  HttpServer::BodyRule admit(const std::string& method, const std::string& path) const;
  // Stores the values and calls `done` once they are saved (or could not be).
  void commit(PendingWrite write);
  void commitLoop();
  void stopCommitter();
  void writeLog(std::string_view line) const;
  void warn(std::string_view line) const;

  // A read's answer text: from this thread's cache of recent small reads, or from the
  // cache of large ones shared by every thread (one copy, however many connections
  // send it), while the tree is unchanged; else made and kept. Called under a shared
  // lock of treeMutex_.
  Text readText(const std::vector<std::string>& path, bool shallow);
  // The saved file's size after `write` is applied, from `size` before it (an upper
  // bound). Under treeMutex_.
  std::size_t sizeAfter(std::size_t size, const PendingWrite& write) const;
  void runOffThread(const Route& route, ServerRequest request, HttpServer::Reply reply);

  Config config_;
  ServerToken token_;
  std::shared_mutex treeMutex_;
  std::mutex bigParse_;
  DatabaseTree tree_;
  std::uint64_t generation_ = 0;  // counts changes of tree_, under treeMutex_'s unique lock
  const std::uint64_t instance_;  // tells this server's cached reads from another's
  std::atomic<bool> loaded_{false};
  bool readOnly_ = false;
  std::size_t fileBytes_ = 0;  // the saved file's size; the committer's
  std::mutex largeMutex_;      // the shared cache of large answers, and their making
  std::uint64_t largeGeneration_ = 0;
  std::size_t largeBytes_ = 0;
  std::unordered_map<std::string, Text> large_;
  std::unordered_set<std::string> largeKeys_;  // the keys of answers found large, across versions
  std::unique_ptr<SerialWorker> offThread_;
  PushKeyGenerator keys_;

  std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::vector<PendingWrite> queue_;
  bool stopping_ = false;
  std::thread committer_;
  std::atomic<long> batches_{0}, writes_{0};

  std::unique_ptr<HttpServer> http_;
};

}  // namespace horror
