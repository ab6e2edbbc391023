/*
 * Builds the closing text of a run once, when its component starts. `onStart` gathers the stored
 * record, the mission order and titles from the SaveManager, and score and lives from the
 * GameManager; `lines` turns them into text without touching any of these. The score in the last
 * line is the one passed in, not the sum of the rows.
 */
#include "rewards/RunSummary.h"


#include "platform/components/ui/Text.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "progress/GameManager.h"
#include "progress/SaveManager.h"
#include "progress/TeamRun.h"

namespace horror {

std::string RunSummary::lines(const TeamRun& run, const int (&order)[5], const std::string (&titles)[5], int score,
                              int life) {
  std::string out;
  double total = 0;
  for (int i = 0; i < 5; ++i) {
    int m = order[i];
    // Skips stages without a valid mission, which `run.mission` would answer with an exception
    // from `at`.
    if (m < 1 || m > 5) continue;
    const TeamRun::Mission& x = run.mission(m);
    total += x.seconds;
    // Titles go by stage and results by mission: with order[0] = 3, row 1 pairs titles[0] with the
    // record of mission 3.
    std::string title = titles[i].empty() ? "미션 " + std::to_string(m) : titles[i];
    out += std::to_string(i + 1) + ". " + title + "  " + std::to_string(x.points) + "P · 하트 " +
           (x.hearts > 0 ? "-" + std::to_string(x.hearts) : std::string("0")) + " · " +
           (x.done ? TeamRun::duration(x.seconds) : std::string("미완료")) + "\n";
  }
  out += "합계 " + std::to_string(score) + "P · 남은 하트 " + std::to_string(life) + " · " + TeamRun::duration(total);
  return out;
}

void RunSummary::onStart() {
  Text* t = summary.get();
  if (!t) return;
  TeamRun run = TeamRun::parse(engine().store().getString(TeamRun::kKey));
  // Stays all zero without a SaveManager, so every row is skipped and only the total line appears.
  int order[5]{};
  std::string titles[5];
  if (SaveManager* sm = SaveManager::instance)
    for (int i = 0; i < 5; ++i) {
      order[i] = sm->stages[static_cast<std::size_t>(i)];
      titles[i] = sm->titles[static_cast<std::size_t>(i)];
    }
  GameManager* gm = GameManager::instance;
  t->richText = false;  // titles are course texts, shown as written
  t->text = lines(run, order, titles, gm ? gm->score : 0, gm ? gm->life : 0);
}

HORROR_COMPONENT(RunSummary) { t.field("summary", &RunSummary::summary); }

}  // namespace horror
