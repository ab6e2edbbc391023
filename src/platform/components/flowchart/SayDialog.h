// The dialogue box of a story flowchart: shows one line at a time; a tap on it,
// the dialogue input's next-line operation or a script's `advance` moves on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace horror {

class SayDialog : public Component {
 public:
  // Shows a line; answers the line's ticket, which advance() redeems.
  std::uint64_t show(std::string character, std::string text);
  // Moves past the shown line (no effect when no line is shown).
  void advance();
  bool advancedPast(std::uint64_t ticket) const { return advanced_ >= ticket; }
  bool showing() const { return shown_ > advanced_; }
  const std::string& line() const { return text_; }
  const std::string& character() const { return character_; }
  void hide();

  // The first live dialogue box of the scene, or a new one made on demand.
  static SayDialog& find(Engine& engine);
  static SayDialog* findLive(Engine& engine);

  void onTap() override { advance(); }
  bool acceptsTap() const override { return true; }
  bool blocksTap() const override { return showing(); }
  void dump(DumpWriter& w) const override;

 private:
  std::string character_, text_;
  std::uint64_t shown_ = 0, advanced_ = 0;
};

}  // namespace horror
