// The navigation screen's small online/offline mark: whether the course database
// answered the last request, and how many progress reports wait for it. A game on a
// local database shows nothing (there is no network to lose).
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Text;

class ConnectionIndicator : public Component {
 public:
  ComponentRef<Text> label;

  static constexpr const char* kOnline = "● 온라인";
  static constexpr const char* kOffline = "● 오프라인";
  // The label's text: "● 온라인", or "● 오프라인" with " · 대기 N" while N writes wait for the
  // network (a write in flight while online is not worth a flicker).
  static std::string labelText(bool online, std::size_t queued);

  void onUpdate() override;
};

}  // namespace horror
