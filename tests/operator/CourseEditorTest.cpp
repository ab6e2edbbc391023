/*
 * Checks the operator's course form from the typed fields to the database writes: their order and
 * values, the refusal of unusable keys, the report of failed writes, and the location button with
 * the toggles in each block. Tests boot the form, optionally with existing data, type and tap as
 * an operator would, run frames, then inspect the recorded writes, the visible objects and the
 * log. The database can hold back or fail its answers, which separates the moment a write is
 * issued from the moment its outcome arrives.
 */
#include "OperatorFixture.h"
#include "operator/GPSmyLocation.h"
#include "platform/simulated/ScriptedSensors.h"

namespace horror::test {
namespace {

class CourseEditorTest : public OperatorFixture {
 protected:
  // A form with every kind of entry: empty coordinates and pictures, a blank that
  // counts as text, empty spell texts, toggles on and off.
  void fillForm() {
    // The fields left out here matter as much as those filled: Block1/Lat, Block2/Lon and all of
    // Block4 stay empty to bring out the substitutes. A new entry here also changes the expected
    // list and the count of 66.
    type("Canvas/LocName", "교정");
    type("Canvas/Package", "school-a");
    type("Canvas/Code", "night7");
    type("Canvas/Block1/Lon", "127.1");
    type("Canvas/Block2/Lat", "37.2");
    type("Canvas/Block2/Image", "http://p/2.png");
    type("Canvas/Block2/spell01_image_loc2", "s1i");
    type("Canvas/Block2/spell01_loc2", "s1l");
    type("Canvas/Block2/spell01_answer2", "벤치");
    type("Canvas/Block2/spell01_answer_loc2", "s1al");
    type("Canvas/Block2/spell01_image_on_board2", "s1b");
    type("Canvas/Block2/spell02_image_loc2", "s2i");
    type("Canvas/Block2/spell03_image_loc2", "s3i");
    type("Canvas/Block2/spell03_loc2", "s3l");
    type("Canvas/Block2/spell03_description2", "s3d");
    type("Canvas/Block3/Lat", "37.3");
    type("Canvas/Block3/Lon", "127.3");
    type("Canvas/Block3/end_tag_loc3", "뒤");
    type("Canvas/Block5/Lat", "37.5");
    type("Canvas/Block5/Lon", "127.5");
    type("Canvas/Block5/Image", " ");
    // Toggles 2 and 4 go off and the others stay on. The form writes the negated state, so
    // isImage2 and isImage4 become "true" and isImage1, 3 and 5 "false".
    toggle("Canvas/Block2/Toggle").setIsOn(false);
    toggle("Canvas/Block4/Toggle").setIsOn(false);
  }
};

using P = std::vector<std::string>;
// Path of one mission entry: m(2, "lat2") is pacakge / school-a / set / Mission 2 / lat2. The
// number appears in the node and again in the key, so the caller has to keep the two in step. The
// spelling "pacakge" is part of the stored path.
P m(int n, const std::string& key) { return {"pacakge", "school-a", "set", "Mission " + std::to_string(n), key}; }
// Path of an entry that belongs to the course as a whole, directly below the package key.
P id(const std::string& key) { return {"pacakge", "school-a", key}; }

TEST_F(CourseEditorTest, WritesTheWholeCourseInOrderWithSubstitutesAndNegatedToggles) {
  // An owner record that already exists, with one entry the form writes and one it does not, shows
  // whether the write merges or replaces.
  boot({{"owner", {{"isSkip", "false"}, {"email", "old"}}}});
  fillForm();
  tap("Canvas/Submit");
  EXPECT_TRUE(active("Canvas/Saving"));
  // The comparison covers order as well as content. An empty coordinate becomes "0" and an empty
  // picture "null", but the single blank in Block5/Image is kept as text, and the empty
  // spell02_loc2 is written as an empty string.
  const WriteList expected = {
      {{"owner", "email"}, "이메일"},
      {{"owner", "name"}, "이름"},
      {{"owner", "age"}, "19"},
      {{"owner", "organization"}, "별무리"},
      {{"secret_code", "night7"}, "school-a"},
      {id("onwwner_id"), "-Push000000000000001"},
      {id("category"), "AR 공포체험"},
      {id("num_sets"), "1"},
      {id("random"), "TRUE"},
      {id("loc_name"), "교정"},
      {m(1, "title1"), "넌센스 미션"},
      {m(1, "point1"), "100"},
      {m(1, "ar1"), "Tag_01"},
      {m(1, "tScene1"), "03.Nonsense"},
      {m(1, "lat1"), "0"},
      {m(1, "lon1"), "127.1"},
      {m(1, "loc_Image1"), "null"},
      {m(1, "loc_String1"), "목적지 설명 텍스트"},
      {m(1, "isImage1"), "false"},
      {m(2, "title2"), "주문 미션"},
      {m(2, "point2"), "300"},
      {m(2, "ar2"), "Tag_04"},
      {m(2, "tScene2"), "03.Spell"},
      {m(2, "lat2"), "37.2"},
      {m(2, "lon2"), "0"},
      {m(2, "loc_Image2"), "http://p/2.png"},
      {m(2, "spell01_Image_loc2"), "s1i"},
      {m(2, "spell01_loc2"), "s1l"},
      {m(2, "spell01_image_on_board2"), "s1b"},
      {m(2, "spell01_answer2"), "벤치"},
      {m(2, "spell01_answer_loc2"), "s1al"},
      {m(2, "spell02_image_loc2"), "s2i"},
      {m(2, "spell02_loc2"), ""},
      {m(2, "spell03_image_loc2"), "s3i"},
      {m(2, "spell03_loc2"), "s3l"},
      {m(2, "spell03_description2"), "s3d"},
      {m(2, "loc_String2"), "목적지 설명 텍스트"},
      {m(2, "isImage2"), "true"},
      {m(3, "title3"), "비디오 미션"},
      {m(3, "point3"), "100"},
      {m(3, "ar3"), "Tag_03"},
      {m(3, "tScene3"), "03.Mugoonghwa"},
      {m(3, "lat3"), "37.3"},
      {m(3, "lon3"), "127.3"},
      {m(3, "loc_Image3"), "null"},
      {m(3, "end_tag_loc3"), "뒤"},
      {m(3, "loc_String3"), "목적지 설명 텍스트"},
      {m(3, "isImage3"), "false"},
      {m(4, "title4"), "추리 미션"},
      {m(4, "point4"), "100"},
      {m(4, "ar4"), "Tag_02"},
      {m(4, "tScene4"), "03.Puzzle"},
      {m(4, "lat4"), "0"},
      {m(4, "lon4"), "0"},
      {m(4, "loc_Image4"), "null"},
      {m(4, "loc_String4"), "목적지 설명 텍스트"},
      {m(4, "isImage4"), "true"},
      {m(5, "title5"), "최종 미션"},
      {m(5, "point5"), "100"},
      {m(5, "ar5"), "Tag_05"},
      {m(5, "tScene5"), "04.Final"},
      {m(5, "lat5"), "37.5"},
      {m(5, "lon5"), "127.5"},
      {m(5, "loc_Image5"), " "},
      {m(5, "loc_String5"), "목적지 설명 텍스트"},
      {m(5, "isImage5"), "false"},
  };
  // Every write is issued in the frame of the tap, before any has completed.
  EXPECT_EQ(db->writes(), expected);
  // 10 entries for the owner, the code and the course, then 9, 19, 10, 9 and 9 for the five
  // missions. Other tests rely on this total.
  EXPECT_EQ(expected.size(), 66u);

  // Five frames before the second is up the indicator still shows, and five frames after it is
  // gone, which leaves some room around the exact frame.
  frames(kSecond - 5);
  EXPECT_TRUE(active("Canvas/Saving"));
  frames(10);
  EXPECT_FALSE(active("Canvas/Saving"));
  EXPECT_FALSE(active("Canvas/SaveError"));
  // The owner record keeps its earlier skip flag.
  EXPECT_EQ(db->tree()["owner"]["isSkip"], "false");
  // Together with the kept flag this shows that each owner entry is written on its own path, not
  // the record as a whole.
  EXPECT_EQ(db->tree()["owner"]["email"], "이메일");
}

TEST_F(CourseEditorTest, RefusesKeysThatWouldWriteElsewhereOrCouldNeverBeOpened) {
  struct Case {
    std::string package, code, why;
  };
  // Each row spoils just one of the two keys, so the logged reason can only come from that key. A
  // slash would split the key into two path levels and put the entry somewhere else.
  const Case cases[] = {
      {"", "night7", "the package key is empty"},
      {"p/k", "night7", "the package key holds a character"},
      {"p.k", "night7", "the package key holds a character"},
      {"school-a", "", "the secret code is empty"},
      {"school-a", "a/b", "the secret code holds a character"},
      {"school-a", "a.b", "the secret code holds a character"},
      {"school-a", "a$b", "the secret code holds a character"},
      {"school-a", "a#b", "the secret code holds a character"},
      {"school-a", "a[b", "the secret code holds a character"},
      {"school-a", "a]b", "the secret code holds a character"},
      {"school-a", "a\nb", "the secret code holds a character"},
      {"school-a", "Night7", "the secret code holds capital letters"},
  };
  boot();
  fillForm();
  for (const auto& c : cases) {
    SCOPED_TRACE("package \"" + c.package + "\", code \"" + c.code + "\"");
    // Hidden by hand, as the error left by the previous row would otherwise satisfy the check
    // below.
    object("Canvas/SaveError").setActive(false);
    // The reason and the absence of the code must both be judged on this row's lines alone.
    engine->log().clearCapture();
    type("Canvas/Package", c.package);
    type("Canvas/Code", c.code);
    tap("Canvas/Submit");
    frames(2);
    // The list is never reset between rows, so one write from any refused attempt would also break
    // the rows after it.
    EXPECT_TRUE(db->writes().empty());
    EXPECT_TRUE(active("Canvas/SaveError"));
    EXPECT_FALSE(active("Canvas/Saving"));
    EXPECT_TRUE(logContains("course not written: " + c.why)) << c.why;
    // An empty string is contained in every line, so the check would fail for the row with no
    // code.
    if (!c.code.empty()) {
      EXPECT_FALSE(logContains(c.code));  // players' codes are never logged
    }
  }
  // A refused form must not even ask for a push key, the one that a written course stores under
  // onwwner_id.
  EXPECT_EQ(db->pushes(), 0);
  // Valid input afterwards writes the course and withdraws the error.
  type("Canvas/Package", "school-a");
  type("Canvas/Code", "night7");
  // The other fields still hold what fillForm typed, as refusals do not clear the form. The error
  // has to go within the tap itself, since no frame runs before the next check.
  tap("Canvas/Submit");
  EXPECT_FALSE(active("Canvas/SaveError"));
  // The total is exactly one course, so none of the twelve refusals left a write behind.
  EXPECT_EQ(db->writes().size(), 66u);
}

TEST_F(CourseEditorTest, AFailedWriteShowsTheErrorOnceEveryOutcomeIsIn) {
  boot();
  fillForm();
  // Only the branch of the third mission is refused; the other 56 writes succeed. One failing part
  // has to be enough to show the error.
  db->failWritesBelow({"pacakge", "school-a", "set", "Mission 3"});
  // Held before the tap, so that no answer can arrive while the indicator's second runs out.
  db->hold(true);
  tap("Canvas/Submit");
  frames(kSecond + 5);
  // The indicator is a fixed delay; the outcome is not in yet.
  EXPECT_FALSE(active("Canvas/Saving"));
  EXPECT_FALSE(active("Canvas/SaveError"));
  // Releasing the answers lets every outcome arrive, and only then can the form count the
  // failures.
  db->hold(false);
  frames(10);
  EXPECT_TRUE(active("Canvas/SaveError"));
  // The third mission has ten entries, one more than the plain missions because of end_tag_loc3.
  EXPECT_TRUE(logContains("course write failed: 10 of 66 writes failed (permission denied)"));
}

TEST_F(CourseEditorTest, BlockVisibilityFollowsTheToggleAndLocationFillsOnlyTheCoordinates) {
  boot();
  auto& loc = static_cast<ScriptedLocation&>(engine->location());
  struct Fix {
    float lat, lon;
    const char* latText;
    const char* lonText;
  };
  // Single-precision degrees, written as the shortest text that reads back the same.
  const Fix fixes[] = {{37.106099f, 127.09949f, "37.1061", "127.09949"},
                       {-33.8688f, 151.2093f, "-33.8688", "151.2093"},
                       {0.0f, -0.5f, "0", "-0.5"}};
  loc.stop();  // the title started it; the button must not
  type("Canvas/Block2/Image", "http://p/2.png");
  for (const auto& f : fixes) {
    SCOPED_TRACE(f.latText);
    // The service is stopped, yet the button is expected to use this fix: it takes the last known
    // position.
    loc.setFix(f.lat, f.lon);
    frames(1);
    tap("Canvas/Block2/Here");
    // 37.106099f is written as "37.1061" because single-precision values near 37 lie about
    // 0.000004 apart, so both texts read back as the same float.
    EXPECT_EQ(field("Canvas/Block2/Lat").text, f.latText);
    EXPECT_EQ(field("Canvas/Block2/Lon").text, f.lonText);
    // Compared without a tolerance: the text must give back the very same float, or a saved
    // coordinate would drift from the measured one.
    EXPECT_EQ(std::stof(field("Canvas/Block2/Lat").text), f.lat);
  }
  // The button may fill Lat and Lon of its own block only. The picture typed earlier, the toggle
  // and the neighbouring block must come through all three taps unchanged.
  EXPECT_EQ(field("Canvas/Block2/Image").text, "http://p/2.png");
  EXPECT_TRUE(toggle("Canvas/Block2/Toggle").isOn);
  EXPECT_EQ(field("Canvas/Block1/Lat").text, "");
  EXPECT_EQ(loc.status(), LocationStatus::Stopped);  // the button does not start the service

  frames(1);
  for (const char* o : {"Lat", "Lon", "Here"}) EXPECT_TRUE(active(std::string("Canvas/Block2/") + o)) << o;
  EXPECT_FALSE(active("Canvas/Block2/Image"));
  // Off means that the block is described by a picture: the coordinates and their button give way
  // to the image field. This matches the "true" written as isImage for such a block.
  toggle("Canvas/Block2/Toggle").setIsOn(false);
  // Visibility is checked a frame after the toggle changes, which gives the block its update.
  frames(1);
  for (const char* o : {"Lat", "Lon", "Here"}) EXPECT_FALSE(active(std::string("Canvas/Block2/") + o)) << o;
  EXPECT_TRUE(active("Canvas/Block2/Image"));
  EXPECT_TRUE(active("Canvas/Block1/Lat"));  // other blocks follow their own toggles
}

}  // namespace
}  // namespace horror::test
