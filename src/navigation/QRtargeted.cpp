/*
 * Polls the QR reader each frame while enabled and compares the decoded texts with the router's
 * target. A match locks the component through found_, runs the optional block and then asks the
 * router to change scene. Scanning is switched on in onEnable and off in onDisable.
 */
#include "navigation/QRtargeted.h"

#include "platform/core/Engine.h"
#include "platform/services/QrReader.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Text.h"
#include "progress/SceneMgr.h"

namespace horror {

void QRtargeted::onEnable() {
  QrReader* reader = engine().service<QrReader>();
  if (!reader) {
    engine().log().write("QRtargeted: no QR reader");
    return;
  }
  reader->setScanning(true);
  // Codes decoded before this scene opened belong to another moment.
  reader->poll();
  // Enabling the component again makes it ready for another match.
  found_ = false;
}

void QRtargeted::onDisable() {
  // Decoding costs a few milliseconds a frame: only a QR scene pays for it.
  if (QrReader* reader = engine().service<QrReader>()) reader->setScanning(false);
}

void QRtargeted::onUpdate() {
  QrReader* reader = engine().service<QrReader>();
  if (!reader || found_) return;
  const std::vector<std::string> texts = reader->poll();
  if (texts.empty()) return;
  if (!SceneMgr::instance) {
    engine().log().write("QRtargeted: no SceneMgr");
    return;
  }
  const std::string target = SceneMgr::instance->_targetQR;
  for (const std::string& text : texts) {
    // With an empty target no text can match, so even an empty decoded text does not open the
    // scene.
    if (!target.empty() && text == target) {
      // Set before the block and the scene change, so that later frames do not trigger them a
      // second time.
      found_ = true;
      engine().log().write("QR FOUND");
      if (fc && !foundBlock.empty()) fc->executeBlock(foundBlock);
      SceneMgr::instance->CameraToScene();
      return;
    }
  }
  // Reached only when no text of this poll matched; a right code read together with wrong ones
  // shows no message.
  if (message) message->SetText(wrongMessage);
}

void QRtargeted::dump(DumpWriter& w) const { w.listen("qr: camera"); }

HORROR_COMPONENT(QRtargeted) {
  t.field("fc", &QRtargeted::fc)
      .field("foundBlock", &QRtargeted::foundBlock)
      .field("message", &QRtargeted::message)
      .field("wrongMessage", &QRtargeted::wrongMessage);
}

}  // namespace horror
