// The ending's summary of the run: per mission in the order played, the points, the
// hearts lost and the time, then the total. Written when its object is shown; the
// record comes from the local "teamRun" (TeamRun), the titles from the course copy.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Text;
class TeamRun;

class RunSummary : public Component {
 public:
  ComponentRef<Text> summary;

  // The lines of the summary: one per stage (title, points, hearts, time), then the total.
  static std::string lines(const TeamRun& run, const int (&order)[5], const std::string (&titles)[5], int score,
                           int life);

  void onStart() override;
};

}  // namespace horror
