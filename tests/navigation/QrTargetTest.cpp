/*
 * Checks that a scanned QR code opens the mission only when it equals the router's target, and
 * that scanning follows the scanner object's active state. Codes go into a simulated reader, a
 * step lets the scene react, and the results are read from the log, the warning label and the
 * router. The reader has to be installed before the scene loads.
 */
#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "navigation/QRtargeted.h"
#include "platform/simulated/SimulatedQrReader.h"
#include "platform/components/ui/Text.h"
#include "progress/SceneMgr.h"

namespace horror::test {
namespace {

// A QR camera scene: the router holding the mission's QR target, the reader with its
// found block and warning label.
class QrScene : public ::testing::Test {
 protected:
  // The target is pasted into the JSON as it is, so it must hold no quotes or backslashes. The
  // closing step lets the components start before a code is shown.
  void load(const std::string& targetQR) {
    reader = installSimulatedQrReader(*e);
    loadText(*e, R"({"objects": [
      {"name": "Router", "components": [{"type": "SceneMgr", "_toScene": "Mission", "_targetQR": ")" +
                     targetQR + R"("}]},
      {"name": "Flowchart", "components": [{"type": "Flowchart", "blocks": [{"name": "Found", "commands": [{"log": "FOUND"}]}]}]},
      {"name": "Message", "components": [{"type": "Text"}]},
      {"name": "Scanner", "components": [{"type": "QRtargeted", "fc": "Flowchart", "foundBlock": "Found",
                                          "message": "Message", "wrongMessage": "아닙니다"}]}]})");
    e->step();
  }
  void show(const std::string& text) {
    reader->show(text);
    e->step();
  }
  // No scene called Mission is available here, so the engine's complaint about it is the evidence
  // that the change was requested.
  bool sceneRequested() { return logged(*e, "scene not found: Mission"); }
  std::string message() { return e->find("Message")->getComponent<Text>()->text; }
  std::unique_ptr<Engine> e = makeEngine();
  std::shared_ptr<SimulatedQrReader> reader;
};

TEST_F(QrScene, ScansOnlyWhileTheReaderIsLive) {
  load("Tag_04");
  EXPECT_TRUE(reader->scanning());
  GameObject* scanner = e->find("Scanner");
  scanner->setActive(false);
  e->step();
  EXPECT_FALSE(reader->scanning());
  show("Tag_04");  // not scanning: the camera reads nothing
  EXPECT_FALSE(reader->sees("Tag_04"));
  scanner->setActive(true);
  e->step();
  // The tag shown while scanning was off must not be delivered late, once the scanner is back.
  EXPECT_FALSE(sceneRequested());
}

TEST_F(QrScene, OpensTheMissionOnlyForItsOwnCode) {
  struct Case {
    const char* target;
    std::vector<std::string> shown;
    bool opens;
    const char* message;
  };
  // In the second row the warning is still expected at the end: the right code opens the mission
  // but does not clear the label.
  const Case cases[] = {
      {"Tag_04", {"Tag_04"}, true, ""},
      {"Tag_04", {"Tag_02", "Tag_04"}, true, "아닙니다"},  // a wrong code first, then the right one
      {"Tag_04", {"tag_04"}, false, "아닙니다"},           // exact, case-sensitive
      {"", {""}, false, "아닙니다"},                       // no target: nothing opens
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " / " + c.shown.back());
    // A new engine for each row gives an empty log and label; otherwise a "FOUND" from an earlier
    // row would count for this one. load() must follow, because it puts a new reader on this
    // engine.
    e = makeEngine();
    load(c.target);
    for (const auto& text : c.shown) show(text);
    e->step();
    EXPECT_EQ(sceneRequested(), c.opens);
    EXPECT_EQ(logged(*e, "FOUND"), c.opens);
    EXPECT_EQ(message(), c.message);
    if (c.opens) {
      // Checked only for rows that open, since a refused code never gets as far as clearing the
      // scene name.
      EXPECT_EQ(SceneMgr::instance->_toScene, "");  // CameraToScene clears it
    }
  }
}

}  // namespace
}  // namespace horror::test
