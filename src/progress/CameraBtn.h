// The briefing's camera buttons: AR opens "00.AR" for targetAR, QR opens "00.QR".
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace horror {

class CameraBtn : public Component {
 public:
  static CameraBtn* instance;  // declared for scenes; nothing sets or reads it
  std::string targetAR, targetQR, targetScene;  // filled by the briefing

  void ARbtn();
  void QRbtn();
};

}  // namespace horror
