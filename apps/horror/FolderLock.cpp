/*
 * Holds an exclusive flock for as long as a FolderLock object lives. The lock belongs to the open
 * descriptor; the text in the file only serves the refusal message, so a line left by an earlier
 * holder blocks nobody.
 */
#include "FolderLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace horror {

std::unique_ptr<FolderLock> FolderLock::take(const std::string& dir, const std::string& holder, std::string& held,
                                             std::string& error) {
  const std::string file = dir + "/folder.lock";
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot lock " + dir + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, since later calls may change errno.
    const int e = errno;
    if (e == EWOULDBLOCK) {
      char text[512];
      ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
      held.assign(text, n > 0 ? static_cast<std::size_t>(n) : 0);
      while (!held.empty() && (held.back() == '\n' || held.back() == '\0')) held.pop_back();
      // The file can be empty while its holder is between truncating and writing in describe.
      if (held.empty()) held = "another program";
    } else {
      error = "cannot lock " + dir + ": " + std::strerror(e);
    }
    ::close(fd);
    return nullptr;
  }
  // From here the object owns fd and closes it.
  std::unique_ptr<FolderLock> lock(new FolderLock(fd));
  lock->describe(holder);
  return lock;
}

void FolderLock::describe(const std::string& holder) {
  if (::ftruncate(fd_, 0) != 0) return;
  const std::string line = holder + "\n";
  (void)!::pwrite(fd_, line.data(), line.size(), 0);
}

FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace horror
