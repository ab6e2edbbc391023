// The phones' team reports on `horror serve`: PUT /teams/<package key>/<team id>.json,
// open to the phones (they hold no token) but written only by the team itself.
//
// Protocol (docs/operator.md): a phone makes a write secret at its first start and
// keeps it in its local store; every report carries it in the header
// X-Horror-Team-Secret. The first report of a team id claims the id: the server keeps
// the secret's SHA-256 at team_keys/<course>/<team id> (beside the node, read by the
// operator only). A later report without that secret answers 403 and stores nothing.
//
// A report passes, in this order, and stops at the first refusal (a 4xx with its
// reason, nothing stored):
//   1. the path: teams/<course>/<id>, the id a push key                      400
//   2. the sender's address: at most `addressBurst` reports, refilled at
//      `addressPerSecond`                                                     429
//   3. the body: at most TeamReport::kMaxBytes, the documented fields only,
//      typed and ranged (TeamReport::check), the score within the course's    413/400
//   4. the course: an existing package key                                   404
//   5. the secret: present and well-formed; the team's own once claimed       401/403
//   6. the team: at most one report per `teamInterval`; a new team only while
//      its course has fewer than `maxTeamsPerCourse`, and every team's data
//      together within `budgetBytes`                                          429/403/413
//   7. Hooks::admit: a refusal of the deployment's own (the event is closed)  its status
//   8. Hooks::stamp: the server's own fields are added to the node (the phone
//      cannot send them: step 3 refuses every other name)
// then it is stored through the database's batched, durable write and answered when
// saved (200, the node), never waiting on the event thread.
//
// A request carrying the server's token is the operator's (a correction): it passes
// this route to the database's own handling, unchecked and not counted here.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/backends/server/CourseServer.h"

namespace horror {

class TeamWrites {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  struct Limits {
    std::size_t maxTeamsPerCourse = 500;
    std::size_t budgetBytes = 64u << 20;  // every team's node text together
    std::chrono::milliseconds teamInterval{2000};
    double addressPerSecond = 2;
    double addressBurst = 20;
  };
  struct Write {
    std::string course, team, client;
    nlohmann::json node;  // checked
    bool newTeam = false;
  };
  struct Refusal {
    int status = 403;
    std::string reason;
  };
  struct Hooks {
    std::function<std::optional<Refusal>(const Write&)> admit{};
    std::function<void(Write&)> stamp{};
  };

  TeamWrites();
  explicit TeamWrites(Limits limits);
  TeamWrites(Limits limits, Hooks hooks, Clock clock = {});

  // The database the reports go to; its tree must be loaded. Reads what is there:
  // the teams, their sizes and their secrets' digests. Before the first request.
  void attach(CourseServer& server);
  // PUT /teams/<course>/<team>.json, answered asynchronously (CourseServer::Route::respond).
  CourseServer::Route route();
  void respond(const ServerRequest& request, HttpServer::Reply reply);

  // SHA-256 of a write secret, hex: the form kept at team_keys/.
  static std::string digest(const std::string& secret);

 private:
  struct Team {
    std::string digest;  // empty: a node written before secrets (claimed by its next report)
    std::size_t bytes = 0;
    std::chrono::steady_clock::time_point last{};
    bool claimed = true;  // false while the claiming write is being saved
  };
  struct Bucket {
    double tokens = 0;
    std::chrono::steady_clock::time_point at{};
  };
  bool takeAddress(const std::string& client, std::chrono::steady_clock::time_point now);
  std::optional<std::int64_t> maxScore(const std::string& course);

  Limits limits_;
  Hooks hooks_;
  Clock clock_;
  CourseServer* server_ = nullptr;
  std::mutex mutex_;
  std::map<std::string, std::map<std::string, Team>> teams_;  // course -> team id -> state
  std::size_t bytes_ = 0;
  std::unordered_map<std::string, Bucket> addresses_;
};

}  // namespace horror
