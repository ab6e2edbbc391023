// A video on an object (the title's logo animation). The backend shows it; the
// player itself keeps time, so that `length` seconds after Play() (when set) the
// clip ends: the finish listeners and bindings run, and a looping clip starts over.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Binding.h"
#include "platform/core/Component.h"

namespace horror {

class VideoPlayer : public Component {
 public:
  Asset clip;
  bool playOnAwake = false;
  bool loop = false;
  float length = 0;  // seconds; 0: the clip never ends by itself
  Bindings onFinished;

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  void addFinishListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }

  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;
  void dump(DumpWriter& w) const override;

 private:
  bool playing_ = false;
  bool awoke_ = false;
  double startedAt_ = 0;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace horror
