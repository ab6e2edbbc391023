/*
 * Holds a JSON tree whose nodes are named by paths of keys, and turns values between the form
 * stored and the form read. A write passes checkPath, then normalize, then setNormalized, which
 * relies on the first two having run; set() does the three in that order, and a caller may also
 * run the steps itself. The read functions share find(): get() copies the node as stored, while
 * read() rebuilds arrays from it. The file functions are static: they work on a tree or text
 * handed in and leave the object's own tree alone.
 */
#include "platform/backends/localdb/DatabaseTree.h"

#include "platform/core/BoundedJson.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horror {

namespace {
// The limit is tested before a character is added, so a key of exactly 40 bytes comes back whole
// and one of 41 gets the dots.
std::string shortKey(const std::string& key) {
  // Keys may be long or hold control characters; the message shows a safe prefix.
  std::string out;
  // Unsigned, so that the bytes of non-ASCII characters (0x80 and up) do not compare as negative
  // and turn into '?'.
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

// Closes `fd` on failure too, so the caller must not use it again. The message is built before the
// close, which may overwrite errno.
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
    // ["a", null, "b"] becomes {"0": "a", "1": null, "2": "b"}; the object branch below then
    // checks it and drops the null.
    for (std::size_t i = 0; i < value.size(); ++i) obj[std::to_string(i)] = std::move(value[i]);
    value = std::move(obj);
  }
  if (value.is_object()) {
    // A plain value may sit at depth 32, but an object there may not hold children, as they would
    // lie at 33. An empty object passes, since it ends up as null.
    if (!value.empty() && depth + 1 > kMaxDepth) return tooDeep();
    json out = json::object();
    for (auto& [k, v] : value.items()) {
      if (auto e = badKey(k)) return e;
      // Children go first, so emptiness climbs: in {"a": {"b": null}} the inner object becomes
      // null, is dropped in turn, and the whole value becomes null, a delete.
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
    // The path goes on below a plain value, which has no children.
    if (!node->is_object()) return nullptr;
    auto it = node->find(k);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  // An empty tree keeps an empty object as its root; that counts as nothing stored.
  if (node->is_object() && node->empty()) return nullptr;
  return node;
}

json DatabaseTree::get(const std::vector<std::string>& path) const {
  const json* node = find(path);
  return node ? *node : json(nullptr);
}

namespace {
// The largest index when every key of `node` is an integer that reads back as an
// array index ("0", "17"; not "007", "-1" or "+1") and the indices fill more than half.
std::optional<std::size_t> arrayExtent(const json& node) {
  if (!node.is_object() || node.empty()) return std::nullopt;
  std::size_t largest = 0;
  for (auto& [k, v] : node.items()) {
    // Nine digits at most keep the index below 1,000,000,000, so the sum cannot overflow. A
    // leading zero is refused because to_string() would never produce that key again.
    if (k.empty() || k.size() > 9 || (k.size() > 1 && k[0] == '0')) return std::nullopt;
    std::size_t index = 0;
    for (char c : k) {
      if (c < '0' || c > '9') return std::nullopt;
      index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    largest = std::max(largest, index);
  }
  // Keys "0" and "2" give 4 against 3, so they read as an array with a null in the middle; "0" and
  // "3" give 4 against 4 and stay an object.
  if (node.size() * 2 <= largest + 1) return std::nullopt;
  return largest;
}
}  // namespace

bool DatabaseTree::holdsArrays(const json& node) {
  if (!node.is_object()) return false;
  if (arrayExtent(node)) return true;
  for (auto& [k, v] : node.items())
    if (holdsArrays(v)) return true;  // the depth is bounded by the tree's rules
  return false;
}

json DatabaseTree::withArrays(const json& node) {
  if (!node.is_object()) return node;
  if (auto largest = arrayExtent(node)) {
    json out = json::array();
    // Counts through the indices rather than the keys, since text order puts "10" before "2". The
    // density rule keeps the array shorter than twice the number of children.
    for (std::size_t i = 0; i <= *largest; ++i) {
      auto it = node.find(std::to_string(i));
      out.push_back(it == node.end() ? json(nullptr) : withArrays(*it));
    }
    return out;
  }
  json out = json::object();
  for (auto& [k, v] : node.items()) out[k] = withArrays(v);
  return out;
}

json DatabaseTree::read(const std::vector<std::string>& path) const {
  const json* node = find(path);
  return node ? withArrays(*node) : json(nullptr);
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
    // Deleting the root leaves an empty object, not null, so that later walks have an object to
    // start from.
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
    // chain[i] is the node reached by path[i - 1]. Deleting a/b/c, where b held only c and a only
    // b, erases b from a, then a from the root. The loop stops before index 0, so the root stays
    // even when empty.
    for (std::size_t i = chain.size() - 1; i > 0 && chain[i]->empty(); --i)
      chain[i - 1]->erase(path[i - 1]);
    return;
  }
  json* node = &root_;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    // operator[] adds a missing key as null, which the next line turns into an object, so absent
    // levels are created on the way down.
    json& next = (*node)[path[i]];
    if (!next.is_object()) next = json::object();  // a plain value gives way to children
    node = &next;
  }
  (*node)[path.back()] = std::move(value);
}

std::optional<std::string> DatabaseTree::set(const std::vector<std::string>& path, json value) {
  if (auto e = checkPath(path)) return e;
  // Works on this call's own copy of the value, so an error leaves the tree as it was.
  if (auto e = normalize(value, path.size())) return e;
  setNormalized(path, std::move(value));
  return std::nullopt;
}

std::optional<std::string> DatabaseTree::replace(json value) {
  // An array is refused too, before normalize() could make an object of it; null passes and
  // empties the tree.
  if (!value.is_null() && !value.is_object()) return "the root of the database must be an object";
  return set({}, std::move(value));
}

std::optional<json> DatabaseTree::loadFile(const std::string& file, std::string& error, std::size_t maxBytes) {
  return readBoundedJsonFile(file, error, {.maxBytes = maxBytes});
}

bool DatabaseTree::isOver(const std::string& file, std::size_t maxBytes) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) > maxBytes;
}

bool DatabaseTree::saveFile(const std::string& file, const json& value, std::string& error) {
  std::string text;
  try {
    // dump() throws on text that is not valid UTF-8. It runs before any file is opened, so the old
    // file stays.
    text = value.dump();
  } catch (const json::exception& e) {
    error = std::string("cannot encode the database: ") + e.what();
    return false;
  }
  return saveText(file, text, error);
}

bool DatabaseTree::saveText(const std::string& file, const std::string& text, std::string& error) {
  std::string tmp = file + ".tmp";
  // In the same directory as the target, because rename() cannot move a file between file systems.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0600);  // a temporary file left by a crash keeps its old mode through O_TRUNC
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      // Interrupted by a signal before anything was written: the same bytes are tried again.
      if (errno == EINTR) continue;
      error = "cannot write " + tmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    // write() may take only part of the text; the next round goes on from there.
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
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
  // For "/tree.json" the part before the last slash is empty, which means the root directory.
  if (dir.empty()) dir = "/";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  // The new file is already in place, so a directory that cannot be opened or flushed does not
  // fail the save.
  return true;
}

}  // namespace horror
