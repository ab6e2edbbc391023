// The operator's side of a running event in `horror serve`: what the server adds to
// each team report, the messages, the corrections with their audit log, and the
// event's state. The operator's page reaches it through OperatorPage (session
// checked there); the phones through their report and their read of the messages.
//
// Each team report, before it is stored, gets
//   "received"  the server's clock (ms) when the report came; whatever the phone sent
//               under this key is replaced, so "last seen" never follows a phone's clock;
//   "trail"     the team's last `trailLength` positions [{"lat","lon","t"}] (a new entry
//               only when the position moved), kept by the server across reports;
//   "operator"  {"adjust", "disqualified"} when the operator corrected the team.
// A report is refused (409, with the reason) once the event has ended, and while the
// phone has not yet taken a reset of its team (its "reset" is below the team's).
//
// Stored beside the courses (through `store`, so on disk with every other write):
//   notices/<course>      {"event": {"state", "time"}, "messages": {id: {"text", "time",
//                          "expires", "to"?}}, "resets": {team: n}}  (the phones read it)
//   corrections/<course>/<team>  {"adjust", "disqualified", "reset"}
//   audit/<course>/<id>   {"who", "time", "what", "team"?, "name"?, "points"?, "why"}
//
// The phones' read of notices/<course> is answered with the server's "now" and only the
// messages not yet expired.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backends/server/HttpServer.h"

namespace horror {

class EventDesk {
 public:
  using json = nlohmann::json;
  using Response = ServerResponse;
  // The database: method, path (keys, not encoded), body; answers as the database does.
  using Store = std::function<Response(const std::string& method, const std::vector<std::string>& path,
                                       const std::string& body)>;

  struct Settings {
    int trailLength = 30;           // positions kept per team
    int quietAfterMinutes = 3;      // the page marks a team quiet after this long without a report
    int lostAfterMinutes = 10;      // and lost after this long
    int messageMinutes = 30;        // a message's life unless the operator chose another
    std::size_t trailTeams = 5000;  // teams whose trail is kept in memory, at most
  };
  static constexpr std::size_t kMessageChars = 150;  // characters (code points) of a message
  static constexpr std::size_t kReasonChars = 200;
  static constexpr std::size_t kMessagesKept = 100;  // per course, expired ones included

  // `linkSecret` makes the big-screen links (empty: no big screen).
  EventDesk(Store store, Settings settings, std::string linkSecret, std::function<std::int64_t()> clock = {});

  // Whether a phone's report of `team` may be stored (the event not ended, the team's
  // reset taken); the refusal when not.
  std::optional<Response> admit(const std::string& course, const std::string& team, const json& report);
  // Adds the server's keys to a phone's report of `team`; the refusal when it must not be stored.
  std::optional<Response> stamp(const std::string& course, const std::string& team, json& report);
  // The phones' read of notices/<course>.
  Response notices(const std::string& course);
  // The page's calls below /operator/api/<course>/: GET state, POST message,
  // DELETE message/<id>, POST correction, POST event. `who` goes into the audit log.
  Response operatorCall(const std::string& method, const std::string& course, const std::vector<std::string>& rest,
                        const std::string& body, const std::string& who);

  // The big screen: its key for a course, and the read-only leaderboard data.
  std::string boardKey(const std::string& course) const;
  bool boardKeyMatches(const std::string& course, const std::string& key) const;
  Response boardData(const std::string& course);

  // Code points of a UTF-8 text; nullopt when it is not UTF-8.
  static std::optional<std::size_t> characters(const std::string& text);

 private:
  struct Course {
    bool loaded = false;
    json notices = json::object();
    json corrections = json::object();
    std::map<std::string, std::deque<json>> trails;
  };

  Course& load(const std::string& course);  // under mutex_
  std::optional<Response> refusal(const Course& c, const std::string& team, const json& report) const;
  std::int64_t now() const;
  Response state(const std::string& course);
  Response sendMessage(const std::string& course, const json& body);
  Response clearMessage(const std::string& course, const std::string& id);
  Response correct(const std::string& course, const json& body, const std::string& who);
  Response setEvent(const std::string& course, const json& body, const std::string& who);
  bool audit(const std::string& course, json entry);
  json operatorPart(const Course& c, const std::string& team) const;
  std::string newId();

  Store store_;
  Settings settings_;
  std::string linkSecret_;
  std::function<std::int64_t()> clock_;
  // The operator's calls that write take writing_ for their whole call, one at a time,
  // and mutex_ only around the copy in memory: never while a write waits for the disk,
  // as the phones' reports take mutex_ on an event thread (admit, stamp).
  std::mutex writing_;
  std::mutex mutex_;
  std::map<std::string, Course> courses_;
  std::size_t trailTeams_ = 0;
};

}  // namespace horror
