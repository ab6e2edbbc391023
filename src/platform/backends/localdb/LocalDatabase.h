// The embedded database: the tree in memory, kept in one JSON file.
//
// Every write is applied and saved (crash-safely, see DatabaseTree::saveFile)
// before its continuation reports success; a write that cannot be saved is undone
// and fails. Requests run in issue order on one worker thread, which also runs the
// continuations, so callers see the same threading as with the REST client.
//
// A file larger than `maxFileBytes` opens read-only (every write fails with the reason).
// A file that exists but cannot be read is never overwritten: the database then
// fails every request with the reason, until the file is repaired.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/services/Database.h"
#include "platform/services/PushKeyGenerator.h"
#include "platform/core/SerialWorker.h"
#include "platform/backends/localdb/DatabaseTree.h"

namespace horror {

class LocalDatabase : public DatabaseBackend {
 public:
  struct Options {
    // The tree file; empty keeps the tree in memory only.
    std::string file{};
    // A JSON file whose tree is loaded when `file` does not exist yet.
    std::string seedFile{};
    // A tree loaded when `file` does not exist yet and no seed file is named.
    json seed{};
    // The file's size: a write that would pass it fails; a file found larger opens read-only.
    std::size_t maxFileBytes = DatabaseTree::kFileLimit;
  };

  explicit LocalDatabase(Options options);
  ~LocalDatabase() override;  // completes every outstanding request first

  void read(const std::vector<std::string>& path, std::function<void(const DbRead&)> done) override;
  void write(const std::vector<std::string>& path, json value, std::function<void(const DbWrite&)> done) override;
  std::string pushKey() override;
  void drain() override;
  void holdUntilDrain(bool on) override;

  // Empty when the tree was loaded (or started empty); otherwise why every request fails.
  std::string openError() const;
  // Empty unless the file was over its limit: then why every write fails.
  std::string readOnly() const;

 private:
  void open();

  Options options_;
  std::string openError_;  // set once in the constructor, read-only after
  std::string readOnly_;   // the same
  DatabaseTree tree_;      // touched only on the worker thread after construction
  PushKeyGenerator keys_;
  std::unique_ptr<SerialWorker> worker_;
};

}  // namespace horror
