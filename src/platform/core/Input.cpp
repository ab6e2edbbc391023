#include "platform/core/Input.h"

#include <algorithm>

namespace horror {

void Input::queueTouch(Touch t) {
  // The finger's event still waiting for the next frame: a stillness (a held finger)
  // gives way to anything, a move to a later move; a finger's going down or lifting
  // keeps a frame of its own, and what follows it comes a frame later.
  for (auto it = pendingTouches_.rbegin(); it != pendingTouches_.rend(); ++it)
    if (it->id == t.id) {
      if (it->phase == TouchPhase::Stationary || (it->phase == TouchPhase::Moved && t.phase == TouchPhase::Moved)) {
        *it = t;
        return;
      }
      break;
    }
  pendingTouches_.push_back(t);
}

std::string Input::keyName(std::string_view name) {
  std::string out(name);
  for (auto& c : out) c = c == ' ' ? '_' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

bool Input::fingerDown(int id) const {
  // The finger's latest event decides: the waiting ones come after this frame's.
  for (auto it = pendingTouches_.rbegin(); it != pendingTouches_.rend(); ++it)
    if (it->id == id) return it->phase != TouchPhase::Ended;
  for (auto& t : touches_)
    if (t.id == id) return t.phase != TouchPhase::Ended;
  return false;
}

int Input::anyFingerDown() const {
  int best = -1;
  auto consider = [&](const Touch& t) {
    if ((best < 0 || t.id < best) && fingerDown(t.id)) best = t.id;
  };
  for (auto& t : touches_) consider(t);
  for (auto& t : pendingTouches_) consider(t);
  return best;
}

void Input::latch() {
  // One event per finger this frame, the first queued; later ones wait for the next frames.
  touches_.clear();
  std::vector<Touch> later;
  for (auto& t : pendingTouches_) {
    bool seen = std::any_of(touches_.begin(), touches_.end(), [&](const Touch& o) { return o.id == t.id; });
    (seen ? later : touches_).push_back(t);
  }
  pendingTouches_ = std::move(later);
  // A finger that did not end stays on the screen, stationary, until it moves or lifts.
  for (auto& t : touches_)
    if (t.phase != TouchPhase::Ended &&
        std::none_of(pendingTouches_.begin(), pendingTouches_.end(), [&](const Touch& o) { return o.id == t.id; })) {
      Touch held = t;
      held.phase = TouchPhase::Stationary;
      pendingTouches_.push_back(held);
    }
  keys_.swap(pendingKeys_);
  pendingKeys_.clear();
  taps_.swap(pendingTaps_);
  pendingTaps_.clear();
}

}  // namespace horror
