/*
 * Sends each log line to the outputs that are switched on: stderr, stdout, a file with an optional
 * size limit, and a list in memory. One mutex covers settings and outputs, so lines from several
 * threads do not mix. The public calls take it; toSinks and rotate rely on their caller holding
 * it.
 */
#include "platform/services/Log.h"

#include <filesystem>

namespace horror {

Log::Log() = default;

Log::~Log() {
  if (file_) std::fclose(file_);
}

namespace {
void putLine(std::FILE* f, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), f);
  std::fputc('\n', f);
}
}  // namespace

void Log::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (stderr_) putLine(stderr, line);
  toSinks(line);
}

// Reaches stderr even after setStderr(false).
void Log::warn(std::string_view line) {
  std::lock_guard lock(mutex_);
  putLine(stderr, line);
  toSinks(line);
}

void Log::toSinks(std::string_view line) {
  if (stdout_) {
    putLine(stdout, line);
    std::fflush(stdout);
  }
  if (file_) {
    putLine(file_, line);
    std::fflush(file_);
    fileBytes_ += line.size() + 1;
    // Tested after the line is written, so no line is split between files; a limit of 0 means no
    // rotation.
    if (maxBytes_ && fileBytes_ >= maxBytes_) rotate();
  }
  if (capture_) lines_.emplace_back(line);
}

void Log::rotate() {
  std::fclose(file_);
  std::error_code ec;
  std::filesystem::rename(path_, path_ + ".1", ec);
  // After a failed rename the old text is still at path_, so append keeps it; "w" would erase it.
  file_ = std::fopen(path_.c_str(), ec ? "a" : "w");
  fileBytes_ = 0;
}

void Log::setStdout(bool on) {
  std::lock_guard lock(mutex_);
  stdout_ = on;
}

void Log::setStderr(bool on) {
  std::lock_guard lock(mutex_);
  stderr_ = on;
}

bool Log::setFile(const std::string& path, std::uintmax_t maxBytes) {
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
  path_ = path;
  maxBytes_ = maxBytes;
  if (path.empty()) return true;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // Text already in the file counts towards the limit.
  fileBytes_ = ec ? 0 : size;
  file_ = std::fopen(path.c_str(), "a");
  if (file_ && maxBytes_ && fileBytes_ >= maxBytes_) rotate();
  return file_ != nullptr;
}

void Log::setCapture(bool on) {
  std::lock_guard lock(mutex_);
  capture_ = on;
}

std::vector<std::string> Log::captured() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void Log::clearCapture() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace horror
