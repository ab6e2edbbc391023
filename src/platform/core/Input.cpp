#include "platform/core/Input.h"

namespace horror {

void Input::queueTouch(Touch t) {
  for (auto& p : pendingTouches_)
    if (p.id == t.id) {
      p = t;
      return;
    }
  pendingTouches_.push_back(t);
}

std::string Input::keyName(std::string_view name) {
  std::string out(name);
  for (auto& c : out) c = c == ' ' ? '_' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

void Input::latch() {
  touches_.swap(pendingTouches_);
  pendingTouches_.clear();
  // A finger that did not end stays on the screen, stationary, until it moves or lifts.
  for (auto& t : touches_)
    if (t.phase != TouchPhase::Ended) {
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
