/*
 * Flattens a JSON value into a map of texts and parses numbers out of such texts. Readers build
 * the map first, look texts up by key, and parse them only where a number is needed.
 */
#include "course/RecordMap.h"

#include <charconv>
#include <cmath>

#include "platform/services/FloatText.h"

namespace horror {

// An object {"a":1,"b":null} becomes a="1" and b="", so a null member still counts as present. A
// lone null or empty string gives an empty map.
RecordMap RecordMap::fromJson(const std::string& key, const json& value) {
  RecordMap m;
  if (value.is_object()) {
    for (auto& [k, v] : value.items()) m.values_[k] = textOf(v);
  } else if (!value.is_null() && !(value.is_string() && value.get_ref<const std::string&>().empty())) {
    m.values_[key] = textOf(value);
  }
  return m;
}

RecordMap RecordMap::fromSnapshot(const DataSnapshot& snapshot) { return fromJson(snapshot.key(), snapshot.value()); }

std::string RecordMap::textOf(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

std::optional<std::string> RecordMap::text(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<int> RecordMap::parseInt32(std::string_view s) {
  int v = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;  // "+300" parses as a whole number too
  auto [p, ec] = std::from_chars(b, e, v);
  // A bare "+" leaves nothing to parse, "12a" stops before the end, and "2147483648" overflows;
  // each gives no value.
  if (b == e || ec != std::errc() || p != e) return std::nullopt;
  return v;
}

std::optional<double> RecordMap::parseDouble(std::string_view s) {
  double v = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  const char* p = readDoubleText(b, e, v);
  if (b == e || p != e || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace horror
