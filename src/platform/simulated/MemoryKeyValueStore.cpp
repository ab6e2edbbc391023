/*
 * Holds each key's value as either a string or an integer in one map, so setting one type replaces
 * the other under that key.
 */
#include "platform/simulated/MemoryKeyValueStore.h"

namespace horror {

std::string MemoryKeyValueStore::getString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  // A value of the other type reads like an absent key, with no conversion.
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return {};
}

void MemoryKeyValueStore::setString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

std::int32_t MemoryKeyValueStore::getInt(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  if (auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
  return 0;
}

void MemoryKeyValueStore::setInt(std::string_view key, std::int32_t value) {
  values_.insert_or_assign(std::string(key), value);
}

}  // namespace horror
