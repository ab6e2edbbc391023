// A key-value store that lives in memory only: the null backend for tests.
#pragma once

#include <map>
#include <variant>

#include "platform/services/KeyValueStore.h"

namespace horror {

class MemoryKeyValueStore : public KeyValueStore {
 public:
  std::string getString(std::string_view key) const override;
  void setString(std::string_view key, std::string_view value) override;
  std::int32_t getInt(std::string_view key) const override;
  void setInt(std::string_view key, std::int32_t value) override;
  void deleteAll() override { values_.clear(); }
  void flush() override {}

 private:
  std::map<std::string, std::variant<std::string, std::int32_t>, std::less<>> values_;
};

}  // namespace horror
