/*
 * Shows a menu under a rising ticket number and records the answer to it. The caller keeps the
 * ticket from show() and asks chosen() with it until a choice is there.
 */
#include "platform/components/flowchart/MenuDialog.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"

namespace horror {

std::uint64_t MenuDialog::show(std::vector<std::string> choices) {
  choices_ = std::move(choices);
  choice_ = -1;
  std::string line = "menu:";
  for (std::size_t i = 0; i < choices_.size(); ++i) line += " " + std::to_string(i + 1) + ") " + choices_[i];
  engine().log().write(line);
  return ++shown_;
}

bool MenuDialog::choose(int index) {
  if (!showing() || index < 0 || index >= static_cast<int>(choices_.size())) return false;
  choice_ = index;
  // Answers the latest ticket and those before it: after two show() calls, choose(0) sets this to
  // 2, and chosen(1) and chosen(2) both give 0.
  answered_ = shown_;
  return true;
}

MenuDialog* MenuDialog::findLive(Engine& engine) { return engine.findLive<MenuDialog>(); }

MenuDialog& MenuDialog::find(Engine& engine) {
  // A live dialog is reused; one is created only when none is found.
  if (auto* d = findLive(engine)) return *d;
  GameObject& o = engine.createObject("MenuDialog");
  o.transform.rect = Rect{60, 500, 600, 400};
  return o.addComponent<MenuDialog>();
}

void MenuDialog::dump(DumpWriter& w) const {
  if (!showing()) return;
  for (std::size_t i = 0; i < choices_.size(); ++i) w.add("Menu", std::to_string(i + 1) + ") " + choices_[i]);
}

HORROR_COMPONENT(MenuDialog) { t.op("Choose", &MenuDialog::Choose); }

}  // namespace horror
