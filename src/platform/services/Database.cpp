/*
 * Turns JSON values into ordered child snapshots and forwards reads and writes on a path to the
 * backend. A reference holds only a shared backend and a list of keys, so stepping to a child
 * touches no data until a read or write is issued. Snapshots work on their own copy of the value,
 * and the integer-key test decides both how children sort and which keys index an array.
 */
#include "platform/services/Database.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace horror {

namespace {
std::optional<long long> asIntegerKey(const std::string& k) {
  // The longest 32-bit value, "-2147483648", has 11 characters, so longer text cannot qualify.
  if (k.empty() || k.size() > 11) return std::nullopt;
  long long v = 0;
  auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), v);
  if (ec != std::errc() || p != k.data() + k.size()) return std::nullopt;
  if (k != std::to_string(v)) return std::nullopt;  // "007" and "+1" are strings
  if (v < -2147483648LL || v > 2147483647LL) return std::nullopt;
  return v;
}

bool validUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;  // continuation bytes
    std::uint32_t cp;
    if (c < 0x80) { n = 0; cp = c; }
    else if ((c >> 5) == 0x6) { n = 1; cp = c & 0x1F; }
    else if ((c >> 4) == 0xE) { n = 2; cp = c & 0x0F; }
    else if ((c >> 3) == 0x1E) { n = 3; cp = c & 0x07; }
    else return false;
    // The last continuation byte sits at i + n, so a three-byte form starting at 4 needs a size of
    // at least 7.
    if (i + n >= s.size() && n > 0) return false;
    for (std::size_t j = 1; j <= n; ++j) {
      auto d = static_cast<unsigned char>(s[i + j]);
      if ((d >> 6) != 0x2) return false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}
}  // namespace

// Counts what children() would return without building it: [null, 5, 7] gives 2, a scalar or null
// gives 0.
std::size_t DataSnapshot::childrenCount() const {
  if (value_.is_object()) return value_.size();
  if (value_.is_array())
    return static_cast<std::size_t>(
        std::count_if(value_.begin(), value_.end(), [](const json& v) { return !v.is_null(); }));
  return 0;
}

std::vector<DataSnapshot> DataSnapshot::children() const {
  std::vector<DataSnapshot> out;
  if (value_.is_array()) {
    for (std::size_t i = 0; i < value_.size(); ++i)
      if (!value_[i].is_null()) out.emplace_back(std::to_string(i), value_[i]);
    return out;
  }
  if (!value_.is_object()) return out;
  for (auto& [k, v] : value_.items()) out.emplace_back(k, v);
  // Byte order alone would put "10" before "9"; this gives "9", "10", "a".
  std::stable_sort(out.begin(), out.end(), [](const DataSnapshot& a, const DataSnapshot& b) {
    auto ia = asIntegerKey(a.key()), ib = asIntegerKey(b.key());
    if (ia && ib) return *ia < *ib;
    if (ia != ib && (ia || ib)) return ia.has_value();
    return a.key() < b.key();
  });
  return out;
}

DataSnapshot DataSnapshot::child(const std::string& key) const {
  if (value_.is_array()) {
    auto i = asIntegerKey(key);
    if (i && *i >= 0 && static_cast<std::size_t>(*i) < value_.size()) return DataSnapshot(key, value_[*i]);
  }
  if (value_.is_object()) {
    auto it = value_.find(key);
    if (it != value_.end()) return DataSnapshot(key, *it);
  }
  // A missing key, an index out of range and a scalar parent all end here, so lookups can be
  // chained without checks.
  return DataSnapshot(key, nullptr);
}

DatabaseReference DatabaseReference::child(const std::string& key) const {
  auto p = path_;
  p.push_back(key);
  return DatabaseReference(backend_, std::move(p));
}

DatabaseReference DatabaseReference::push() const { return child(backend_->pushKey()); }

const std::string& DatabaseReference::key() const {
  // Static because a reference is returned and the root has no last key to refer to.
  static const std::string root;
  return path_.empty() ? root : path_.back();
}

void DatabaseReference::read(std::function<void(const DbRead&)> done) const {
  backend_->read(path_, std::move(done));
}

void DatabaseReference::set(json value, std::function<void(const DbWrite&)> done) const {
  // An empty std::function throws when called, so the backend gets a no-op instead.
  backend_->write(path_, std::move(value), done ? std::move(done) : [](const DbWrite&) {});
}

void DatabaseReference::setAs(json value, const std::string& secret, std::function<void(const DbWrite&)> done) const {
  backend_->writeAs(path_, std::move(value), secret, done ? std::move(done) : [](const DbWrite&) {});
}

void DatabaseReference::remove(std::function<void(const DbWrite&)> done) const {
  set(nullptr, std::move(done));
}

bool isValidDatabaseKey(const std::string& key) {
  if (key.empty() || key.size() > 768 || !validUtf8(key)) return false;
  // Unsigned matters: where char is signed, UTF-8 bytes from 0x80 up would be negative and fail
  // the control-character test.
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7f) return false;
    if (c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/') return false;
  }
  return true;
}

}  // namespace horror
