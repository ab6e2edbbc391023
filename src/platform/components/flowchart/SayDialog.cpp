/*
 * Holds one story line at a time and counts lines shown against lines advanced. A new line
 * replaces the text of the last, whether or not that was advanced.
 */
#include "platform/components/flowchart/SayDialog.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/ScreenDump.h"

namespace horror {

std::uint64_t SayDialog::show(std::string character, std::string text) {
  character_ = std::move(character);
  text_ = std::move(text);
  // The debug log follows the story as a reader does, line by line.
  engine().log().write("say: " + (character_.empty() ? text_ : character_ + ": " + text_));
  // The ticket is the count after this line, so the first one is 1.
  return ++shown_;
}

void SayDialog::advance() {
  // Catches up with the latest line and never passes it, so repeated taps cannot skip a line still
  // to come.
  if (shown_ > advanced_) advanced_ = shown_;
}

void SayDialog::hide() { advanced_ = shown_; }

SayDialog* SayDialog::findLive(Engine& engine) { return engine.findLive<SayDialog>(); }

SayDialog& SayDialog::find(Engine& engine) {
  if (auto* d = findLive(engine)) return *d;
  GameObject& o = engine.createObject("SayDialog");
  o.transform.rect = Rect{20, 900, 680, 320};
  return o.addComponent<SayDialog>();
}

void SayDialog::dump(DumpWriter& w) const {
  if (!showing()) return;
  w.add("Say", character_.empty() ? text_ : character_ + ": " + text_, "tap to continue");
}

HORROR_COMPONENT(SayDialog) { t.op("Advance", &SayDialog::advance); }

}  // namespace horror
