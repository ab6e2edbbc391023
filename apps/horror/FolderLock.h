// The lock of a data folder: `horror serve` holds it while it runs, and the `course`
// commands while they read or write the folder's database, so that neither loses the
// other's writes (a server saves its whole tree, over what another wrote meanwhile).
// An advisory lock (flock) on DIR/folder.lock, released by the kernel when its holder
// exits, however it exits; the file names the holder for the message of the refused.
#pragma once

#include <memory>
#include <string>

namespace horror {

class FolderLock {
 public:
  // Locks `dir` (which exists) for `holder`, a line such as "horror serve (pid 12,
  // http://0.0.0.0:8377/)". Null with `held` set to the holder's line when another
  // process holds it, or with `error` set when the lock file cannot be made.
  static std::unique_ptr<FolderLock> take(const std::string& dir, const std::string& holder, std::string& held,
                                          std::string& error);
  // Rewrites the holder's line (once the server knows its port).
  void describe(const std::string& holder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace horror
