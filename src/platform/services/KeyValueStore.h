// The persistent local key-value store: text and 32-bit integer values by key.
// A text key never written reads "", an integer key never written reads 0 (also
// when the key holds a value of the other type). Writes are visible to the next
// read at once; they reach the disk at the next flush (see SqliteKeyValueStore).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace horror {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual std::string getString(std::string_view key) const = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual std::int32_t getInt(std::string_view key) const = 0;
  virtual void setInt(std::string_view key, std::int32_t value) = 0;
  virtual void deleteAll() = 0;
  // Writes every change made since the last flush; safe to call often.
  virtual void flush() = 0;
  // Called by the engine once per frame with the wall time in seconds; flushes
  // when changes are pending and the flush interval has passed.
  virtual void tick(double /*now*/) {}
};

}  // namespace horror
