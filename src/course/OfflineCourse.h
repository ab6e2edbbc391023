// Which answers of a network course database stay on the phone for play without a
// network: only the records a run reads, each trimmed to what the run reads of it.
//
//  - "owner": its "isSkip" alone (the operator's name and address stay off the phone);
//  - "secret_code"/<code>: the code's own entry, which opens that course (the copies of
//    the course kept before are dropped then);
//  - "pacakge"/<key>/"set"/"Mission N": the five missions of the course.
//
// Nothing else is kept (the operators' code index, the operator screens' reads, the
// team table, the messages). The setting `offline_course` = "false" keeps nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/OfflineDatabase.h"

namespace horror {

class Settings;

class OfflineCourse {
 public:
  static std::optional<OfflineDatabase::Kept> keep(const std::vector<std::string>& path, const json& value);
  // The policy the settings choose: none when `offline_course` is "false".
  static OfflineDatabase::KeepRead policy(const Settings& settings);
};

}  // namespace horror
