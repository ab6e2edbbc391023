/*
 * Reads a secret from its file, or makes and stores one when the file cannot be opened.
 */
#include "KeptSecret.h"

#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>

namespace horror {

std::optional<std::string> keptSecret(const std::string& file, const std::function<std::string()>& make, bool& made,
                                      std::string& error) {
  made = false;
  if (std::ifstream in(file); in) {
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const std::string text = make();
  if (text.empty()) {
    error = "no random bytes for " + file;
    return std::nullopt;
  }
  // O_EXCL refuses a file that already exists, so a secret that is present but unreadable is never
  // overwritten; mode 0600 applies from creation.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = file + ": cannot be created";
    return std::nullopt;
  }
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // A short write or failed sync removes the file, or the next call would return a truncated
  // secret.
  if (!written) {
    ::unlink(file.c_str());
    error = file + ": cannot be written";
    return std::nullopt;
  }
  made = true;
  return text;
}

std::vector<std::uint8_t> randomBytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // An empty result signals failure.
  if (RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) bytes.clear();
  return bytes;
}

}  // namespace horror
