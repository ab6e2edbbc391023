// The run state: score and lives (kept in the local store every frame), the dead
// flag and the operator's skip flag. At start it decides between a fresh run (local
// "isFirstGame" not "false": three lives, block "Title" at once) and a resumed run
// (lives and score from the store, then the course download of "secret_code").
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class CourseStore;
class Flowchart;

class GameManager : public Component {
 public:
  static GameManager* instance;
  static constexpr int kMaxLife = 3;
  ~GameManager() override;

  int score = 0;          // points; may fall below 0
  int life = 0;           // hearts, 0..3
  bool isDead = false;
  std::string isSkip = "false";  // "true" or "false", from the owner record
  ComponentRef<CourseStore> fbc;
  ComponentRef<Flowchart> fc;

  // Clears the dead flag and adds `heal` hearts, at most three in all.
  void Ressurection(int heal);
  // Deletes every local key, then three lives ("life" = 3).
  void ResetDate();

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;
};

}  // namespace horror
