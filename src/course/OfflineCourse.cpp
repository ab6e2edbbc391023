/*
 * Decides, for each database path and its answer, whether a copy is kept and in what scope. The
 * owner record is cut down to one key, and a code's entry is kept together with its text form.
 */
#include "course/OfflineCourse.h"

#include "course/CodeIndex.h"
#include "course/MissionRecord.h"
#include "platform/services/Settings.h"

namespace horror {

std::optional<OfflineDatabase::Kept> OfflineCourse::keep(const std::vector<std::string>& path, const json& value) {
  using Scope = OfflineDatabase::Kept::Scope;
  if (path.size() == 1 && path[0] == "owner") {
    if (!value.is_object() || !value.contains("isSkip")) return std::nullopt;
    return OfflineDatabase::Kept{json{{"isSkip", value["isSkip"]}}, Scope::Database, {}};
  }
  if (path.size() == 2 && path[0] == CodeIndex::kPlayers) {
    // A code not in the index opens nothing: the course kept stays.
    if (value.is_null()) return std::nullopt;
    // An entry that is not a string is passed on as its JSON text, so 12 becomes "12".
    return OfflineDatabase::Kept{value, Scope::OpensCourse, value.is_string() ? value.get<std::string>() : value.dump()};
  }
  if (path.size() == 4 && path[0] == "pacakge" && path[2] == "set") {
    // Comparing whole node names keeps out siblings such as "Mission 6" or other keys under "set".
    for (int m = 1; m <= MissionRecord::kMissions; ++m)
      if (path[3] == MissionRecord::nodeName(m)) return OfflineDatabase::Kept{value, Scope::Course, {}};
  }
  return std::nullopt;
}

OfflineDatabase::KeepRead OfflineCourse::policy(const Settings& settings) {
  if (settings.get("offline_course") == "false") return {};
  return &OfflineCourse::keep;
}

}  // namespace horror
