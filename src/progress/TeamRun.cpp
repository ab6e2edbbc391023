/*
 * Turns successive snapshots of the run into points, lost hearts and time for each mission. Each
 * observation is compared with the last values held here, and the differences are credited to a
 * mission. The same values go out as JSON text and come back through parsing, so a restart
 * continues from the last stored snapshot.
 */
#include "progress/TeamRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace horror {

namespace {
using json = nlohmann::json;

std::string missionKey(int number) { return "m" + std::to_string(number); }

// A missing key or a value of the wrong type gives the fallback instead of an exception: a score
// stored as "12" in quotes reads as 0.
template <typename T>
T field(const json& j, const char* key, T fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if constexpr (std::is_same_v<T, std::string>) {
    return it->is_string() ? it->template get<std::string>() : fallback;
  } else if constexpr (std::is_same_v<T, bool>) {
    return it->is_boolean() ? it->template get<bool>() : fallback;
  } else {
    return it->is_number() ? it->template get<T>() : fallback;
  }
}
}  // namespace

std::string TeamRun::duration(double seconds) {
  // Rounds before the form is chosen, so 3599.6 s reads "1시간 00분 00초". Negative and non-finite
  // values count as 0.
  long long s = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
  char buf[48];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%lld시간 %02lld분 %02lld초", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%lld분 %02lld초", s / 60, s % 60);
  return buf;
}

TeamRun TeamRun::parse(const std::string& text) {
  TeamRun r;
  // Exceptions are turned off; empty or damaged text is then not an object and gives a fresh run.
  json j = json::parse(text, nullptr, false);
  if (!j.is_object()) return r;
  r.course_ = field<std::string>(j, "course", "");
  r.startMs_ = field<std::int64_t>(j, "start", 0);
  r.finishMs_ = field<std::int64_t>(j, "finish", 0);
  r.stageStartMs_ = field<std::int64_t>(j, "stageStart", 0);
  r.stage_ = field<int>(j, "stage", -1);
  r.score_ = field<int>(j, "score", 0);
  r.life_ = field<int>(j, "life", 0);
  if (auto it = j.find("missions"); it != j.end() && it->is_object()) {
    for (int m = 1; m <= kMissions; ++m) {
      auto mj = it->find(missionKey(m));
      if (mj == it->end() || !mj->is_object()) continue;
      auto& out = r.missions_[static_cast<std::size_t>(m - 1)];
      out.points = field<int>(*mj, "points", 0);
      out.hearts = field<int>(*mj, "hearts", 0);
      out.seconds = field<double>(*mj, "seconds", 0.0);
      out.done = field<bool>(*mj, "done", false);
    }
  }
  return r;
}

json TeamRun::missionsJson() const {
  json out = json::object();
  for (int m = 1; m <= kMissions; ++m) {
    const auto& x = missions_[static_cast<std::size_t>(m - 1)];
    // Untouched missions are left out, and parse() gives them the same default values again.
    if (x == Mission{}) continue;
    out[missionKey(m)] = {{"points", x.points}, {"hearts", x.hearts}, {"seconds", x.seconds}, {"done", x.done}};
  }
  return out;
}

std::string TeamRun::text() const {
  return json{{"course", course_},        {"start", startMs_}, {"finish", finishMs_},
              {"stageStart", stageStartMs_}, {"stage", stage_},   {"score", score_},
              {"life", life_},            {"missions", missionsJson()}}
      .dump();
}

bool TeamRun::observe(const State& s, std::int64_t nowMs) {
  if (s.course.empty()) return false;
  // A new course starts from the current score, lives and stage, so what was gained before is
  // credited to no mission.
  if (s.course != course_) {
    *this = TeamRun{};
    course_ = s.course;
    startMs_ = stageStartMs_ = nowMs;
    stage_ = s.stage;
    score_ = s.score;
    life_ = s.life;
    return true;
  }
  bool changed = false;
  // A change counts for the mission whose scene is open; outside one (the roulette reached
  // from it, its navigation) for the mission of the stage under way, after the last stage
  // for the last mission, so that the rows always add up to the run's score change.
  int number = s.missionOfScene;
  if (number < 1 || number > kMissions) number = s.order[static_cast<std::size_t>(std::clamp(s.stage, 0, kMissions - 1))];
  // Null while the order holds no valid number; the totals below still move on, but no mission is
  // credited.
  auto* open = number >= 1 && number <= kMissions ? &missions_[static_cast<std::size_t>(number - 1)] : nullptr;
  if (s.score != score_) {
    if (open) open->points += s.score - score_;
    score_ = s.score;
    changed = true;
  }
  if (s.life != life_) {
    // Only losses are counted; a gained life just raises the value the next loss is measured from.
    if (open && s.life < life_) open->hearts += life_ - s.life;
    life_ = s.life;
    changed = true;
  }
  if (s.stage > stage_) {
    // Closes each stage passed since the last call. Going from stage 1 to 3 with a start of 60000
    // and now 150000 gives the first mission 90 s and the second 0.
    for (int st = std::max(stage_, 0); st < s.stage && st < kMissions; ++st) {
      int m = s.order[static_cast<std::size_t>(st)];
      if (m < 1 || m > kMissions) continue;
      auto& x = missions_[static_cast<std::size_t>(m - 1)];
      // The floor of 0 covers a wall clock set back between two sessions.
      x.seconds = static_cast<double>(std::max<std::int64_t>(0, nowMs - stageStartMs_)) / 1000.0;
      x.done = true;
      stageStartMs_ = nowMs;  // the next stages cleared in the same frame took no time
    }
    stageStartMs_ = nowMs;
    stage_ = s.stage;
    // Set once, so later changes do not move the finish time.
    if (stage_ >= kMissions && finishMs_ == 0) finishMs_ = nowMs;
    changed = true;
  } else if (s.stage < stage_) {
    // On a step back the stage timer restarts, while finished missions keep their results.
    stage_ = s.stage;
    stageStartMs_ = nowMs;
    changed = true;
  }
  return changed;
}

}  // namespace horror
