/*
 * Holds score and lives in memory and mirrors them to the local store on every update. onCreate()
 * publishes the instance and looks up its partners; onStart() then either begins a fresh run or
 * reads the stored values back. That read has to come before the first onUpdate(), which would
 * otherwise overwrite them with the members' zeros.
 */
#include "progress/GameManager.h"

#include <algorithm>

#include "course/CourseStore.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/services/NetworkState.h"

namespace horror {

GameManager* GameManager::instance = nullptr;

GameManager::~GameManager() {
  // Cleared only if it still points here, so a newer manager's pointer survives the end of an
  // older one.
  if (instance == this) instance = nullptr;
}

void GameManager::onCreate() {
  instance = this;
  fbc = gameObject().componentRef<CourseStore>();
  if (GameObject* o = engine().find("Flowchart")) fc = o->componentRef<Flowchart>();
}

void GameManager::onStart() {
  // Roots are brought to life one after the other: the flowchart may come after us.
  if (!fc)
    if (GameObject* o = engine().find("Flowchart")) fc = o->componentRef<Flowchart>();
  KeyValueStore& store = engine().store();
  std::string first = store.getString("isFirstGame");
  engine().log().write(first);
  // Anything but the exact text "false" starts a fresh run.
  if (first != "false") {
    life = kMaxLife;
    store.setInt("life", life);
    if (fc) fc->executeBlock("Title");
    else engine().log().write("GameManager: no Flowchart for the block Title");
    return;
  }
  life = store.getInt("life");
  score = store.getInt("score");
  CourseStore* course = fbc ? fbc.get() : CourseStore::instance;
  if (course) course->CallOutput(store.getString("secret_code"));
  else engine().log().write("GameManager: no CourseStore to resume the run");
}

void GameManager::onUpdate() {
  if (!isDead && life == 0) isDead = true;
  // The members are the authority: a life or score written straight to the store is overwritten
  // here.
  engine().store().setInt("life", life);
  engine().store().setInt("score", score);
}

void GameManager::Ressurection(int heal) {
  isDead = false;
  // With 2 hearts, a heal of 2 gives 3. If life stays 0, the next onUpdate() sets isDead again.
  life = std::clamp(life + heal, 0, kMaxLife);
}

void GameManager::ResetDate() {
  engine().store().deleteAll();
  // The team's reports still to go out are not the run's: they stay and leave later.
  if (NetworkState* net = engine().service<NetworkState>()) net->storeWiped();
  life = kMaxLife;
  // Must follow deleteAll(), which would remove it.
  engine().store().setInt("life", life);
}

HORROR_COMPONENT(GameManager) {
  t.field("score", &GameManager::score)
      .field("life", &GameManager::life)
      .field("isDead", &GameManager::isDead)
      .field("isSkip", &GameManager::isSkip)
      .op("Ressurection", &GameManager::Ressurection)
      .op("ResetDate", &GameManager::ResetDate);
}

}  // namespace horror
