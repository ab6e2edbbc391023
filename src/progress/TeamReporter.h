// Reports the team's run to the course database for the operator's page, and shows
// the operator's messages. On the long-lived "Team" object of the title.
//
// Once a code has opened a course, the team's node teams/<package key>/<team id>
// (docs/operator.md) is written whenever its content changed, at most once every
// `kWriteInterval` seconds of game time; writes are never awaited. A failed write is
// logged once (until one succeeds again) and the node is written again at the next
// interval. The node holds no code and no secret; each write carries the team's write
// secret (local "teamSecret", made at the first report) so that only this phone may
// rewrite its node (docs/operator.md).
//
// Every `kNoticeInterval` seconds it reads notices/<package key>; a message whose id
// differs from the local "noticeSeen" is shown once through `notice`.
//
// Local keys (new, beside the run's own): "teamId" (a push key made when a course
// first opens), "teamSecret" (the write secret, 64 hex digits), "teamName" (the name the team gave, empty for the default "팀 N"),
// "teamRun" (TeamRun), "noticeSeen" (the id of the last message shown).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "navigation/FixWatch.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/services/TeamReport.h"
#include "progress/TeamRun.h"

namespace horror {

class OperatorNotice;

class TeamReporter : public Component {
 public:
  static TeamReporter* instance;
  static constexpr double kWriteInterval = 10;   // seconds between two writes, at least
  static constexpr double kNoticeInterval = 5;   // seconds between two reads of the messages
  static constexpr std::size_t kNameBytes = TeamReport::kNameBytes;  // a team name's longest form, UTF-8
  static constexpr const char* kSecretKey = "teamSecret";

  ComponentRef<OperatorNotice> notice;
  int writes = 0;  // team node writes issued so far (a count for tests and the log)

  ~TeamReporter() override;

  // The name typed by the team, cleaned: blanks trimmed, control characters dropped,
  // cut to kNameBytes at a character boundary.
  static std::string cleanName(const std::string& typed);
  // "팀 N": N is a number of three digits taken from the random end of the team id.
  static std::string defaultName(const std::string& teamId);
  // The name shown for the team now (the stored one, else the default; "" without a team id).
  std::string teamName() const;
  // Stores a name (an empty one brings the default back); the next report carries it.
  void SetTeamName(std::string typed);
  const TeamRun& run() const { return run_; }
  // The node as it would be written now (without "updated"); null before a course is open.
  const nlohmann::json& lastNode() const { return node_; }

  void onCreate() override;
  void onUpdate() override;

 private:
  struct Shared;
  std::int64_t epochMs() const;
  std::string course() const;
  nlohmann::json buildNode() const;
  void report(const std::string& course);
  void pollNotices(const std::string& course);

  std::shared_ptr<Shared> shared_;
  TeamRun run_;
  FixWatch fixes_;
  std::int64_t fixMs_ = 0;
  nlohmann::json node_;       // the content last built
  nlohmann::json sent_;       // the content of the last write issued (null: none, or it failed)
  double lastWriteAt_ = -1e9;
  double lastNoticeAt_ = -1e9;
  std::int64_t epochBaseMs_ = 0;
  bool failureLogged_ = false;
  bool badKeyLogged_ = false;
};

}  // namespace horror
