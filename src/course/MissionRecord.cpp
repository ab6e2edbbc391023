/*
 * Turns the key/text map of one mission node into typed values, and separately lists what is wrong
 * with such a map. Both paths build their keys from the mission number plus the extra-key tables,
 * and parse numbers with the same RecordMap functions, so they agree on what counts as a number.
 * Reading stops at the first error; the listing carries on through its checks and also judges
 * ranges and known values, which reading lets pass.
 */
#include "course/MissionRecord.h"

#include "course/SampleCourse.h"

namespace horror {

namespace {
// Mission 2's spell keys and where they go; the first picture key has a capital "I".
struct ExtraKey {
  const char* key;
  // A pointer to member, so the constant table can name a destination before any MissionData
  // exists; read applies it to its own out.
  std::string MissionData::*field;
};
const ExtraKey kSpellKeys[] = {
    {"spell01_Image_loc2", &MissionData::spellImage1},    {"spell01_answer2", &MissionData::spellAnswer1},
    {"spell01_answer_loc2", &MissionData::spellClear1},   {"spell01_image_on_board2", &MissionData::spellBoard1},
    {"spell01_loc2", &MissionData::spellLoc1},            {"spell02_image_loc2", &MissionData::spellImage2},
    {"spell02_loc2", &MissionData::spellLoc2},            {"spell03_image_loc2", &MissionData::spellImage3},
    {"spell03_loc2", &MissionData::spellLoc3},            {"spell03_description2", &MissionData::spellDes3},
};
const ExtraKey kEndTagKey = {"end_tag_loc3", &MissionData::endTag3};

// Missions other than 2 and 3 get an empty list, so the loops over it in keys and read add nothing
// for them.
std::vector<ExtraKey> extras(int mission) {
  if (mission == 2) return {std::begin(kSpellKeys), std::end(kSpellKeys)};
  if (mission == 3) return {kEndTagKey};
  return {};
}
}  // namespace

std::string MissionRecord::nodeName(int mission) { return "Mission " + std::to_string(mission); }

std::vector<std::string> MissionRecord::keys(int mission) {
  const std::string n = std::to_string(mission);
  // For mission 3 this gives "title3", "point3" and so on to "isImage3", followed by
  // "end_tag_loc3" from the extras.
  std::vector<std::string> k = {"title" + n, "point" + n,     "ar" + n,         "tScene" + n,     "lat" + n,
                                "lon" + n,   "loc_Image" + n, "loc_String" + n, "isImage" + n};
  for (auto& e : extras(mission)) k.emplace_back(e.key);
  return k;
}

std::optional<std::string> MissionRecord::read(int mission, const RecordMap& map, MissionData& out) {
  const std::string n = std::to_string(mission);
  // Returns the error text, so an empty optional means success. A key that is present with an
  // empty text is accepted here.
  auto need = [&](const std::string& key, std::string& into) -> std::optional<std::string> {
    auto v = map.text(key);
    if (!v) return "missing key \"" + key + "\"";
    into = *v;
    return std::nullopt;
  };
  // Clears what an earlier read left in a reused object; otherwise spell texts of mission 2 could
  // survive in the record of another mission.
  out = MissionData{};
  out.mission = mission;
  std::string point, lat, lon;
  const std::pair<std::string, std::string*> texts[] = {
      {"title" + n, &out.title},       {"point" + n, &point},          {"ar" + n, &out.ar},
      {"tScene" + n, &out.tScene},     {"lat" + n, &lat},              {"lon" + n, &lon},
      {"loc_Image" + n, &out.locImage}, {"loc_String" + n, &out.locString}, {"isImage" + n, &out.isImage}};
  // Texts are all fetched before a number is parsed, so a missing "lon1" is reported ahead of a
  // malformed "point1".
  for (auto& [key, into] : texts)
    if (auto e = need(key, *into)) return e;
  for (auto& e : extras(mission))
    if (auto err = need(e.key, out.*(e.field))) return err;
  auto p = RecordMap::parseInt32(point);
  if (!p) return "\"point" + n + "\" is not a whole number: \"" + point + "\"";
  auto la = RecordMap::parseDouble(lat);
  if (!la) return "\"lat" + n + "\" is not a decimal number: \"" + lat + "\"";
  auto lo = RecordMap::parseDouble(lon);
  if (!lo) return "\"lon" + n + "\" is not a decimal number: \"" + lon + "\"";
  out.point = *p, out.lat = *la, out.lon = *lo;
  return std::nullopt;
}

namespace {
// A web address, or one from the root of the server the course came from ("/velto/…"),
// which the phone resolves against the address it reached the course at.
bool isWebAddress(const std::string& text) {
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  // "/velto/a.png" passes too, but "/" alone and "//host/a.png" do not.
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0 ||
         (text.size() > 1 && text[0] == '/' && text[1] != '/');
}

// The tags and the mission scenes of the standard assignment are the only ones the game has.
bool isKnown(const std::string& value, const char* SampleCourse::Assignment::*member) {
  for (int m = 1; m <= MissionRecord::kMissions; ++m)
    if (value == SampleCourse::assignment(m).*member) return true;
  return false;
}

std::string known(const char* SampleCourse::Assignment::*member) {
  std::string list;
  for (int m = 1; m <= MissionRecord::kMissions; ++m)
    list += std::string(list.empty() ? "" : ", ") + SampleCourse::assignment(m).*member;
  return list;
}
}  // namespace

// Folds ASCII letters by hand, so the result does not depend on the locale. "TRUE" passes, while
// "true " with a trailing blank fails on its length.
bool MissionRecord::showsPlacePicture(const std::string& isImage) {
  static constexpr std::string_view kTrue = "true";
  if (isImage.size() != kTrue.size()) return false;
  for (std::size_t i = 0; i < kTrue.size(); ++i) {
    char c = isImage[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kTrue[i]) return false;
  }
  return true;
}

std::vector<std::string> MissionRecord::problems(int mission, const RecordMap& map) {
  std::vector<std::string> out;
  const std::string n = std::to_string(mission);
  // Missing keys are reported here; the checks below skip an absent value, so one missing key does
  // not yield a second line.
  for (auto& key : keys(mission))
    if (!map.has(key)) out.push_back(key + ": missing");
  if (auto v = map.text(pointKey(mission))) {
    auto p = RecordMap::parseInt32(*v);
    if (!p) out.push_back(pointKey(mission) + ": not a whole number: \"" + *v + "\"");
    else if (*p < 0) out.push_back(pointKey(mission) + ": below 0: \"" + *v + "\"");
  }
  // Each pair holds a key and the largest absolute value allowed; both ends count as inside.
  for (auto [key, limit] : {std::pair{latKey(mission), 90.0}, std::pair{lonKey(mission), 180.0}}) {
    auto v = map.text(key);
    if (!v) continue;
    auto d = RecordMap::parseDouble(*v);
    if (!d) out.push_back(key + ": not a decimal number: \"" + *v + "\"");
    else if (!(*d >= -limit && *d <= limit))
      out.push_back(key + ": outside -" + std::to_string(static_cast<int>(limit)) + ".." +
                    std::to_string(static_cast<int>(limit)) + ": \"" + *v + "\"");
  }
  if (auto v = map.text("ar" + n); v && !isKnown(*v, &SampleCourse::Assignment::ar))
    out.push_back("ar" + n + ": not one of the tags " + known(&SampleCourse::Assignment::ar) + ": \"" + *v + "\"");
  if (auto v = map.text("tScene" + n); v && !isKnown(*v, &SampleCourse::Assignment::scene))
    out.push_back("tScene" + n + ": not one of the mission scenes " + known(&SampleCourse::Assignment::scene) +
                  ": \"" + *v + "\"");
  // The place picture is used only when the briefing shows it instead of the guidance,
  // and then it must be there; a spell picture may be "null" (none: the spell shows
  // without it).
  std::vector<std::pair<std::string, bool>> pictures;  // key, "null" allowed
  if (auto flag = map.text("isImage" + n); flag && showsPlacePicture(*flag)) pictures.emplace_back("loc_Image" + n, false);
  if (mission == 2)
    for (const char* key : {"spell01_Image_loc2", "spell01_image_on_board2", "spell02_image_loc2", "spell03_image_loc2"})
      pictures.emplace_back(key, true);
  // With the flag set, "null" passes for a spell picture but is reported for the place picture,
  // since nothing else would be shown in its stead.
  for (auto& [key, noneAllowed] : pictures)
    if (auto v = map.text(key); v && !isWebAddress(*v) && !(noneAllowed && *v == kNoPicture))
      out.push_back(key + ": not an http://, https:// or /… address" + (noneAllowed ? " or \"null\"" : "") + ": \"" + *v + "\"");
  if (mission == 2)
    if (auto v = map.text("spell01_answer2"); v && v->empty()) out.push_back("spell01_answer2: empty; no typed answer matches it");
  return out;
}

}  // namespace horror
