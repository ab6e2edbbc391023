/*
 * Serves reads and writes of one DatabaseTree by posting each request to a worker, after the
 * constructor has filled the tree from its file or a seed. Problems met while opening are kept as
 * text rather than thrown, and the posted tasks test them: openError_ stops reads and writes,
 * readOnly_ writes alone. A write changes the tree first and then saves the whole of it, so its
 * cost grows with the tree and not just with the value.
 */
#include "platform/backends/localdb/LocalDatabase.h"

#include <filesystem>

namespace horror {

// The worker is made only after open() has returned, so loading needs no lock and no request can
// meet a half-loaded tree.
LocalDatabase::LocalDatabase(Options options) : options_(std::move(options)) {
  open();
  worker_ = std::make_unique<SerialWorker>();
}

LocalDatabase::~LocalDatabase() { worker_.reset(); }

void LocalDatabase::open() {
  std::error_code ec;
  if (!options_.file.empty() && std::filesystem::exists(options_.file, ec)) {
    std::string error;
    // A file over the limit still opens, so that what it holds can be exported.
    const bool over = DatabaseTree::isOver(options_.file, options_.maxFileBytes);
    auto loaded = DatabaseTree::loadFile(options_.file, error, over ? SIZE_MAX : options_.maxFileBytes);
    if (!loaded) {
      openError_ = "the local database cannot be opened: " + error;
      // Leaving before the seed is looked at keeps an unreadable file from being replaced by a
      // seed.
      return;
    }
    if (over)
      readOnly_ = options_.file + " is larger than " + std::to_string(options_.maxFileBytes) +
                  " bytes: opened read-only (export what it holds, then make it smaller)";
    if (auto e = tree_.replace(std::move(*loaded))) openError_ = "the local database file is not valid: " + *e;
    return;
  }
  json seed = options_.seed;
  if (!options_.seedFile.empty()) {
    std::string error;
    auto loaded = DatabaseTree::loadFile(options_.seedFile, error);
    if (!loaded) {
      openError_ = "the seed of the local database cannot be read: " + error;
      return;
    }
    // A named seed file wins over options_.seed. With neither given the seed is null, which
    // replace() turns into an empty tree.
    seed = std::move(*loaded);
  }
  if (auto e = tree_.replace(std::move(seed))) {
    openError_ = "the seed of the local database is not valid: " + *e;
    return;
  }
  // An empty tree is not written out; the file then appears with the first write that is saved.
  if (!options_.file.empty() && !tree_.root().empty()) {
    std::string error;
    if (!DatabaseTree::saveFile(options_.file, tree_.root(), error))
      openError_ = "the local database cannot be created: " + error;
  }
}

std::string LocalDatabase::openError() const { return openError_; }

std::string LocalDatabase::readOnly() const { return readOnly_; }

void LocalDatabase::read(const std::vector<std::string>& path, std::function<void(const DbRead&)> done) {
  worker_->post([this, path, done = std::move(done)] {
    DbRead r;
    // Filled in before the checks, so a failed read still carries the key that was asked for, with
    // a null value.
    r.snapshot = DataSnapshot(path.empty() ? std::string() : path.back(), nullptr);
    if (!openError_.empty()) {
      r.error = openError_;
    } else if (auto e = DatabaseTree::checkPath(path)) {
      r.error = "read refused: " + *e;
    } else {
      r.ok = true;
      r.snapshot = DataSnapshot(r.snapshot.key(), tree_.read(path));
    }
    if (done) done(r);
  });
}

void LocalDatabase::write(const std::vector<std::string>& path, json value, std::function<void(const DbWrite&)> done) {
  worker_->post([this, path, value = std::move(value), done = std::move(done)]() mutable {
    DbWrite w;
    if (!openError_.empty()) {
      w.error = openError_;
    } else if (!readOnly_.empty()) {
      w.error = "write refused: " + readOnly_;
    } else if (auto e = DatabaseTree::checkPath(path)) {
      w.error = "write refused: " + *e;
    } else if (auto e2 = DatabaseTree::normalize(value, path.size())) {
      // The depth of the path counts towards the limit: a value written 30 keys down may nest only
      // two more levels.
      w.error = "write refused: " + *e2;
    } else {
      json before = options_.file.empty() ? json() : tree_.get(path);
      tree_.setNormalized(path, std::move(value));
      std::string error;
      // Invalid UTF-8 in a text is written as the replacement character instead of making dump()
      // throw inside the worker's task.
      std::string text = options_.file.empty() ? std::string() : tree_.root().dump(-1, ' ', false, json::error_handler_t::replace);
      // The size is known only once the whole tree is text. Without a file the text is empty and
      // this cannot trigger.
      if (text.size() > options_.maxFileBytes) {
        error = "the file would pass its limit of " + std::to_string(options_.maxFileBytes) + " bytes";
      }
      if (options_.file.empty() || (error.empty() && DatabaseTree::saveText(options_.file, text, error))) {
        w.ok = true;
      } else {
        tree_.setNormalized(path, std::move(before));
        w.error = "write not saved: " + error;
      }
    }
    // Runs on the worker thread, so a continuation that takes long holds up the requests queued
    // behind it.
    if (done) done(w);
  });
}

// Answered at once on the calling thread, without the queue or a look at openError_.
std::string LocalDatabase::pushKey() { return keys_.next(); }

void LocalDatabase::drain() { worker_->drain(); }

void LocalDatabase::holdUntilDrain(bool on) { worker_->hold(on); }

}  // namespace horror
