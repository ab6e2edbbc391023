// What one team's run has done so far, kept for the operator's reports and the
// ending's summary: when it started and finished, and per mission the net points,
// the hearts lost and the seconds from the stage's start to its clearing.
//
// Stored as JSON text under the local key "teamRun" (see docs/operator.md); `observe`
// is fed the run state every frame and answers whether anything changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace horror {

class TeamRun {
 public:
  static constexpr const char* kKey = "teamRun";
  static constexpr int kMissions = 5;

  struct Mission {
    int points = 0;       // net change of the score while it was played (its scene, or its stage)
    int hearts = 0;       // hearts lost while it was played
    double seconds = 0;   // from its stage's start to its clearing
    bool done = false;
    friend bool operator==(const Mission&, const Mission&) = default;
  };

  // The run state the game shows in one frame.
  struct State {
    std::string course;     // package key
    int stage = 0;          // SaveManager.currentStage, 0..5
    std::array<int, 5> order{};  // mission number per stage index
    int score = 0;
    int life = 0;
    int missionOfScene = 0;  // mission whose scene is active, 0 for none
  };

  // A time as the summary and the operator's table show it: "2분 05초", "1시간 02분 05초".
  static std::string duration(double seconds);

  // A record read back from the store text; an empty or malformed text gives a new one.
  static TeamRun parse(const std::string& text);
  std::string text() const;

  // Takes one frame's state at `nowMs` (epoch milliseconds). True when the record changed.
  // A record of another course starts over.
  bool observe(const State& s, std::int64_t nowMs);

  const std::string& course() const { return course_; }
  std::int64_t startMs() const { return startMs_; }
  std::int64_t finishMs() const { return finishMs_; }  // 0 until the fifth mission is cleared
  const Mission& mission(int number) const { return missions_.at(static_cast<std::size_t>(number - 1)); }
  // The missions' node for the team report: "m1" ... "m5" for each mission begun.
  nlohmann::json missionsJson() const;

 private:
  std::string course_;
  std::int64_t startMs_ = 0, finishMs_ = 0, stageStartMs_ = 0;
  int stage_ = -1, score_ = 0, life_ = 0;
  std::array<Mission, kMissions> missions_{};
};

}  // namespace horror
