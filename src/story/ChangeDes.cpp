#include "story/ChangeDes.h"

#include "platform/core/Registry.h"

namespace horror {

void ChangeDes::CDchange(int delta) {
  if (fc) fc->setIntegerVariable("CurrentDes", fc->getIntegerVariable("CurrentDes") + delta);
}

void ChangeDes::changePage(int page) {
  if (page == 0) return;
  for (std::size_t i = 0; i < gameDeses.size(); ++i) {
    GameObject* panel = gameDeses[i].get();
    if (!panel) continue;
    GameObject* anim = panel->child("DesAnimation");
    // Pages count from 1 and panels from 0: page 2 shows panel 1 and hides the others.
    bool show = static_cast<int>(i) == page - 1;
    if (anim) anim->setActive(show);
    panel->setActive(show);
  }
  if (page >= 1 && page <= static_cast<int>(blocks.size()) && fc) fc->executeBlock(blocks[page - 1]);
}

void ChangeDes::onUpdate() {
  if (!fc) return;
  int page = fc->getIntegerVariable("CurrentDes");
  if (page != tempCD) changePage(page);
  tempCD = page;
  // The left arrow never takes the page below the first; the right one opens the
  // first page from page 0 and stops at the last.
  const int pages = static_cast<int>(blocks.size());
  if (left) left->interactable = page > 1;
  if (right) right->interactable = page < pages;
}

HORROR_COMPONENT(ChangeDes) {
  t.field("fc", &ChangeDes::fc)
      .field("blocks", &ChangeDes::blocks)
      .field("gameDeses", &ChangeDes::gameDeses)
      .field("left", &ChangeDes::left)
      .field("right", &ChangeDes::right)
      .op("CDchange", &ChangeDes::CDchange);
}

}  // namespace horror
