// The table of a course's teams, from the node teams/<package key> that the phones
// write (docs/operator.md): the same rows, order and cell texts as the operator's
// page, for `horror course results` (text or CSV). A node that is not a team report
// is skipped and named in `skipped`.
//
// The ranking (the page's too, docs/operator.md "The leaderboard"):
//   1. disqualified teams after all others;
//   2. score (as reported, plus the operator's adjustments), higher first;
//   3. finished teams before unfinished ones, the shorter time first;
//   4. unfinished teams: more missions cleared first, then active before quiet before
//      lost (so a silent phone's frozen time never puts it ahead of a team still
//      playing), then the shorter time to its last report;
//   5. name, then id.
// Quiet and lost are counted on the server's receive time ("received"; the phone's
// "updated" when there is none) against `now`, or against the end of the event once
// it has ended, which freezes the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace horror {

class TeamTable {
 public:
  struct Row {
    int rank = 0;
    std::string id, name, scene;
    int stage = 0;
    double score = 0, lives = 0;
    std::int64_t updated = 0;
    bool hasFix = false;
    double accuracy = 0;
    double seconds = 0;  // from start to finish, or to the last report while under way
    bool finished = false;
    double adjust = 0;            // the operator's score adjustments (included in score)
    bool disqualified = false;
    std::int64_t lastSeen = 0;    // received, else updated
    enum class Activity { Active, Quiet, Lost } activity = Activity::Active;
  };
  struct Clock {
    std::int64_t now = 0;            // ms; 0: nobody is quiet
    std::int64_t endedAt = 0;        // ms of the event's end; 0: not ended
    std::int64_t quietAfterMs = 3 * 60000, lostAfterMs = 10 * 60000;
  };

  // Ranked as above.
  static TeamTable parse(const nlohmann::json& teams, const Clock& clock);
  static TeamTable parse(const nlohmann::json& teams);  // nobody quiet, not ended
  // The status word: "실격", "완료", "진행 중", "조용함" or "연락 끊김".
  static std::string status(const Row& row);
  static const std::vector<std::string>& columns();
  // The cells of a row as the page shows them; times in the machine's local time zone.
  static std::vector<std::string> cells(const Row& row);

  std::string csv() const;   // the page's CSV export: header, one line per row, CRLF
  std::string text() const;  // aligned columns for a terminal

  std::vector<Row> rows;
  std::vector<std::string> skipped;  // ids of malformed nodes
};

}  // namespace horror
