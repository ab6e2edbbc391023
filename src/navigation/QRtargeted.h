// The QR camera scene's reader: while the component is live the camera scans for QR
// codes; a decoded text equal to the mission's QR target (SceneMgr's `_targetQR`,
// the tag name printed as a QR code at the mission point) opens the mission scene
// through SceneMgr.CameraToScene. Another text shows `wrongMessage` on `message`.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Flowchart;
class Text;

class QRtargeted : public Component {
 public:
  ComponentRef<Flowchart> fc;  // optional: runs `foundBlock` just before the scene changes
  std::string foundBlock;
  ComponentRef<Text> message;  // optional: answers a code of another place
  std::string wrongMessage;

  bool found() const { return found_; }

  void dump(DumpWriter& w) const override;  // what it listens to
  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  bool found_ = false;  // the mission scene is on its way; later codes are ignored
};

}  // namespace horror
