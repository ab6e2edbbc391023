// Database answers as the download reads them: the JSON of a snapshot, turned into
// a record map and read as each of the five missions. Must report, never crash.
#include <cstdint>
#include <string>

#include "course/MissionRecord.h"
#include "course/RecordMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  horror::json value = horror::json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  horror::RecordMap map = horror::RecordMap::fromSnapshot(horror::DataSnapshot("Mission 1", value));
  for (int m = 1; m <= horror::MissionRecord::kMissions; ++m) {
    horror::MissionData out;
    (void)horror::MissionRecord::read(m, map, out);
    (void)horror::MissionRecord::problems(m, map);
  }
  return 0;
}
