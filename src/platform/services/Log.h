// The debug log: one line per entry, no format beyond the line. A line is debug
// output (write) or a warning or error that the person at the terminal should see
// (warn). Sinks: the debug lines on stderr (on by default, off in the app, which
// sends them to a file or stdout instead), warnings always on stderr; an optional
// file (rotated at a size limit) or stdout for every line; an in-memory capture for tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace horror {

class Log {
 public:
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Thread-safe: continuations of network requests log from worker threads.
  void write(std::string_view line);
  // A warning or an error: on stderr whatever setStderr says, and in the other sinks.
  void warn(std::string_view line);

  // Whether debug lines go to stderr too.
  void setStderr(bool on);
  // Appends every later line to the file at `path`; an empty path closes the file
  // sink. Past `maxBytes` (0: no limit) the file becomes `path`.1 (replacing an
  // older one) and a new file is started.
  bool setFile(const std::string& path, std::uintmax_t maxBytes = 0);
  // Every later line to standard output as well (`--log -`).
  void setStdout(bool on);
  void setCapture(bool on);

  // The captured lines (only while capture is on); a copy, safe across threads.
  std::vector<std::string> captured() const;
  void clearCapture();

 private:
  void toSinks(std::string_view line);
  void rotate();

  mutable std::mutex mutex_;
  bool stderr_ = true;
  bool stdout_ = false;
  std::string path_;
  std::uintmax_t maxBytes_ = 0, fileBytes_ = 0;
  bool capture_ = false;
  std::FILE* file_ = nullptr;
  std::vector<std::string> lines_;
};

}  // namespace horror
