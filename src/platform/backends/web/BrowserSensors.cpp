#include "platform/backends/web/BrowserSensors.h"

#include <emscripten.h>

#include <cmath>
#include <numbers>

namespace horror {

namespace {

struct Readings {
  bool permissionRefused = false;
  bool motionSeen = false;
  double wantedAt = -1;  // page time (ms) a component last wanted motion or orientation
  bool buttonShown = false;
  LocationStatus status = LocationStatus::Stopped;
  LocationFix fix;
  bool orientationSeen = false;
  Quat attitude;
  Vec3 acceleration{0, 0, -1};
};

Readings& readings() {
  static Readings r;
  return r;
}

// clang-format off
EM_JS(void, jsListenMotion, (), {
  if (Module.horrorMotion) return;
  const m = Module.horrorMotion = {listening: false, asking: false};
  const listen = () => {
    if (m.listening) return;
    m.listening = true;
    window.addEventListener("deviceorientation", (e) => {
      if (e.alpha === null && e.beta === null && e.gamma === null) return;
      Module._horror_orientation(e.alpha || 0, e.beta || 0, e.gamma || 0);
    });
    window.addEventListener("devicemotion", (e) => {
      const a = e.accelerationIncludingGravity;
      if (a && a.x !== null) Module._horror_motion(a.x || 0, a.y || 0, a.z || 0);
    });
  };
  // Some browsers (Safari on iPhones) give the readings only after a permission asked
  // on a tap: the page's sensor button asks (shown while a scene wants a sensor that has
  // given nothing), and asks again after a refusal. Others give them at once.
  const gated = typeof DeviceOrientationEvent !== "undefined" && typeof DeviceOrientationEvent.requestPermission === "function";
  if (!gated) listen();
  // Granted before in this visit (a reload inside a mission): the answer comes without a
  // tap; otherwise the browser wants one, and the button asks.
  else DeviceOrientationEvent.requestPermission().then((state) => { if (state === "granted") listen(); }).catch(() => {});
  Module.horrorAskMotion = () => {
    if (!gated) {
      if (Module.horrorNotice) Module.horrorNotice("동작 센서 값이 오지 않습니다. 브라우저의 사이트 설정에서 동작 센서를 허용해 주세요.");
      return;
    }
    if (m.asking) return;
    m.asking = true;
    const motionGated = typeof DeviceMotionEvent !== "undefined" && typeof DeviceMotionEvent.requestPermission === "function";
    DeviceOrientationEvent.requestPermission()
      .then((state) => state === "granted" && motionGated ? DeviceMotionEvent.requestPermission() : state)
      .then((state) => {
        m.asking = false;
        if (state === "granted") { listen(); return; }
        if (Module.horrorNotice) Module.horrorNotice("동작 및 방향 접근이 거부되었습니다. 설정 → Safari → 동작 및 방향 접근을 켠 뒤 버튼을 다시 눌러 주세요.");
      })
      .catch((e) => { m.asking = false; console.warn("motion permission: " + e); });
  };
});

EM_JS(void, jsShowSensorButton, (int on), {
  if (Module.horrorSensorButton) Module.horrorSensorButton(!!on);
});

// The state is reported at once and again on each change, so a permission granted later clears the
// refusal. "prompt" counts as not refused, since the player has not answered yet.
EM_JS(void, jsAskLocationPermission, (), {
  if (!navigator.permissions || !navigator.permissions.query) return;
  navigator.permissions.query({name: "geolocation"}).then((p) => {
    const tell = () => Module._horror_location_permission(p.state === "denied" ? 1 : 0);
    tell();
    p.onchange = tell;
  }).catch(() => {});
});

// Returns the watch's id, or -1 where there is no geolocation. The page's timestamp is in
// milliseconds and is passed on in seconds; a missing altitude becomes 0.
EM_JS(int, jsWatchPosition, (), {
  if (!navigator.geolocation) return -1;
  return navigator.geolocation.watchPosition(
      (p) => Module._horror_location_fix(p.coords.latitude, p.coords.longitude, p.coords.altitude || 0,
                                         p.coords.accuracy || 0, p.timestamp / 1000),
      (e) => Module._horror_location_error(e.code),
      {enableHighAccuracy: true, maximumAge: 0});
});

EM_JS(void, jsClearWatch, (int id), {
  if (navigator.geolocation && id >= 0) navigator.geolocation.clearWatch(id);
});
// clang-format on

void wanted() { readings().wantedAt = emscripten_get_now(); }

class BrowserLocation : public LocationService {
 public:
  bool isEnabledByUser() const override { return !readings().permissionRefused; }
  LocationStatus status() const override { return readings().status; }
  void start(float, float) override {
    // An id of 0 or more means a watch is open; a second one would overwrite the id needed to
    // clear the first.
    if (watch_ >= 0) return;
    watch_ = jsWatchPosition();
    readings().status = watch_ >= 0 ? LocationStatus::Initializing : LocationStatus::Failed;
  }
  void stop() override {
    // Calling this without a start is harmless, as jsClearWatch() ignores -1. The last fix stays
    // readable afterwards.
    jsClearWatch(watch_);
    watch_ = -1;
    readings().status = LocationStatus::Stopped;
  }
  LocationFix lastData() const override { return readings().fix; }
  ~BrowserLocation() override { jsClearWatch(watch_); }

 private:
  int watch_ = -1;
};

class BrowserGyroscope : public Gyroscope {
 public:
  bool supported() const override {
    wanted();
    return readings().orientationSeen;
  }
  bool enabled() const override { return enabled_; }
  void setEnabled(bool on) override { enabled_ = on; }
  Quat attitude() const override {
    wanted();
    return readings().attitude;
  }

 private:
  bool enabled_ = false;
};

class BrowserAccelerometer : public Accelerometer {
 public:
  Vec3 acceleration() const override {
    wanted();
    return readings().acceleration;
  }
};

}  // namespace

void updateSensorButton() {
  auto& r = readings();
  // A component read a sensor in the last second and the browser has given no reading.
  const bool show = r.wantedAt >= 0 && emscripten_get_now() - r.wantedAt < 1000 && !r.motionSeen && !r.orientationSeen;
  if (show == r.buttonShown) return;
  r.buttonShown = show;
  jsShowSensorButton(show ? 1 : 0);
}

void installBrowserSensors(Engine& engine) {
  // Shared by all engines of the page, so a second install does not ask for the location
  // permission again.
  static bool asked = false;
  if (!asked) {
    asked = true;
    jsAskLocationPermission();
    jsListenMotion();
  }
  engine.setLocation(std::make_shared<BrowserLocation>());
  engine.setGyroscope(std::make_shared<BrowserGyroscope>());
  engine.setAccelerometer(std::make_shared<BrowserAccelerometer>());
}

}  // namespace horror

// Called by the browser (the EM_JS listeners above).
extern "C" {
EMSCRIPTEN_KEEPALIVE void horror_location_permission(int refused) { horror::readings().permissionRefused = refused != 0; }

EMSCRIPTEN_KEEPALIVE void horror_location_fix(double lat, double lon, double alt, double accuracy, double seconds) {
  auto& r = horror::readings();
  r.fix = {static_cast<float>(lat), static_cast<float>(lon), static_cast<float>(alt), static_cast<float>(accuracy),
           seconds};
  // Failed counts too, because the watch goes on after an error and a later fix recovers it. A fix
  // that comes in after stop() is stored but leaves the status Stopped.
  if (r.status == horror::LocationStatus::Initializing || r.status == horror::LocationStatus::Failed)
    r.status = horror::LocationStatus::Running;
}

EMSCRIPTEN_KEEPALIVE void horror_location_error(int code) {
  auto& r = horror::readings();
  if (code == 1) r.permissionRefused = true;  // PERMISSION_DENIED
  // A time-out or a lost signal after a fix keeps the last fix and the running state, as a
  // phone's location service does; before any fix it is a failure.
  if (r.status != horror::LocationStatus::Running || code == 1) r.status = horror::LocationStatus::Failed;
}

// Angles come in degrees: alpha 90 with the others 0 is a turn of 1.5708 radians about z. The
// order of the factors matters, as rotations do not commute; swapping them gives another attitude
// as soon as two angles are non-zero.
EMSCRIPTEN_KEEPALIVE void horror_orientation(double alpha, double beta, double gamma) {
  constexpr double k = std::numbers::pi / 180;
  using horror::Quat;
  auto& r = horror::readings();
  r.orientationSeen = true;
  r.attitude = Quat::fromAxisAngle({0, 0, 1}, static_cast<float>(alpha * k)) *
               Quat::fromAxisAngle({1, 0, 0}, static_cast<float>(beta * k)) *
               Quat::fromAxisAngle({0, 1, 0}, static_cast<float>(gamma * k));
}

EMSCRIPTEN_KEEPALIVE void horror_motion(double x, double y, double z) {
  constexpr double g = 9.80665;
  horror::readings().motionSeen = true;
  horror::readings().acceleration = {static_cast<float>(-x / g), static_cast<float>(-y / g), static_cast<float>(-z / g)};
}
}
