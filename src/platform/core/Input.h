// Touches, keys and taps of the current frame. Front ends queue events at any
// time; the engine latches them at the start of each frame, so that every
// component sees the same input for the whole frame.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/services/Math.h"

namespace horror {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int id = 0;
  Vec2 position;  // pixels, origin bottom-left as on phones
  TouchPhase phase = TouchPhase::Began;
};

struct Tap {
  ObjectRef object;   // a tap on a named object, or
  Vec2 position;      // a tap at a canvas position (when object is empty)
  bool atPosition = false;
};

class Input {
 public:
  // Front-end side.
  // A later move of the same finger before the next frame replaces the earlier move;
  // a finger's going down or lifting is kept, and what follows it comes a frame later.
  void queueTouch(Touch t);
  // Key names have one spelling: the keyboard's name in lower case with "_" for a
  // space ("space", "return", "f12", "left_shift"); any other spelling is brought to it.
  static std::string keyName(std::string_view name);
  void queueKey(std::string_view name) { pendingKeys_.insert(keyName(name)); }
  void queueTap(ObjectRef object) { pendingTaps_.push_back(Tap{std::move(object), {}, false}); }
  void queueTapAt(Vec2 canvas) { pendingTaps_.push_back(Tap{{}, canvas, true}); }

  // Engine side: makes the queued events this frame's input.
  void latch();

  // Component side.
  const std::vector<Touch>& touches() const { return touches_; }
  // A finger that went down and has not lifted, counting what waits for the next frame.
  bool fingerDown(int id) const;
  // The lowest such finger's id, or -1.
  int anyFingerDown() const;
  int touchCount() const { return static_cast<int>(touches_.size()); }
  bool keyDown(std::string_view name) const { return keys_.count(keyName(name)) != 0; }
  const std::vector<Tap>& taps() const { return taps_; }

 private:
  std::vector<Touch> pendingTouches_, touches_;
  std::set<std::string> pendingKeys_, keys_;
  std::vector<Tap> pendingTaps_, taps_;
};

}  // namespace horror
