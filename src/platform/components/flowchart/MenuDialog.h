// The choices of a story flowchart's menu command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace horror {

class MenuDialog : public Component {
 public:
  std::uint64_t show(std::vector<std::string> choices);
  // Picks choice `index` (0-based); false when no menu is shown or out of range.
  bool choose(int index);
  bool showing() const { return shown_ > answered_; }
  // The choice made for a ticket, or -1 while none has been made.
  int chosen(std::uint64_t ticket) const { return answered_ >= ticket ? choice_ : -1; }
  const std::vector<std::string>& choices() const { return choices_; }
  void hide() { answered_ = shown_, choice_ = -1; }

  static MenuDialog& find(Engine& engine);
  static MenuDialog* findLive(Engine& engine);

  void Choose(int index) { choose(index); }
  bool blocksTap() const override { return showing(); }
  void dump(DumpWriter& w) const override;

 private:
  std::vector<std::string> choices_;
  std::uint64_t shown_ = 0, answered_ = 0;
  int choice_ = -1;
};

}  // namespace horror
