// The master key on the roulette scene: the operator types it instead of a
// one-time code. The key is the deployment setting "master_key" (never a scene
// value, never logged or shown); it is compared exactly, without any case change.
// An empty setting disables the master key. A wrong key changes nothing.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class InputField;
class Roulette;

class MasterKey : public Component {
 public:
  static constexpr const char* kSetting = "master_key";

  ComponentRef<InputField> _inputfield;
  ObjectRef failed;  // left alone: a wrong key shows nothing
  bool isRoulette = false;
  ComponentRef<Roulette> _roulette;

  void MasterInput();

  // Exact comparison whose time does not depend on where the texts differ.
  static bool matches(const std::string& typed, const std::string& key);

  void onCreate() override;

 private:
  std::string masterString_;  // from the settings, when the component is created
};

}  // namespace horror
