/*
 * Compares the typed text with a key held since creation and, on the roulette only, turns a match
 * into lives and a return to the mission.
 */
#include "operator/MasterKey.h"

#include <openssl/crypto.h>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/ui/InputField.h"
#include "progress/GameManager.h"
#include "progress/SceneMgr.h"
#include "rewards/Roulette.h"

namespace horror {

// Read once, so a later change of the setting does not reach an existing component.
void MasterKey::onCreate() { masterString_ = engine().settings().get(kSetting); }

bool MasterKey::matches(const std::string& typed, const std::string& key) {
  // Equal sizes are required before the comparison, which reads key.size() bytes from both texts.
  // The empty test keeps empty input from matching an empty setting.
  if (key.empty() || typed.size() != key.size()) return false;
  return CRYPTO_memcmp(typed.data(), key.data(), key.size()) == 0;
}

void MasterKey::MasterInput() {
  if (!isRoulette) return;
  const bool ok = _inputfield && matches(_inputfield->text, masterString_);
  engine().log().write(ok ? "master key accepted" : "master key refused");
  if (!ok) return;
  if (!GameManager::instance || !_roulette) {
    engine().log().write("MasterKey: no GameManager or Roulette; no lives given");
    return;
  }
  // Lives come before the scene change and stay given when there is no SceneMgr.
  GameManager::instance->Ressurection(_roulette->targetLife);
  if (SceneMgr::instance)
    SceneMgr::instance->SceneChange_SaveT();
  else
    engine().log().write("MasterKey: no SceneMgr to return to the mission");
}

HORROR_COMPONENT(MasterKey) {
  t.field("_inputfield", &MasterKey::_inputfield)
      .field("failed", &MasterKey::failed)
      .field("isRoulette", &MasterKey::isRoulette)
      .field("_roulette", &MasterKey::_roulette)
      .op("MasterInput", &MasterKey::MasterInput);
}

}  // namespace horror
