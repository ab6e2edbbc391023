#include "platform/backends/web/BrowserCamera.h"

#include <emscripten.h>

#include <opencv2/imgproc.hpp>

#include "platform/components/ArTargetSystem.h"
#include "platform/backends/web/BrowserQrReader.h"
#include "platform/backends/web/BrowserTagTracker.h"

namespace horror {

namespace {

// clang-format off
EM_JS(void, jsCameraStart, (), {
  if (Module.horrorCamera) return;
  const cam = Module.horrorCamera = {video: document.createElement("video"), canvas: null, stream: null,
                                     frames: 0, readFrame: -1, shownFrame: -1, torch: false,
                                     grey: null, spare: null, copying: false, planes: true};
  cam.video.muted = true;
  cam.video.playsInline = true;
  cam.video.setAttribute("playsinline", "");
  // A new picture is one the video presented (requestVideoFrameCallback): a live
  // stream's currentTime moves on every animation frame, so reading and uploading on
  // each of its changes did that work at the page's rate, not the camera's.
  // Until the first callback (a browser that has none, or makes none for a video that
  // is not on the page) its time stands in.
  const byCallback = !!cam.video.requestVideoFrameCallback;
  cam.frameId = () => cam.frames > 0 ? cam.frames : cam.video.currentTime;
  // The grey pixels straight from the frame's luma plane (WebCodecs' VideoFrame.copyTo,
  // copied while the page draws) instead of a canvas draw, read-back and conversion
  // on the page's thread; the frame must be planar YUV and unrotated, else the canvas.
  const copyPlanes = () => {
    if (!cam.planes || cam.copying || typeof VideoFrame === "undefined") return;
    let vf;
    try { vf = new VideoFrame(cam.video); } catch (e) { return; }
    const id = cam.frames, rect = vf.visibleRect;
    if (!["I420", "I420A", "I422", "I444", "NV12"].includes(vf.format) || vf.rotation || vf.flip ||
        rect.width !== cam.video.videoWidth || rect.height !== cam.video.videoHeight) {
      vf.close();
      cam.planes = false;
      return;
    }
    const full = !vf.colorSpace || vf.colorSpace.fullRange !== false;
    const size = vf.allocationSize();
    const buf = cam.spare && cam.spare.length === size ? cam.spare : new Uint8Array(size);
    cam.copying = true;
    vf.copyTo(buf).then((layout) => {
      cam.spare = cam.grey ? cam.grey.data : null;
      cam.grey = {id: id, data: buf, offset: layout[0].offset, stride: layout[0].stride, w: rect.width, h: rect.height, full: full};
    }, () => { cam.planes = false; }).finally(() => { vf.close(); cam.copying = false; });
  };
  if (byCallback) {
    const onFrame = () => {
      if (Module.horrorCamera !== cam) return;
      ++cam.frames;
      if (cam.wantGrey) copyPlanes();
      cam.video.requestVideoFrameCallback(onFrame);
    };
    cam.video.requestVideoFrameCallback(onFrame);
  } else {
    cam.planes = false;
  }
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

// Clearing Module.horrorCamera also settles a permission answer that comes after the stop: the
// start's callback finds that its cam is no longer the current one and stops the new tracks.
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

// The size of a grey frame not read yet, as (width << 16 | height), else 0; the top
// bit says its values are the camera's limited range (16-235). A plane copied from
// the frame comes at the camera's size; a canvas read is at most 640 px wide.
EM_JS(int, jsCameraFrameSize, (), {
  const cam = Module.horrorCamera;
  if (!cam || !cam.stream || cam.video.readyState < 2 || !cam.video.videoWidth) return 0;
  cam.wantGrey = true;
  if (cam.planes && cam.frames > 0) {
    const g = cam.grey;
    if (!g || g.id === cam.readFrame) return 0;
    return (g.w << 16) | g.h | (g.full ? 0 : 0x80000000);
  }
  if (cam.frameId() === cam.readFrame) return 0;
  const scale = Math.min(1, 640 / cam.video.videoWidth);
  return (Math.round(cam.video.videoWidth * scale) << 16) | Math.round(cam.video.videoHeight * scale);
});

EM_JS(void, jsCameraRead, (unsigned char* buf, int w, int h), {
  const cam = Module.horrorCamera;
  // The memory may have grown (and, shared, been replaced) since the views were made.
  const out = new Uint8Array(wasmMemory.buffer, buf, w * h);
  const g = cam.grey;
  if (cam.planes && cam.frames > 0 && g) {
    cam.readFrame = g.id;
    if (g.stride === w) out.set(g.data.subarray(g.offset, g.offset + w * h));
    else for (let y = 0; y < h; ++y) out.set(g.data.subarray(g.offset + y * g.stride, g.offset + y * g.stride + w), y * w);
    return;
  }
  cam.readFrame = cam.frameId();
  if (!cam.canvas) cam.canvas = document.createElement("canvas");
  cam.canvas.width = w;
  cam.canvas.height = h;
  const c = cam.canvas.getContext("2d", {willReadFrequently: true});
  c.drawImage(cam.video, 0, 0, w, h);
  const rgba = c.getImageData(0, 0, w, h).data;
  for (let i = 0, j = 0; i < out.length; ++i, j += 4)
    out[i] = (rgba[j] * 77 + rgba[j + 1] * 150 + rgba[j + 2] * 29) >> 8;
});
// The frame's size as for jsCameraFrameSize when the video shows a frame not yet put
// on screen, else 0.
EM_JS(int, jsCameraNewPicture, (), {
  const cam = Module.horrorCamera;
  if (!cam || !cam.stream || cam.video.readyState < 2 || !cam.video.videoWidth) return 0;
  const id = cam.frameId();
  if (id === cam.shownFrame) return 0;
  cam.shownFrame = id;
  const scale = Math.min(1, 640 / cam.video.videoWidth);
  return (Math.round(cam.video.videoWidth * scale) << 16) | Math.round(cam.video.videoHeight * scale);
});

// The video's current picture into the GL texture `texture` (an id of emscripten's GL
// layer), at the video's own size: the browser copies it on the GPU side.
EM_JS(void, jsCameraUpload, (unsigned texture), {
  const cam = Module.horrorCamera;
  if (!cam || cam.video.readyState < 2 || !GL.textures[texture]) return;
  GLctx.bindTexture(GLctx.TEXTURE_2D, GL.textures[texture]);
  GLctx.pixelStorei(GLctx.UNPACK_ALIGNMENT, 1);
  GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, GLctx.RGBA, GLctx.UNSIGNED_BYTE, cam.video);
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
  if (before && !users_) {
    jsCameraStop();
    // No stream, no picture: the scene's own backdrop shows again.
    if (picture_) picture_->clear();
  }
}

void BrowserCamera::show(double now) {
  if (!users_ || !picture_) return;
  if (const int size = jsCameraNewPicture())
    picture_->setExternal(size >> 16, size & 0xffff, now, [](unsigned t) { jsCameraUpload(t); });
}

const GreyFrame* BrowserCamera::newest(long& seen) {
  if (users_) {
    if (const int size = jsCameraFrameSize()) {
      const int w = (size >> 16) & 0x7fff, h = size & 0xffff;
      const bool limited = size < 0;
      read_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
      jsCameraRead(read_.data(), w, h);
      // At most 640 px wide, the size the native camera system decodes at, in full range.
      cv::Mat in(h, w, CV_8UC1, read_.data());
      cv::Mat out = in;
      if (w > 640) cv::resize(in, out, cv::Size(640, std::max(1, cvRound(h * 640.0 / w))), 0, 0, cv::INTER_AREA);
      if (limited) out.convertTo(out, CV_8U, 255.0 / 219.0, -16.0 * 255.0 / 219.0);
      frame_.width = out.cols;
      frame_.height = out.rows;
      frame_.pixels.assign(out.data, out.data + out.total());
      ++serial_;
    }
  }
  if (serial_ == 0 || seen == serial_) return nullptr;
  seen = serial_;
  return &frame_;
}

void BrowserCamera::setTorch(bool on) {
  // Joining comes first so that the camera object exists when the torch is switched on. When
  // switching off, the second call matters only if the scanner keeps the stream open; otherwise it
  // finds no camera and returns.
  want(User::Torch, on);
  jsCameraTorch(on ? 1 : 0);
}

void installBrowserCamera(Engine& engine) {
  auto picture = std::make_shared<CameraPicture>();
  engine.provide<CameraPicture>(picture);
  auto camera = std::make_shared<BrowserCamera>(picture);
  // The tracker first: it reads the frame that the reader then sees in the same phase.
  auto tracker = std::make_shared<BrowserTagTracker>(camera, engine);
  engine.provide<ArTracker>(tracker);
  engine.addSystem(tracker);
  // Its found and lost reach the scene's image targets through this (natively the
  // simulated tracker's install adds it, which the page does not have).
  engine.addSystem(std::make_shared<ArTargetSystem>());
  auto reader = std::make_shared<BrowserQrReader>(camera, engine.log());
  engine.provide<QrReader>(reader);
  engine.addSystem(reader);
}

}  // namespace horror
