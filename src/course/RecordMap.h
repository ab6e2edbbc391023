// How every reader of the course tree turns a read into values: the snapshot's
// value when it is a map, else a map of the single pair (snapshot key, value) when
// the value is not empty. Values are used in their text form, so a number or a
// boolean stored as JSON reads the same as its text; a missing key fails the read.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/Database.h"

namespace horror {

class RecordMap {
 public:
  RecordMap() = default;
  static RecordMap fromSnapshot(const DataSnapshot& snapshot);
  static RecordMap fromJson(const std::string& key, const json& value);

  // The text form of a stored value: a string as is, true/false, a number as written.
  static std::string textOf(const json& value);

  bool has(const std::string& key) const { return values_.count(key) != 0; }
  std::optional<std::string> text(const std::string& key) const;
  std::size_t size() const { return values_.size(); }
  const std::map<std::string, std::string>& values() const { return values_; }

  // Whole-text parses (no blanks, no trailing characters); nothing when it does not parse.
  static std::optional<int> parseInt32(std::string_view s);
  static std::optional<double> parseDouble(std::string_view s);  // decimal point, finite

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace horror
