// The stop-and-go game: after a countdown the game cycles through a warning phase
// (4 s, both sounds), a no-move phase (a length drawn from `_time`, polled every
// 0.02 s) and a move phase (4 or 5 s). Moving during a no-move poll gets the
// player caught. Movement is the change of the sum of the accelerometer's three
// components against a sample taken every 0.2 s. Flowchart contract: blocks
// "Noise_Fade", "Noise_Off", "Noise_On"; boolean "isGameEnd" set by GameEnded.
#pragma once

#include <vector>

#include "platform/core/Component.h"

namespace horror {

class AudioSource;
class Flowchart;
class Text;

class MugoonghwaManager : public Component {
 public:
  static constexpr double kSampleInterval = 0.2;  // seconds between movement samples
  static constexpr double kPollInterval = 0.02;   // seconds between no-move polls
  // A movement value beyond ±0.2 (strictly, compared in double precision) is movement:
  // a speed of 0.2f, which lies just above 0.2, counts.
  static constexpr double kThreshold = 0.2;

  // Settings.
  ComponentRef<Text> testText;
  ComponentRef<Text> GameText;
  std::vector<int> _time;  // possible no-move phase lengths, whole seconds; at least one
  ComponentRef<Flowchart> fc;
  ObjectRef GameOver;
  ComponentRef<AudioSource> _noise;
  ComponentRef<AudioSource> _crying;
  ComponentRef<Text> des;  // holds the placeholder for the mission-3 end-tag place

  // Run state.
  float x = 0, y = 0, z = 0;
  float lastX = 0, lastY = 0, lastZ = 0;
  float speed = 0;
  bool isFast = false;
  bool isGameOver = false;
  double TargetTime = 0;  // game clock seconds at which the current no-move phase ends

  void GameStart();
  void GameEnded();

  void dump(DumpWriter& w) const override;  // what it listens to
  void onStart() override;
  void onUpdate() override;

 private:
  bool playing_ = false;  // between GameStart and GameEnded, for the screen dump
  Routine Sampling();
  Routine Game();
  void show(const char* text);
  void noise(bool play);
  void crying(bool play);
  void execute(const char* block);
};

}  // namespace horror
