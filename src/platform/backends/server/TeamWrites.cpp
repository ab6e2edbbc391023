/*
 * Takes the teams' PUT reports, checks them and stores them in the course database. attach() must
 * run first: it fills a table in memory with each team's stored size and secret digest. respond()
 * then checks a report, books it in that table under mutex_, and hands it to the database with the
 * lock released. The completion confirms the booking or takes it back, so the table and the byte
 * total follow what was stored.
 */
#include "platform/backends/server/TeamWrites.h"

#include <algorithm>
#include <cmath>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/core/BoundedJson.h"
#include "platform/services/Database.h"
#include "platform/services/TeamReport.h"

namespace horror {

namespace {
using nlohmann::json;

ServerResponse refusal(int status, const std::string& reason, int retryAfter = 0) {
  ServerResponse r{status, json{{"error", reason}}.dump(-1, ' ', false, json::error_handler_t::replace),
                   "application/json", {}};
  if (retryAfter > 0) r.headers.emplace_back("Retry-After", std::to_string(retryAfter));
  return r;
}

// "/teams/<course>/<team>.json" -> {course, team}, decoded; nullopt for any other form.
std::optional<std::pair<std::string, std::string>> parsePath(const std::string& raw) {
  constexpr std::string_view kHead = "/teams/", kTail = ".json";
  // The length must exceed both ends together (7 + 5 characters), which leaves at least one
  // character for the middle. "/teams/c1/t1.json" gives "c1/t1".
  if (raw.size() <= kHead.size() + kTail.size() || raw.compare(0, kHead.size(), kHead) != 0 ||
      raw.compare(raw.size() - kTail.size(), kTail.size(), kTail) != 0)
    return std::nullopt;
  const std::string middle = raw.substr(kHead.size(), raw.size() - kHead.size() - kTail.size());
  const auto slash = middle.find('/');
  if (slash == std::string::npos || middle.find('/', slash + 1) != std::string::npos) return std::nullopt;
  // Decoding comes after the split, so an encoded slash (%2F) in a name can't shift the border
  // between course and team; the decoded keys are then checked.
  auto course = percentDecode(middle.substr(0, slash)), team = percentDecode(middle.substr(slash + 1));
  if (!course || !team || !isValidDatabaseKey(*course) || !isValidDatabaseKey(*team)) return std::nullopt;
  return std::make_pair(std::move(*course), std::move(*team));
}

// The course's points: what its missions announce ("point1" ... "point5", text or number).
std::int64_t pointsOf(const json& course) {
  std::int64_t total = 0;
  auto set = course.find("set");
  if (set == course.end() || !set->is_object()) return 0;
  // A mission that is missing, or has no usable points, adds nothing. With "point1" = "50" and
  // "point2" = 30 the total is 80.
  for (int m = 1; m <= 5; ++m) {
    auto mission = set->find("Mission " + std::to_string(m));
    if (mission == set->end() || !mission->is_object()) continue;
    auto p = mission->find("point" + std::to_string(m));
    if (p == mission->end()) continue;
    if (p->is_number()) {
      total += static_cast<std::int64_t>(std::clamp(p->get<double>(), 0.0, 1e9));
    } else if (p->is_string()) {
      try {
        // stoll reads the leading number, so "50 points" counts as 50, and a negative value counts
        // as 0. Text without a number, or one out of range, throws and adds nothing.
        total += std::clamp<std::int64_t>(std::stoll(p->get<std::string>()), 0, 1'000'000'000);
      } catch (...) {
      }
    }
  }
  return total;
}
}  // namespace

TeamWrites::TeamWrites() : TeamWrites(Limits{}) {}
TeamWrites::TeamWrites(Limits limits) : TeamWrites(limits, Hooks{}) {}
TeamWrites::TeamWrites(Limits limits, Hooks hooks, Clock clock)
    : limits_(limits), hooks_(std::move(hooks)), clock_(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }) {}

// The hex form is what the keys folder stores as a JSON string, so digests read by attach()
// compare directly with those made here.
std::string TeamWrites::digest(const std::string& secret) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(secret.data(), secret.size(), md, &n, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

void TeamWrites::attach(CourseServer& server) {
  std::lock_guard lock(mutex_);
  server_ = &server;
  teams_.clear();
  bytes_ = 0;
  server.peek({TeamReport::kTeamsFolder}, [this](const json* all) {
    if (!all || !all->is_object()) return;
    for (auto& [course, teams] : all->items()) {
      if (!teams.is_object()) continue;
      for (auto& [id, node] : teams.items()) {
        Team t;
        t.bytes = node.dump().size();
        bytes_ += t.bytes;
        // This replaces the whole entry, so the digests have to be read after the teams. A key
        // without a stored team still makes an entry, of 0 bytes, which keeps that id bound to its
        // secret.
        teams_[course][id] = t;
      }
    }
  });
  server.peek({TeamReport::kKeysFolder}, [this](const json* all) {
    if (!all || !all->is_object()) return;
    for (auto& [course, keys] : all->items()) {
      if (!keys.is_object()) continue;
      for (auto& [id, d] : keys.items())
        if (d.is_string()) teams_[course][id].digest = d.get<std::string>();
    }
  });
}

// A token bucket per address; the caller holds mutex_. The table is swept only once it has passed
// 4096 addresses.
bool TeamWrites::takeAddress(const std::string& client, std::chrono::steady_clock::time_point now) {
  if (addresses_.size() > 4096) {
    // Forget the addresses whose bucket has refilled: they are as good as new.
    for (auto it = addresses_.begin(); it != addresses_.end();) {
      const double idle = std::chrono::duration<double>(now - it->second.at).count();
      it = it->second.tokens + idle * limits_.addressPerSecond >= limits_.addressBurst ? addresses_.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = addresses_.try_emplace(client, Bucket{limits_.addressBurst, now});
  Bucket& b = it->second;
  if (!fresh) {
    const double idle = std::chrono::duration<double>(now - b.at).count();
    // The refill is worked out from the time since the last request, up to the burst. At 2 tokens
    // a second and a burst of 10, 8 tokens and 3 idle seconds give min(10, 14) = 10.
    b.tokens = std::min(limits_.addressBurst, b.tokens + idle * limits_.addressPerSecond);
    b.at = now;
  }
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

// No value means that the course doesn't exist, which respond() answers with 404; a course without
// points gives 0. The result is used right after peek(), so the callback must have run by then.
std::optional<std::int64_t> TeamWrites::maxScore(const std::string& course) {
  std::optional<std::int64_t> points;
  server_->peek({"pacakge", course}, [&points](const json* node) {
    if (node && node->is_object()) points = pointsOf(*node);
  });
  return points;
}

CourseServer::Route TeamWrites::route() {
  CourseServer::Route r;
  r.matches = [](const std::string& method, const std::string& path) {
    // Three slashes are exactly /teams/<course>/<team>; deeper or shallower paths are not matched.
    // The ending and the keys are left to parsePath(), so that a wrong one gets a 400.
    return method == "PUT" && path.compare(0, 7, "/teams/") == 0 && std::count(path.begin(), path.end(), '/') == 3;
  };
  r.respond = [this](const ServerRequest& request, HttpServer::Reply reply) { respond(request, std::move(reply)); };
  r.bodyLimit = TeamReport::kMaxBytes;
  r.operatorPasses = true;  // corrections
  return r;
}

void TeamWrites::respond(const ServerRequest& request, HttpServer::Reply reply) {
  if (!server_) return reply(refusal(503, "the team reports are not open yet"));
  auto where = parsePath(request.path);
  if (!where) return reply(refusal(400, "a team report goes to teams/<course>/<team>"));
  // Named references, not a structured binding: the write's completion below captures them.
  const std::string& course = where->first;
  const std::string& team = where->second;
  if (!TeamReport::isTeamId(team)) return reply(refusal(400, "a team id is a push key of 20 characters"));
  const auto now = clock_();
  {
    std::lock_guard lock(mutex_);
    // The address pays before the body is parsed, so invalid reports use up its tokens too.
    if (!takeAddress(request.client, now))
      return reply(refusal(429, "too many team reports from this address: try again", 1));
  }
  if (request.body.size() > TeamReport::kMaxBytes) return reply(refusal(413, "a team report is at most 8192 bytes"));
  std::string why;
  auto node = parseBoundedJson(request.body, &why);
  if (!node) return reply(refusal(400, "invalid data: " + why));
  auto points = maxScore(course);
  if (!points) return reply(refusal(404, "there is no such course"));
  if (auto e = TeamReport::check(*node, *points)) return reply(refusal(400, "invalid team report: " + *e));
  if (!TeamReport::isSecret(request.teamSecret))
    return reply(refusal(401, std::string("a team report needs its team's write secret (header ") +
                                  TeamReport::kSecretHeader + ")"));
  const std::string secretDigest = digest(request.teamSecret);
  Write write{course, team, request.client, std::move(*node), false};
  // Sizes are those of the compact JSON text, the same measure attach() uses, so that bytes_ can
  // be adjusted by differences.
  const std::size_t size = write.node.dump().size();
  Team before;
  bool existed = false;
  {
    std::lock_guard lock(mutex_);
    auto& teams = teams_[course];
    auto it = teams.find(team);
    existed = it != teams.end();
    write.newTeam = !existed;
    if (write.newTeam) {
      if (teams.size() >= limits_.maxTeamsPerCourse)
        return reply(refusal(403, "the course has " + std::to_string(limits_.maxTeamsPerCourse) + " teams already"));
      if (bytes_ + size > limits_.budgetBytes) return reply(refusal(413, "the server holds no more team data"));
    } else {
      Team& t = it->second;
      // An entry without a digest is open to the first valid secret; after that only the same
      // secret passes.
      if (!t.digest.empty() &&
          (t.digest.size() != secretDigest.size() || CRYPTO_memcmp(t.digest.data(), secretDigest.data(), t.digest.size()) != 0))
        return reply(refusal(403, "this team id belongs to another team"));
      // claimed is false from the moment a new team is booked until its first report is stored, so
      // a second report can't overtake the first. After that the interval counts from the last
      // accepted report.
      if (!t.claimed || now - t.last < limits_.teamInterval)
        return reply(refusal(429, "one report per team every " + std::to_string(limits_.teamInterval.count()) +
                                      " ms: try again", 2));
      // Only the growth counts: with 1000 bytes held, 300 of them this team's, a report of 400
      // makes 1100.
      if (bytes_ - t.bytes + size > limits_.budgetBytes) return reply(refusal(413, "the server holds no more team data"));
    }
    if (hooks_.admit) {
      // The hook runs with mutex_ held and before the team's entry is changed, so a refusal leaves
      // nothing to undo.
      if (auto no = hooks_.admit(write)) return reply(refusal(no->status, no->reason));
    }
    Team& t = teams[team];
    // The copy is taken before any field changes, as the completion restores it when the write
    // fails.
    before = t;
    if (write.newTeam) t.claimed = false;
    const bool claims = t.digest.empty();
    t.digest = secretDigest;
    bytes_ = bytes_ - t.bytes + size;
    t.bytes = size;
    t.last = now;
    // From here newTeam means that the digest has to be stored too, which includes a known team
    // that had none. existed keeps the original answer for the rollback.
    if (claims) write.newTeam = true;  // its digest is stored with this report
  }
  if (hooks_.stamp) {
    hooks_.stamp(write);
    // The stamped node is what is kept: the budget counts it (a trail is a few hundred bytes).
    const std::size_t stamped = write.node.dump().size();
    std::lock_guard lock(mutex_);
    // The lock was released for the hook, so the entry is looked up afresh.
    if (auto it = teams_[course].find(team); it != teams_[course].end()) {
      bytes_ = bytes_ - it->second.bytes + stamped;
      it->second.bytes = stamped;
    }
  }
  std::vector<std::vector<std::string>> paths{{TeamReport::kTeamsFolder, course, team}};
  std::vector<json> values{write.node};
  if (write.newTeam) {
    // Report and digest go in one write() call, so one status settles both.
    paths.push_back({TeamReport::kKeysFolder, course, team});
    values.emplace_back(secretDigest);
  }
  std::string answer = write.node.dump(-1, ' ', false, json::error_handler_t::replace);
  // The completion owns copies of course, team and the answer, as it may run after respond() has
  // returned and its locals are gone. It takes mutex_ itself, so write() must not be called with
  // that lock held.
  server_->write(std::move(paths), std::move(values),
                 [this, course, team, before, existed, reply, answer = std::move(answer)](int status) {
                   {
                     std::lock_guard lock(mutex_);
                     auto& teams = teams_[course];
                     auto it = teams.find(team);
                     if (status != 200 && it != teams.end()) {
                       // Nothing was stored: the team is as it was (a new one is gone again).
                       bytes_ -= it->second.bytes;
                       if (!existed) {
                         teams.erase(it);
                       } else {
                         // This also brings back the old time and digest: a failed report doesn't
                         // use up the team's interval, and a first claim on a team without a
                         // digest is dropped.
                         it->second = before;
                         bytes_ += before.bytes;
                       }
                     } else if (it != teams.end()) {
                       it->second.claimed = true;
                     }
                   }
                   if (status == 200) return reply({200, answer, "application/json", {}});
                   if (status == 507)
                     return reply(refusal(507, "the course database is full: the report would pass its file's size limit"));
                   reply(refusal(500, "the report could not be saved"));
                 });
}

}  // namespace horror
