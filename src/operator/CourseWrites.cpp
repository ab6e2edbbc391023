/*
 * Turns the owner record, a course's identity and its missions into path and value pairs appended
 * to a list the caller owns; issuing them is the caller's job. A full course comes from running
 * the owner, identity and mission steps on one list, and because each step only appends, call
 * order becomes write order. One table of extra keys serves both the mission writer and the sample
 * reader, so the two stay in step.
 */
#include "operator/CourseWrites.h"

#include "course/MissionRecord.h"
#include "course/RecordMap.h"
#include "course/SampleCourse.h"

namespace horror {

void CourseWrites::owner(WriteList& out, bool withSkip) {
  out.push_back({{"owner", "email"}, "이메일"});
  out.push_back({{"owner", "name"}, "이름"});
  out.push_back({{"owner", "age"}, "19"});
  out.push_back({{"owner", "organization"}, "별무리"});
  if (withSkip) out.push_back({{"owner", "isSkip"}, "true"});
}

void CourseWrites::identity(WriteList& out, const std::string& packageKey, const std::string& ownerId,
                            const std::string& locName) {
  auto at = [&](const char* key, std::string value) {
    out.push_back({{"pacakge", packageKey, key}, std::move(value)});
  };
  at("onwwner_id", ownerId);
  at("category", "AR 공포체험");
  at("num_sets", "1");
  at("random", "TRUE");
  at("loc_name", locName);
}

const std::vector<std::string>& CourseWrites::extraKeys(int mission) {
  static const std::vector<std::string> none;
  // Keys are matched exactly. The first has a capital I, unlike "spell02_image_loc2", so extras
  // filed under another spelling are not found and an empty text is written.
  static const std::vector<std::string> spell = {
      "spell01_Image_loc2", "spell01_loc2", "spell01_image_on_board2", "spell01_answer2", "spell01_answer_loc2",
      "spell02_image_loc2", "spell02_loc2", "spell03_image_loc2",      "spell03_loc2",    "spell03_description2"};
  static const std::vector<std::string> endTag = {"end_tag_loc3"};
  return mission == 2 ? spell : mission == 3 ? endTag : none;
}

// Most keys end in the mission number: mission 3 stores its latitude as "lat3". Extra keys already
// contain theirs and are used unchanged.
void CourseWrites::mission(WriteList& out, const std::string& packageKey, int mission, const Mission& texts) {
  const std::string n = std::to_string(mission);
  const std::string node = MissionRecord::nodeName(mission);
  auto at = [&](const std::string& key, std::string value) {
    out.push_back({{"pacakge", packageKey, "set", node, key}, std::move(value)});
  };
  const SampleCourse::Assignment& a = SampleCourse::assignment(mission);
  at("title" + n, a.title);
  at("point" + n, a.point);
  at("ar" + n, a.ar);
  at("tScene" + n, a.scene);
  at("lat" + n, texts.lat);
  at("lon" + n, texts.lon);
  at("loc_Image" + n, texts.locImage);
  // An extra missing from the texts is still written, as empty text, so mission 2 yields all ten
  // spell keys.
  for (const auto& key : extraKeys(mission)) {
    auto it = texts.extras.find(key);
    at(key, it == texts.extras.end() ? std::string() : it->second);
  }
  at("loc_String" + n, kDestination);
  // Tests whether a flag was given, not what it says: "false" is written too.
  if (texts.isImage) at("isImage" + n, *texts.isImage);
}

// Builds the whole sample course to pick one node. isImage stays unset, so mission() writes no
// flag.
CourseWrites::Mission CourseWrites::sampleMission(int mission, const std::string& imageBase) {
  // The sample data lives in one place (SampleCourse); only the write order is ours.
  const json course = SampleCourse::course(imageBase, "", false);
  const json& node = course["set"][MissionRecord::nodeName(mission)];
  const std::string n = std::to_string(mission);
  Mission m;
  m.lat = RecordMap::textOf(node["lat" + n]);
  m.lon = RecordMap::textOf(node["lon" + n]);
  m.locImage = RecordMap::textOf(node["loc_Image" + n]);
  for (const auto& key : extraKeys(mission)) m.extras[key] = RecordMap::textOf(node[key]);
  return m;
}

}  // namespace horror
