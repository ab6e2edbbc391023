#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "platform/core/ScreenDump.h"

namespace horror {
namespace {

using test::engineWith;

// World objects are listed with their rectangles on the canvas while in view; the
// texts lose their tags (or turn them into ANSI); the last line says what is listened to.
TEST(ScreenDumpTest, WorldObjectsTextsAndListens) {
  auto e = engineWith(R"({"objects":[
    {"name":"Cam","position":[0,0,-10],"components":[{"type":"Camera","orthographicSize":5}]},
    {"name":"Ball","position":[1,0,0],"components":[{"type":"SpriteRenderer","size":[0.5,0.5]}]},
    {"name":"Gone","position":[9,0,0],"components":[{"type":"SpriteRenderer"}]},
    {"name":"Faded","components":[{"type":"SpriteRenderer","color":"#ffffff00"}]},
    {"name":"Box","position":[0,-2,0],"scale":[2,1,1],"components":[{"type":"MeshRenderer","mesh":"cube"}]},
    {"name":"Tag","components":[{"type":"ImageTarget","targetName":"Tag_03"}]},
    {"name":"Canvas","children":[{"name":"Line","rect":[0,0,720,100],
      "components":[{"type":"Text","text":"<b>무</b> <color=red>궁화</color>"}]}]}]})");
  e->step();
  std::string plain = formatScreen(*e);
  EXPECT_NE(plain.find("[Sprite] Ball @456,608 64x64"), std::string::npos) << plain;
  EXPECT_NE(plain.find("[Mesh] Box \"cube\" @232,832 256x128"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("Gone"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("Faded"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\"무 궁화\""), std::string::npos) << plain;
  EXPECT_NE(plain.find("listens: armed tags: Tag_03\n"), std::string::npos) << plain;
  std::string ansi = formatScreen(*e, TextMarkup::Ansi);
  EXPECT_NE(ansi.find("\x1b[1m무\x1b[0m \x1b[38;2;255;0;0m궁화\x1b[0m"), std::string::npos) << ansi;
}

}  // namespace
}  // namespace horror
