// The players' phone asks the operator web endpoint whether the one-time code the
// operator typed is right. Accepted ("success", exactly): on the roulette the won
// lives come back (at most three), the dead flag clears and the saved mission
// scene loads; elsewhere the block `completeBlock` runs. Refused (any other
// answer, or no answer): `failed` is shown. Neither the code nor the answer is
// written to the log; only that a check was accepted or refused.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Flowchart;
class InputField;
class Roulette;

class MasterKeyChecker : public Component {
 public:
  static constexpr const char* kAccepted = "success";

  ComponentRef<Flowchart> _flowchart;
  ComponentRef<InputField> _inputField;  // the typed one-time code
  std::string completeBlock;             // run on acceptance outside the roulette
  ObjectRef failed;                      // shown on refusal; the scene hides it again
  bool isRoulette = false;
  ComponentRef<Roulette> _roulette;  // its targetLife, on the roulette

  // The confirm button: starts one check; several taps start several checks.
  void KeyCheck();

  // The code as sent: ASCII letters in lower case, everything else unchanged.
  static std::string lowerCase(std::string code);

 private:
  Routine GetOTP();
  void accepted();
  bool isCorrect_ = false;
};

}  // namespace horror
