// Play-script commands for the run's spine: `remember run` notes the mission order,
// lives and score; `expect run` checks, after a restart for instance, that the run
// came back with the same order, lives and score.
#include <optional>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/script/Script.h"
#include "progress/GameManager.h"
#include "progress/SaveManager.h"

namespace horror {

namespace {
// A snapshot of the run. Its text() serves both as the comparison and as the message, so a value
// left out there would not be checked. Stages 2 4 1 3 5 with 3 lives and 120 points read "order 2
// 4 1 3 5, life 3, score 120".
struct RunNote {
  std::vector<int> stages;
  int life = 0, score = 0;
  std::string text() const {
    std::ostringstream s;
    s << "order";
    for (int m : stages) s << " " << m;
    s << ", life " << life << ", score " << score;
    return s.str();
  }
};

// Copies the values out of the two managers, so the note does not follow the run as it goes on. If
// either manager is missing, the result is empty and the reason is in error.
std::optional<RunNote> current(std::string& error) {
  if (!SaveManager::instance || !GameManager::instance) {
    error = "no SaveManager or GameManager";
    return std::nullopt;
  }
  return RunNote{SaveManager::instance->stages, GameManager::instance->life, GameManager::instance->score};
}

// The function-local static is created empty at first use and outlives the managers whose values
// it holds.
std::optional<RunNote>& remembered() {
  static std::optional<RunNote> note;
  return note;
}

// The bool exists for its initializer, which adds both commands during static initialization; no
// other code has to call it.
[[maybe_unused]] const bool registered = [] {
  ScriptCommands::global().add({"remember", 1, 1, "remember run   (mission order, lives, score)",
                                [](ScriptHost&, const ScriptLine&) -> StepResult {
                                  std::string error;
                                  auto note = current(error);
                                  if (!note) return error;
                                  // A later "remember run" replaces the earlier note.
                                  remembered() = note;
                                  return std::nullopt;
                                },
                                [](const ScriptLine& l) -> std::optional<std::string> {
                                  if (l.args[0] != "run") return "only \"remember run\" is known";
                                  return std::nullopt;
                                }});
  ScriptCommands::global().add({"expect run", 0, 0, "expect run   (the order, lives and score remembered)",
                                [](ScriptHost&, const ScriptLine&) -> StepResult {
                                  // Without a note the step reports an error instead of passing.
                                  if (!remembered()) return std::string("no run remembered");
                                  std::string error;
                                  auto now = current(error);
                                  if (!now) return error;
                                  if (now->text() != remembered()->text())
                                    return "run is " + now->text() + ", remembered " + remembered()->text();
                                  return std::nullopt;
                                }});
  return true;
}();
}  // namespace

}  // namespace horror
