/*
 * Deals the items onto the wheel's slots, turns the wheel at a falling speed and reads the outcome
 * from where the slots come to rest. RouletteButton only runs a flowchart block; the turning
 * begins when RouletteSpiner starts Spin, which calls decide and then runs the block Result_01. No
 * winner is drawn in advance: decide measures scene positions, so it has to run after the wheel
 * has stopped. It also needs the deal made at start, one entry in resultIndexList_ per item.
 */
#include "rewards/Roulette.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Image.h"
#include "platform/components/ui/Text.h"

namespace horror {

namespace {

// Needs a unit quaternion; any other length scales the result by its square. For a quarter turn
// about z, u is (0, 0, 0.707) and s is 0.707, so (1, 0, 0) keeps only the cross term and becomes
// (0, 1, 0).
Vec3 rotate(Quat q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  const float s = q.w;
  auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  auto cross = [](Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
  return u * (2 * dot(u, v)) + v * (s * s - dot(u, u)) + cross(u, v) * (2 * s);
}

// Keeps rounding in a spin's repeated products from adding up and distorting the slot positions. A
// zero quaternion gives the default one instead of a division by zero.
Quat normalized(Quat q) {
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return n > 0 ? Quat{q.x / n, q.y / n, q.z / n, q.w / n} : Quat{};
}

// Position in the scene: each parent's scale, rotation and position applied in turn.
Vec2 planePosition(const GameObject& o) {
  Vec3 p = o.transform.position;
  for (const GameObject* parent = o.parent(); parent; parent = parent->parent()) {
    const Transform& t = parent->transform;
    p = t.position + rotate(t.rotation, Vec3{p.x * t.scale.x, p.y * t.scale.y, p.z * t.scale.z});
  }
  return {p.x, p.y};
}

constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

}  // namespace

float Roulette::slowedSpeed(float speed, double frameSeconds) {
  // The cap at 1 keeps a long frame from reversing the wheel: 300 falls to 240 after 0.1 s, and to
  // 0 after 0.5 s or more.
  return speed - speed * static_cast<float>(std::min(2.0 * frameSeconds, 1.0));
}

int Roulette::nearestSlot(const std::vector<Vec2>& slots, Vec2 pointer) {
  int best = -1;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const float d = (slots[i] - pointer).length();
    if (d < kMaxSlotDistance && d < bestDistance) {  // strict: the lower index keeps a tie
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

bool Roulette::listsUsable(std::string& problem) const {
  // Clamped before the cast, since a negative count would become a huge unsigned size.
  const auto n = static_cast<std::size_t>(std::max(itemCnt, 0));
  if (itemCnt < 0)
    problem = "itemCnt is negative";
  else if (skillSprite.size() < n)
    problem = "fewer pictures than items";
  else if (displayItemSlot.size() < n + 1)
    problem = "displayItemSlot needs the slots and the result display";
  else
    return true;
  return false;
}

void Roulette::onStart() {
  std::string problem;
  if (!listsUsable(problem)) {
    engine().log().write("Roulette: " + problem + "; nothing dealt");
    return;
  }
  startList_.clear();
  for (int i = 0; i < itemCnt; ++i) startList_.push_back(i);
  resultIndexList_.clear();
  // Each draw removes its item from those left, so none is dealt twice: from 0, 1, 2 a draw of 1
  // deals item 1 and leaves 0, 2.
  for (int j = 0; j < itemCnt; ++j) {
    const int r = engine().random().range(0, static_cast<int>(startList_.size()));
    const int item = startList_[static_cast<std::size_t>(r)];
    resultIndexList_.push_back(item);
    if (Image* slot = displayItemSlot[static_cast<std::size_t>(j)].get()) {
      slot->sprite = skillSprite[static_cast<std::size_t>(item)];
      slot->setTexture(nullptr);
    }
    startList_.erase(startList_.begin() + r);
  }
}

void Roulette::RouletteButton() {
  if (fc)
    fc->executeBlock("Spin");
  else
    engine().log().write("Roulette: no flowchart for the block Spin");
}

void Roulette::RouletteSpiner() { startRoutine(Spin()); }

Routine Roulette::Spin() {
  co_await Wait::seconds(2);
  // Degrees per frame. Deliberately not scaled by the frame time: how far the
  // wheel travels depends on the frame rate as well as on the draw.
  float speed = engine().random().range(1.0f, 5.0f) * 100.0f;
  co_await Wait::nextFrame();
  // From a start of 300 the wheel travels about 8700 degrees at a steady 60 frames per second, but
  // about 4200 at 30.
  while (speed > kStopSpeed) {
    speed = slowedSpeed(speed, engine().clock().deltaTime());
    if (GameObject* board = rouletteBoard.get()) {
      Transform& t = board->transform;
      t.rotation = normalized(t.rotation * Quat::fromAxisAngle({0, 0, 1}, speed * kDegrees));
    }
    turned_ += speed;
    co_await Wait::nextFrame();
  }
  co_await Wait::seconds(1);
  if (!decide()) co_return;
  co_await Wait::seconds(2);
  if (fc) fc->executeBlock("Result_01");
}

bool Roulette::decide() {
  GameObject* pointer = arrow.get();
  std::string problem;
  std::vector<Vec2> positions;
  // When any of these checks fails, positions stays empty and nearestSlot answers -1, so a wheel
  // that was never dealt ends in the same error path as a pointer with no slot in reach.
  if (pointer && listsUsable(problem) && resultIndexList_.size() == static_cast<std::size_t>(itemCnt)) {
    for (int j = 0; j < itemCnt; ++j) {
      Image* slot = displayItemSlot[static_cast<std::size_t>(j)].get();
      // A slot that is gone can never be under the pointer.
      positions.push_back(slot ? planePosition(slot->gameObject()) : Vec2{std::numeric_limits<float>::infinity(), 0});
    }
  }
  const int winner = pointer ? nearestSlot(positions, planePosition(*pointer)) : -1;
  if (winner < 0) {
    engine().log().write("에러");
    return false;
  }
  Image* display = displayItemSlot[static_cast<std::size_t>(itemCnt)].get();
  // The winner's slot exists here, because a missing one was placed at infinity and cannot win.
  const Asset shown = displayItemSlot[static_cast<std::size_t>(winner)]->sprite;
  if (display) {
    display->sprite = shown;
    display->setTexture(nullptr);
    // Shown now, not when the flowchart's result block runs two seconds later.
    display->gameObject().setActive(true);
  }
  engine().log().write("I: " + std::to_string(resultIndexList_[static_cast<std::size_t>(winner)]));
  const std::size_t items = std::min({skillSprite.size(), ResultText.size(), lifes.size()});
  // The item is found by its picture, not by resultIndexList_. Without a match the text and
  // targetLife keep their former values.
  for (std::size_t i = 0; i < items; ++i) {
    if (shown == skillSprite[i]) {
      if (rouletteResult) rouletteResult->text = ResultText[i];
      targetLife = lifes[i];
    }
  }
  return true;
}

HORROR_COMPONENT(Roulette) {
  t.field("rouletteBoard", &Roulette::rouletteBoard)
      .field("arrow", &Roulette::arrow)
      .field("skillSprite", &Roulette::skillSprite)
      .field("displayItemSlot", &Roulette::displayItemSlot)
      .field("itemCnt", &Roulette::itemCnt)
      .field("fc", &Roulette::fc)
      .field("rouletteResult", &Roulette::rouletteResult)
      .field("ResultText", &Roulette::ResultText)
      .field("lifes", &Roulette::lifes)
      .field("targetLife", &Roulette::targetLife)
      .op("RouletteButton", &Roulette::RouletteButton)
      .op("RouletteSpiner", &Roulette::RouletteSpiner);
}

}  // namespace horror
