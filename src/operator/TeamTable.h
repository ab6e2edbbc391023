// The table of a course's teams, from the node teams/<package key> that the phones
// write (docs/operator.md): the same rows, order and cell texts as the operator's
// page, for `horror course results` (text or CSV). A node that is not a team report
// is skipped and named in `skipped`.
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
  };

  // Ranked: score (higher first), then time (shorter first), then name and id.
  static TeamTable parse(const nlohmann::json& teams);
  static const std::vector<std::string>& columns();
  // The cells of a row as the page shows them; times in the machine's local time zone.
  static std::vector<std::string> cells(const Row& row);

  std::string csv() const;   // the page's CSV export: header, one line per row, CRLF
  std::string text() const;  // aligned columns for a terminal

  std::vector<Row> rows;
  std::vector<std::string> skipped;  // ids of malformed nodes
};

}  // namespace horror
