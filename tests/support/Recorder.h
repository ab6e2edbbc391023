/*
 * Records component callbacks from all recorders in one process-wide list, so a test can compare
 * their order across objects.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace horror::test {

// Appends "<object>.<hook>" for every hook to a shared journal.
class Recorder : public Component {
 public:
  // Outlives engines and scenes: entries stay until a caller clears the returned list.
  static std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
  }
  std::string label;
  // With label "A", onStart adds "A.start"; an empty label falls back to the object's current
  // name.
  void note(const char* hook) { journal().push_back((label.empty() ? gameObject().name : label) + "." + hook); }
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void onStart() override { note("start"); }
  void onUpdate() override { note("update"); }
  void onLateUpdate() override { note("late"); }
  void onTap() override { note("tap"); }
  void onDestroy() override { note("destroy"); }
  void Ping() { note("ping"); }
};

}  // namespace horror::test
