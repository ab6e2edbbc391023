/*
 * Holds the standard five-mission assignment and builds the sample owner and course as JSON from
 * it. Titles, points, tags and scenes sit in one table and places in another, both indexed by
 * mission number minus one. MissionRecord also uses the assignment table as its list of accepted
 * tags and scenes, so an edit there changes what its checks accept.
 */
#include "course/SampleCourse.h"

namespace horror {

namespace {
const SampleCourse::Assignment kAssignments[5] = {
    {"넌센스 미션", "100", "Tag_01", "03.Nonsense"}, {"주문 미션", "300", "Tag_04", "03.Spell"},
    {"비디오 미션", "100", "Tag_03", "03.Mugoonghwa"}, {"추리 미션", "100", "Tag_02", "03.Puzzle"},
    {"최종 미션", "100", "Tag_05", "04.Final"}};
struct Place {
  const char* lat;
  const char* lon;
  bool pictureA;
};
// Coordinates stay text, so the course stores exactly these digits.
const Place kPlaces[5] = {{"37.106099", "127.09949", true},
                          {"37.106846", "127.097668", true},
                          {"37.108194", "127.097806", false},
                          {"37.107122", "127.098106", false},
                          {"37.1071769", "127.0975622", false}};
}  // namespace

// A number outside 1 to 5 falls back to mission 1: both 0 and 6 select index 0.
const SampleCourse::Assignment& SampleCourse::assignment(int mission) {
  return kAssignments[(mission < 1 || mission > 5) ? 0 : mission - 1];
}

json SampleCourse::owner() {
  return {{"email", "이메일"}, {"name", "이름"}, {"age", "19"}, {"organization", "별무리"}, {"isSkip", "true"}};
}

json SampleCourse::course(const std::string& imageBase, const std::string& ownerId, bool withPictureFlags) {
  // The base is joined as it stands and the picture paths have no leading slash, so it must end in
  // one.
  const std::string a = imageBase + kPictureA, b = imageBase + kPictureB;
  json set = json::object();
  for (int m = 1; m <= 5; ++m) {
    const std::string n = std::to_string(m);
    const Assignment& s = kAssignments[m - 1];
    const Place& p = kPlaces[m - 1];
    json node = {{"title" + n, s.title}, {"point" + n, s.point},     {"ar" + n, s.ar},
                 {"tScene" + n, s.scene}, {"lat" + n, p.lat},         {"lon" + n, p.lon},
                 {"loc_Image" + n, p.pictureA ? a : b}, {"loc_String" + n, "목적지 설명 텍스트"}};
    // These ten names must match the spell keys in MissionRecord exactly, including the capital
    // "I" in the first.
    if (m == 2) {
      node["spell01_Image_loc2"] = a;
      node["spell01_loc2"] = "원두막쪽";
      node["spell01_image_on_board2"] = b;
      node["spell01_answer2"] = "벤치근처";
      node["spell01_answer_loc2"] = "벤치근처";
      node["spell02_image_loc2"] = b;
      node["spell02_loc2"] = "흰색구령대쪽";
      node["spell03_image_loc2"] = b;
      node["spell03_loc2"] = "3개의 벤치 근처";
      node["spell03_description2"] = "벤치에 걸린";
    }
    if (m == 3) node["end_tag_loc3"] = "뒤편 녹색 구령대 근처";
    // Without the flags, MissionRecord::read stops at mission 1 with a missing "isImage1".
    if (withPictureFlags) node["isImage" + n] = "false";
    set["Mission " + n] = std::move(node);
  }
  return {{"onwwner_id", ownerId}, {"category", "AR 공포체험"}, {"num_sets", "1"}, {"random", "TRUE"},
          {"loc_name", "타렘산 실내"}, {"set", std::move(set)}};
}

}  // namespace horror
