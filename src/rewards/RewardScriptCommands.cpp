// Play-script commands for the lives-out loop:
//   note roulette          notes the lives and the roulette's targetLife now
//   expect lives-won       lives = min(noted lives + noted targetLife, 3), not dead
//   expect saved-mission   the active scene is the save point's mission scene
#include <algorithm>
#include <optional>

#include "platform/core/Engine.h"
#include "platform/script/Script.h"
#include "progress/GameManager.h"
#include "progress/SaveManager.h"
#include "rewards/Roulette.h"

namespace horror {

namespace {

// The values "note roulette" copies, kept so that they can still be compared after the run has
// moved on to another scene.
struct RouletteNote {
  int life = 0, targetLife = 0;
};

// Holds the one note shared by the commands. It is empty until the first "note roulette", a later
// note replaces it, and reading it in "expect lives-won" does not clear it.
std::optional<RouletteNote>& noted() {
  static std::optional<RouletteNote> note;
  return note;
}

// Searches the root objects in order, each with its children, and returns the first Roulette
// found, or null when there is none.
Roulette* findRoulette(Engine& e) {
  for (GameObject* root : e.roots())
    if (auto* r = root->getComponentInChildren<Roulette>()) return r;
  return nullptr;
}

// The initializer runs for its side effect: it adds the three commands during static
// initialisation, and nothing reads the bool afterwards. Each command's step returns nullopt when
// it succeeds and a message when it does not.
[[maybe_unused]] const bool registered = [] {
  ScriptCommands::global().add({"note", 1, 1, "note roulette   (lives and the roulette's targetLife)",
                                [](ScriptHost& h, const ScriptLine&) -> StepResult {
                                  Roulette* r = findRoulette(h.engine());
                                  if (!r || !GameManager::instance) return std::string("no Roulette or GameManager");
                                  // Timing matters: `decide` sets `targetLife`, so a note taken
                                  // before the spin is decided holds the earlier value. A note
                                  // taken after the lives are given would count them twice in the
                                  // expectation.
                                  noted() = RouletteNote{GameManager::instance->life, r->targetLife};
                                  return std::nullopt;
                                },
                                [](const ScriptLine& l) -> std::optional<std::string> {
                                  // The command is registered as the bare word "note", so its
                                  // argument is checked here.
                                  if (l.args[0] != "roulette") return "only \"note roulette\" is known";
                                  return std::nullopt;
                                }});
  ScriptCommands::global().add({"expect lives-won", 0, 0, "expect lives-won   (the noted roulette result was given)",
                                [](ScriptHost&, const ScriptLine&) -> StepResult {
                                  if (!noted()) return std::string("no roulette noted");
                                  GameManager* gm = GameManager::instance;
                                  if (!gm) return std::string("no GameManager");
                                  // Noted lives 0 and a win of 2 expect 2; noted lives 2 and a win
                                  // of 2 would make 4 and are capped at `kMaxLife`.
                                  const int want = std::min(noted()->life + noted()->targetLife, GameManager::kMaxLife);
                                  // The right number of lives is not enough: the dead flag that
                                  // `HeartUI::Damage` sets must have been cleared as well.
                                  if (gm->life != want || gm->isDead)
                                    return "lives " + std::to_string(gm->life) + (gm->isDead ? " (dead)" : "") +
                                           ", expected " + std::to_string(want) + " alive (roulette won " +
                                           std::to_string(noted()->targetLife) + ")";
                                  return std::nullopt;
                                }});
  ScriptCommands::global().add({"expect saved-mission", 0, 0, "expect saved-mission   (the save point's mission scene)",
                                [](ScriptHost& h, const ScriptLine&) -> StepResult {
                                  SaveManager* sm = SaveManager::instance;
                                  if (!sm) return std::string("no SaveManager");
                                  const std::string& active = h.engine().activeSceneName();
                                  // An empty save point fails by itself, so it can never count as
                                  // a match with an empty scene name.
                                  if (sm->savedTScene.empty() || active != sm->savedTScene)
                                    return "scene is " + active + ", the saved mission scene is \"" + sm->savedTScene +
                                           "\"";
                                  return std::nullopt;
                                }});
  return true;
}();

}  // namespace

}  // namespace horror
