#include "platform/services/Log.h"

namespace horror {

Log::Log() = default;

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (stderr_) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (file_) {
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
  if (capture_) lines_.emplace_back(line);
}

void Log::setStderr(bool on) {
  std::lock_guard lock(mutex_);
  stderr_ = on;
}

bool Log::setFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "a");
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
