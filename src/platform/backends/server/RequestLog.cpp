/*
 * Callers of write() only append to buffer_ under mutex_; run(), on its own thread, swaps the
 * buffer out and passes it to append() with the lock released. fd_ and size_ are not covered by
 * the mutex: once the thread has started, only append() touches them until the destructor has
 * joined it.
 */
#include "platform/backends/server/RequestLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horror {

namespace {
int openLog(const std::string& file, std::size_t& size) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  struct stat st {};
  size = fd >= 0 && ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
  return fd;
}
}  // namespace

RequestLog::RequestLog(Options options) : options_(std::move(options)) {
  fd_ = openLog(options_.file, size_);
  if (fd_ < 0) error_ = "cannot write " + options_.file + ": " + std::strerror(errno);
  // Started last, because run() may reach fd_ and size_ straight away.
  thread_ = std::thread([this] { run(); });
}

RequestLog::~RequestLog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The join lets the final append() finish before its descriptor is closed.
  thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

void RequestLog::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (buffer_.size() + line.size() + 1 > options_.maxBuffered) {
    ++dropped_;
    return;
  }
  buffer_.append(line);
  buffer_ += '\n';
}

void RequestLog::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, options_.flushEvery, [this] { return stopping_; });
    std::string text;
    text.swap(buffer_);
    if (dropped_ > 0) {
      text += "request log: " + std::to_string(dropped_) + " line(s) dropped, the disk did not keep up\n";
      dropped_ = 0;
    }
    // Read under the same lock as the swap, so lines accepted before stopping_ was set are in this
    // last batch.
    const bool last = stopping_;
    lock.unlock();
    if (!text.empty()) append(text);
    if (last) return;
    lock.lock();
  }
}

void RequestLog::append(const std::string& text) {
  if (fd_ < 0) return;
  // The size_ > 0 test keeps an empty file from being rotated when a single batch exceeds
  // maxBytes; that batch is written whole.
  if (size_ + text.size() > options_.maxBytes && size_ > 0) {
    ::close(fd_);
    std::rename(options_.file.c_str(), (options_.file + ".1").c_str());
    fd_ = openLog(options_.file, size_);
    if (fd_ < 0) return;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk costs log lines, never requests
    done += static_cast<std::size_t>(n);
  }
  size_ += done;
}

}  // namespace horror
