// The realtime JSON database service: a tree of named nodes whose leaves hold values.
//
//   auto ref = db.root().child("pacakge").child(key).child("set").child("Mission 1");
//   ref.read([](const DbRead& r) { ... });   // continuation on a worker thread
//   ref.set("값");                           // issued at once, not awaited
//
// Continuations of reads and writes run on a worker thread of the backend, never on
// the main thread: write plain fields there and publish them with a release store
// of a completion flag (or post to the engine's MainThreadQueue). Every read and
// every write completes exactly once: answered, or failed with a message (no
// network, HTTP error, malformed answer); a request never vanishes.
//
// Backends: rest/ (a hosted database over its REST protocol), localdb/ (the embedded
// database, one file, the default when no database address is set).
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace horror {

using json = nlohmann::json;

// What a read answers for one node: its key, its value (null when the path holds
// nothing) and its children in the database's order.
class DataSnapshot {
 public:
  DataSnapshot() = default;
  DataSnapshot(std::string key, json value) : key_(std::move(key)), value_(std::move(value)) {}

  const std::string& key() const { return key_; }
  const json& value() const { return value_; }
  bool exists() const { return !value_.is_null(); }
  // Children of an object node, ordered as the database orders keys: keys that are
  // 32-bit integers first, numerically, then the others by their bytes. An array
  // (a hosted database answers one for a node keyed 0, 1, 2, ...) has the children
  // "0", "1", ... for its non-null elements.
  std::vector<DataSnapshot> children() const;
  std::size_t childrenCount() const;
  DataSnapshot child(const std::string& key) const;

 private:
  std::string key_;
  json value_;
};

struct DbRead {
  bool ok = false;
  std::string error;  // when !ok; never holds credentials
  DataSnapshot snapshot;
  bool unreachable = false;  // when !ok: no answer came (no network, the server down), not a refusal
};

struct DbWrite {
  bool ok = false;
  std::string error;
  bool unreachable = false;  // as DbRead's: worth sending again later
  // Above 0: refused for now (HTTP 429, too many writes), to be sent again after
  // this many seconds; the write is not lost.
  int retryAfter = 0;
};

class DatabaseBackend {
 public:
  virtual ~DatabaseBackend() = default;
  // `path` is a list of keys from the root; an empty list is the root.
  virtual void read(const std::vector<std::string>& path, std::function<void(const DbRead&)> done) = 0;
  virtual void write(const std::vector<std::string>& path, json value, std::function<void(const DbWrite&)> done) = 0;
  // A write that proves who writes it: a team's report carries its team's write secret
  // (docs/operator.md). A backend with nothing to prove it to writes as write() does.
  virtual void writeAs(const std::vector<std::string>& path, json value, const std::string& /*secret*/,
                       std::function<void(const DbWrite&)> done) {
    write(path, std::move(value), std::move(done));
  }
  // A new unique key, 20 characters, time-ordered, collision-resistant.
  virtual std::string pushKey() = 0;
  // Blocks until every request issued so far has completed (tests, shutdown).
  virtual void drain() = 0;
  // From now on requests run only inside drain(), so that their answers arrive at the
  // caller's drain point and nowhere else (runs on the virtual clock). A backend that
  // answers within the call has nothing to hold.
  virtual void holdUntilDrain(bool) {}
};

// A path in the tree; cheap to copy.
class DatabaseReference {
 public:
  DatabaseReference() = default;
  DatabaseReference(std::shared_ptr<DatabaseBackend> backend, std::vector<std::string> path)
      : backend_(std::move(backend)), path_(std::move(path)) {}

  DatabaseReference child(const std::string& key) const;
  // A child under a new unique key (nothing is written).
  DatabaseReference push() const;
  const std::string& key() const;  // "" for the root
  const std::vector<std::string>& path() const { return path_; }
  bool valid() const { return backend_ != nullptr; }

  void read(std::function<void(const DbRead&)> done) const;
  void set(json value, std::function<void(const DbWrite&)> done = {}) const;
  // set() carrying the writer's secret (DatabaseBackend::writeAs).
  void setAs(json value, const std::string& secret, std::function<void(const DbWrite&)> done = {}) const;
  // Deletes the node and everything below it (a write of null).
  void remove(std::function<void(const DbWrite&)> done = {}) const;

 private:
  std::shared_ptr<DatabaseBackend> backend_;
  std::vector<std::string> path_;
};

// The service components find through Engine::service<Database>().
class Database {
 public:
  explicit Database(std::shared_ptr<DatabaseBackend> backend) : backend_(std::move(backend)) {}
  DatabaseReference root() const { return DatabaseReference(backend_, {}); }
  DatabaseBackend& backend() const { return *backend_; }
  const std::shared_ptr<DatabaseBackend>& backendPtr() const { return backend_; }

 private:
  std::shared_ptr<DatabaseBackend> backend_;
};

// Whether a key may be used in the database: not empty, at most 768 bytes of valid
// UTF-8, none of . $ # [ ] / and no control characters.
bool isValidDatabaseKey(const std::string& key);

}  // namespace horror
