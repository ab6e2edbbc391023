/*
 * Implements the value and path side of the database interface. Snapshots are looked up and
 * ordered in memory, while references only gather path keys and hand reads and writes to their
 * backend. child() on a reference returns a new one and leaves the original unchanged.
 */
#include "platform/Database.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace horror {

namespace {
std::optional<long long> asIntegerKey(const std::string& k) {
  // Eleven characters is the length of "-2147483648", the longest 32-bit integer, so longer keys
  // cannot qualify.
  if (k.empty() || k.size() > 11) return std::nullopt;
  long long v = 0;
  auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), v);
  if (ec != std::errc() || p != k.data() + k.size()) return std::nullopt;
  if (k != std::to_string(v)) return std::nullopt;  // "007" and "+1" are strings
  if (v < -2147483648LL || v > 2147483647LL) return std::nullopt;
  return v;
}
}  // namespace

std::vector<DataSnapshot> DataSnapshot::children() const {
  std::vector<DataSnapshot> out;
  if (!value_.is_object()) return out;
  for (auto& [k, v] : value_.items()) out.emplace_back(k, v);
  // Integer keys come first in numeric order, then the others in byte order: "b", "10", "a", "9"
  // become "9", "10", "a", "b".
  std::stable_sort(out.begin(), out.end(), [](const DataSnapshot& a, const DataSnapshot& b) {
    auto ia = asIntegerKey(a.key()), ib = asIntegerKey(b.key());
    if (ia && ib) return *ia < *ib;
    if (ia != ib && (ia || ib)) return ia.has_value();
    return a.key() < b.key();
  });
  return out;
}

DataSnapshot DataSnapshot::child(const std::string& key) const {
  if (value_.is_object()) {
    auto it = value_.find(key);
    if (it != value_.end()) return DataSnapshot(key, *it);
  }
  // A missing key, or a parent that is not an object, gives a snapshot holding null, so lookups
  // can be chained without a test at each level.
  return DataSnapshot(key, nullptr);
}

DatabaseReference DatabaseReference::child(const std::string& key) const {
  auto p = path_;
  p.push_back(key);
  return DatabaseReference(backend_, std::move(p));
}

DatabaseReference DatabaseReference::push() const { return child(backend_->pushKey()); }

const std::string& DatabaseReference::key() const {
  static const std::string root;
  return path_.empty() ? root : path_.back();
}

void DatabaseReference::read(std::function<void(const DbRead&)> done) const {
  backend_->read(path_, std::move(done));
}

void DatabaseReference::set(json value, std::function<void(const DbWrite&)> done) const {
  // An empty callback is replaced by one that does nothing, so the backend is handed something it
  // can call.
  backend_->write(path_, std::move(value), done ? std::move(done) : [](const DbWrite&) {});
}

bool isValidDatabaseKey(const std::string& key) {
  if (key.empty() || key.size() > 768) return false;
  // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters; Hangul keys
  // pass.
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7f) return false;
    if (c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/') return false;
  }
  return true;
}

}  // namespace horror
