#include "platform/backends/localdb/DatabaseTree.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace horror {

namespace {
std::string shortKey(const std::string& key) {
  // Keys may be long or hold control characters; the message shows a safe prefix.
  std::string out;
  for (unsigned char c : key) {
    if (out.size() >= 40) return out + "...";
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  return out;
}

std::optional<std::string> badKey(const std::string& key) {
  if (isValidDatabaseKey(key)) return std::nullopt;
  if (key.empty()) return "invalid key: keys may not be empty";
  return "invalid key \"" + shortKey(key) +
         "\": keys are at most 768 bytes of UTF-8 without . $ # [ ] / or control characters";
}

std::string tooDeep() {
  return "path too deep: data may lie at most " + std::to_string(DatabaseTree::kMaxDepth) +
         " levels below the root";
}

bool syncAndClose(int fd, std::string& error, const std::string& what) {
  bool ok = ::fsync(fd) == 0;
  if (!ok) error = what + ": " + std::strerror(errno);
  ::close(fd);
  return ok;
}
}  // namespace

std::optional<std::string> DatabaseTree::checkPath(const std::vector<std::string>& path) {
  if (path.size() > kMaxDepth) return tooDeep();
  for (const auto& k : path)
    if (auto e = badKey(k)) return e;
  return std::nullopt;
}

std::optional<std::string> DatabaseTree::normalize(json& value, std::size_t depth) {
  if (value.is_array()) {
    json obj = json::object();
    for (std::size_t i = 0; i < value.size(); ++i) obj[std::to_string(i)] = std::move(value[i]);
    value = std::move(obj);
  }
  if (value.is_object()) {
    if (!value.empty() && depth + 1 > kMaxDepth) return tooDeep();
    json out = json::object();
    for (auto& [k, v] : value.items()) {
      if (auto e = badKey(k)) return e;
      if (auto e = normalize(v, depth + 1)) return e;
      if (!v.is_null()) out[k] = std::move(v);
    }
    value = out.empty() ? json(nullptr) : std::move(out);
  } else if (value.is_binary() || value.is_discarded()) {
    value = nullptr;
  }
  return std::nullopt;
}

const json* DatabaseTree::find(const std::vector<std::string>& path) const {
  const json* node = &root_;
  for (const auto& k : path) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(k);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  if (node->is_object() && node->empty()) return nullptr;
  return node;
}

json DatabaseTree::get(const std::vector<std::string>& path) const {
  const json* node = find(path);
  return node ? *node : json(nullptr);
}

json DatabaseTree::getShallow(const std::vector<std::string>& path) const {
  const json* node = find(path);
  if (!node) return nullptr;
  if (!node->is_object()) return *node;
  json out = json::object();
  for (auto& [k, v] : node->items()) out[k] = v.is_object() ? json(true) : v;
  return out;
}

void DatabaseTree::setNormalized(const std::vector<std::string>& path, json value) {
  if (path.empty()) {
    root_ = value.is_null() ? json::object() : std::move(value);
    return;
  }
  if (value.is_null()) {
    // Walk down, remember the chain, then erase and prune parents left empty.
    std::vector<json*> chain{&root_};
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      json* n = chain.back();
      if (!n->is_object()) return;
      auto it = n->find(path[i]);
      if (it == n->end()) return;
      chain.push_back(&*it);
    }
    if (!chain.back()->is_object()) return;
    chain.back()->erase(path.back());
    for (std::size_t i = chain.size() - 1; i > 0 && chain[i]->empty(); --i)
      chain[i - 1]->erase(path[i - 1]);
    return;
  }
  json* node = &root_;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    json& next = (*node)[path[i]];
    if (!next.is_object()) next = json::object();  // a plain value gives way to children
    node = &next;
  }
  (*node)[path.back()] = std::move(value);
}

std::optional<std::string> DatabaseTree::set(const std::vector<std::string>& path, json value) {
  if (auto e = checkPath(path)) return e;
  if (auto e = normalize(value, path.size())) return e;
  setNormalized(path, std::move(value));
  return std::nullopt;
}

std::optional<std::string> DatabaseTree::replace(json value) {
  if (!value.is_null() && !value.is_object()) return "the root of the database must be an object";
  return set({}, std::move(value));
}

std::optional<json> DatabaseTree::loadFile(const std::string& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open " + file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  json value = json::parse(ss.str(), nullptr, false);
  if (value.is_discarded()) {
    error = file + " does not hold valid JSON";
    return std::nullopt;
  }
  return value;
}

bool DatabaseTree::saveFile(const std::string& file, const json& value, std::string& error) {
  std::string text;
  try {
    text = value.dump();
  } catch (const json::exception& e) {
    error = std::string("cannot encode the database: ") + e.what();
    return false;
  }
  std::string tmp = file + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot write " + tmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!syncAndClose(fd, error, "cannot flush " + tmp)) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    error = "cannot replace " + file + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself is durable only once the directory is flushed.
  std::string dir = file.find('/') == std::string::npos ? "." : file.substr(0, file.rfind('/'));
  if (dir.empty()) dir = "/";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace horror
