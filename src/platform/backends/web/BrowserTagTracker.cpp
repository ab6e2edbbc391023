/*
 * Remembers which targets are armed and whether the torch is on, without looking at any frame; the
 * torch itself is passed to the shared camera.
 */
#include "platform/backends/web/BrowserTagTracker.h"

#include <emscripten.h>

namespace horror {

namespace {
// clang-format off
EM_JS(void, jsTellQrInstead, (), {
  if (Module.horrorQrInsteadShown) return;
  Module.horrorQrInsteadShown = true;
  console.log("camera: no tag tracker in the web build; the tags' QR codes open the missions");
  if (Module.horrorNotice) Module.horrorNotice("이 브라우저 버전은 AR 표식을 인식하지 않습니다. 돌아가서 QR 버튼을 누르고 표식의 QR 코드를 비추세요.", 10);
});
// clang-format on
}  // namespace

BrowserTagTracker::~BrowserTagTracker() {
  // The camera is shared and may outlive this tracker, so a torch it lit must be given back here.
  if (torch_) camera_->setTorch(false);
}

void BrowserTagTracker::arm(const std::string& target, bool on) {
  if (on) {
    armed_.insert(target);
    jsTellQrInstead();
  } else {
    armed_.erase(target);
  }
}

void BrowserTagTracker::setTorch(bool on) {
  torch_ = on;
  camera_->setTorch(on);
}

}  // namespace horror
