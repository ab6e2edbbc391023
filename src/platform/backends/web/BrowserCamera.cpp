#include "platform/backends/web/BrowserCamera.h"

#include <emscripten.h>

#include "platform/backends/web/BrowserQrReader.h"
#include "platform/backends/web/BrowserTagTracker.h"

namespace horror {

namespace {

// clang-format off
EM_JS(void, jsCameraStart, (), {
  if (Module.horrorCamera) return;
  const cam = Module.horrorCamera = {video: document.createElement("video"), canvas: null, stream: null,
                                     lastTime: -1, torch: false};
  cam.video.muted = true;
  cam.video.playsInline = true;
  cam.video.setAttribute("playsinline", "");
  // What the player can do differs: a refused permission is mended in the browser's
  // settings, a phone or page without a camera is not.
  const fail = (why, notice) => {
    console.error("camera: " + why);
    if (Module.horrorCameraNotice !== notice) {
      Module.horrorCameraNotice = notice;
      if (Module.horrorNotice) Module.horrorNotice(notice);
    }
  };
  const noCamera = "이 기기에서 카메라를 찾을 수 없습니다.";
  const refused = "카메라 권한이 거부되었습니다. 브라우저 설정에서 이 사이트의 카메라를 허용한 뒤 다시 눌러 주세요.";
  if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
    fail("this browser gives no camera (an https page is needed)", "이 페이지에서는 카메라를 쓸 수 없습니다. https 주소로 열어 주세요.");
    return;
  }
  navigator.mediaDevices.getUserMedia({audio: false,
                                       video: {facingMode: {ideal: "environment"}, width: {ideal: 1280}, height: {ideal: 720}}})
    .then((stream) => {
      if (Module.horrorCamera !== cam) { stream.getTracks().forEach((t) => t.stop()); return; }
      cam.stream = stream;
      cam.video.srcObject = stream;
      cam.video.play().catch(() => {});
      if (cam.torch) Module.horrorApplyTorch(cam);
    })
    .catch((e) => {
      if (Module.horrorCamera === cam) Module.horrorCamera = null;  // the next scene that wants it asks again
      if (e.name === "NotAllowedError" || e.name === "SecurityError") fail("permission refused", refused);
      else if (e.name === "NotFoundError" || e.name === "OverconstrainedError") fail("no camera (" + e.name + ")", noCamera);
      else fail(e.name + ": " + e.message, "카메라를 켜지 못했습니다 (" + e.name + "). 다른 앱이 카메라를 쓰고 있지 않은지 확인해 주세요.");
    });
  Module.horrorApplyTorch = (c) => {
    const track = c.stream && c.stream.getVideoTracks()[0];
    if (!track) return;
    const caps = track.getCapabilities ? track.getCapabilities() : {};
    if (!caps.torch) {
      if (c.torch) console.warn("camera: this camera has no torch");
      return;
    }
    track.applyConstraints({advanced: [{torch: c.torch}]}).catch((e) => console.warn("camera: torch: " + e.message));
  };
});

EM_JS(void, jsCameraStop, (), {
  const cam = Module.horrorCamera;
  if (!cam) return;
  Module.horrorCamera = null;
  if (cam.stream) cam.stream.getTracks().forEach((t) => t.stop());
  cam.video.srcObject = null;
});

EM_JS(void, jsCameraTorch, (int on), {
  const cam = Module.horrorCamera;
  if (!cam) return;
  cam.torch = !!on;
  Module.horrorApplyTorch(cam);
});

// The frame's size as (width << 16 | height) when the video shows a new frame, else 0;
// grey pixels are then written at buf (room for cap bytes).
EM_JS(int, jsCameraFrameSize, (), {
  const cam = Module.horrorCamera;
  if (!cam || !cam.stream || cam.video.readyState < 2 || !cam.video.videoWidth) return 0;
  if (cam.video.currentTime === cam.lastTime) return 0;
  const scale = Math.min(1, 640 / cam.video.videoWidth);
  return (Math.round(cam.video.videoWidth * scale) << 16) | Math.round(cam.video.videoHeight * scale);
});

EM_JS(void, jsCameraRead, (unsigned char* buf, int w, int h), {
  const cam = Module.horrorCamera;
  cam.lastTime = cam.video.currentTime;
  if (!cam.canvas) cam.canvas = document.createElement("canvas");
  cam.canvas.width = w;
  cam.canvas.height = h;
  const g = cam.canvas.getContext("2d", {willReadFrequently: true});
  g.drawImage(cam.video, 0, 0, w, h);
  const rgba = g.getImageData(0, 0, w, h).data;
  // The memory may have grown (and, shared, been replaced) since the views were made.
  const out = new Uint8Array(wasmMemory.buffer, buf, w * h);
  for (let i = 0, j = 0; i < out.length; ++i, j += 4)
    out[i] = (rgba[j] * 77 + rgba[j + 1] * 150 + rgba[j + 2] * 29) >> 8;
});
// clang-format on

}  // namespace

BrowserCamera::~BrowserCamera() {
  if (users_) jsCameraStop();
}

void BrowserCamera::want(User user, bool on) {
  const unsigned before = users_;
  if (on)
    users_ |= static_cast<unsigned>(user);
  else
    users_ &= ~static_cast<unsigned>(user);
  if (!before && users_) jsCameraStart();
  if (before && !users_) jsCameraStop();
}

bool BrowserCamera::grab(GreyFrame& frame) {
  if (!users_) return false;
  const int size = jsCameraFrameSize();
  if (!size) return false;
  frame.width = size >> 16;
  frame.height = size & 0xffff;
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
  jsCameraRead(frame.pixels.data(), frame.width, frame.height);
  return true;
}

void BrowserCamera::setTorch(bool on) {
  want(User::Torch, on);
  jsCameraTorch(on ? 1 : 0);
}

void installBrowserCamera(Engine& engine) {
  auto camera = std::make_shared<BrowserCamera>();
  auto reader = std::make_shared<BrowserQrReader>(camera, engine.log());
  engine.provide<QrReader>(reader);
  engine.addSystem(reader);
  engine.provide<ArTracker>(std::make_shared<BrowserTagTracker>(camera));
}

}  // namespace horror
