/*
 * Hangs the camera under a container made at start, then copies the phone's attitude into the
 * camera's own rotation every frame once a gyroscope is available. Until then onUpdate keeps
 * retrying takeUpGyro, and GyroEnd stops both the retrying and the turning. Separately, contacts
 * look up a text by the touched object's name and show it after RayStarted.
 */
#include "minigames/GyroCamera.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"
#include "platform/core/WorldTransform.h"

namespace horror {

namespace {
struct Line {
  const char* name;
  const char* text;
};
// Table order is the order solid contacts are checked in.
constexpr Line kLines[] = {
    {"Door", "문 밖으로 나가고 싶다면 책상 위의 상자에 들어 있는 열쇠를 찾아라"},
    {"Lock_obj", "열쇠를 찾고 자물쇠를 터치해라"},
    {"Left_hint", "CODE\n미로의 길을 따라가면 코드를 찾을 수 있다"},
    {"Right_hint", "NUMBER\n노트북을 참고하면 비밀번호를 찾을 수 있다"},
    {"Right_paper", "찢어진 종이에 숫자가 쓰여있다"},
};
// Kept out of the table because its text depends on isCodeFound and because it is the one object
// that also answers trigger contacts.
constexpr const char* kLaptop = "Laptop_white_off";
constexpr const char* kLaptopBefore =
    "비밀번호를 찾고 노트북을 터치하여 입력하라, 비밀번호는 방의 왼쪽과 오른쪽 벽에 있다";
constexpr const char* kLaptopAfter =
    "노트북을 터치하여 확대된 사진을 확인하라, 상자의 암호와 관련된 정보를 얻을 수 있을 것이다";
constexpr const char* kChest = "chest03";
constexpr const char* kChestLine =
    "상자를 터치하여 상자의 암호를 입력하라, 암호를 입력하면 상자가 열리고 열쇠를 얻을 수 있을 것이다";
}  // namespace

// Names must match exactly, including case. The result points to a string literal, so callers may
// keep it and must not free it.
const char* GyroCamera::guideLine(const std::string& name, bool triggerOnly) const {
  if (name == kLaptop) return isCodeFound ? kLaptopAfter : kLaptopBefore;
  if (triggerOnly) return nullptr;
  for (auto& l : kLines)
    if (name == l.name) return l.text;
  if (name == kChest) return kChestLine;
  return nullptr;
}

void GyroCamera::onStart() {
  Engine& e = engine();
  GameObject& cam = gameObject();
  // Read before the hierarchy changes: the container takes over this position, and the camera's
  // local offset becomes zero so that it stays where it was.
  Vec3 at = worldPosition(cam);
  GameObject& container = e.createObject("Camera Container", cam.parent());
  setWorldPosition(container, at);
  if (e.reparent(cam, &container)) cam.transform.position = {};
  cameraContainer = container.ref();
  gyroEnabled = false;
  // A phone whose browser gives the attitude only after a permission, or after a reload
  // before the first reading, has none yet: the camera takes it up when it comes.
  awaitingGyro_ = true;
  takeUpGyro();
}

void GyroCamera::takeUpGyro() {
  Engine& e = engine();
  GameObject* container = cameraContainer.get();
  if (!container || !e.gyroscope().supported()) return;
  awaitingGyro_ = false;
  e.gyroscope().setEnabled(true);
  // The fixed turn sits on the container because onUpdate overwrites the camera's own rotation. A
  // value loaded into the field rot is replaced here too.
  container->transform.rotation = Quat::fromEuler(90, 90, 0);
  rot = Quat{0, 0, 1, 0};
  gyroEnabled = true;
}

void GyroCamera::onUpdate() {
  if (awaitingGyro_) takeUpGyro();
  if (gyroEnabled) gameObject().transform.rotation = engine().gyroscope().attitude() * rot;
}

void GyroCamera::onContactStay(const Contact& c) {
  if (!isRayStated) return;
  GameObject* other = c.other.get();
  if (!other) return;
  if (!c.trigger) engine().log().write(other->name);
  // An object without a line leaves the previous text on screen.
  if (const char* line = guideLine(other->name, c.trigger); line && guideText) guideText->text = line;
}

void GyroCamera::dump(DumpWriter& w) const {
  if (gyroEnabled) w.listen("look: gyroscope");
}

HORROR_COMPONENT(GyroCamera) {
  t.field("gyroEnabled", &GyroCamera::gyroEnabled)
      .field("rot", &GyroCamera::rot)
      .field("guideText", &GyroCamera::guideText)
      .field("isRayStated", &GyroCamera::isRayStated)
      .field("isCodeFound", &GyroCamera::isCodeFound)
      .op("RayStarted", &GyroCamera::RayStarted)
      .op("CodeFound", &GyroCamera::CodeFound)
      .op("GyroEnd", &GyroCamera::GyroEnd);
}

}  // namespace horror
