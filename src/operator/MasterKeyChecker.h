// The players' phone asks the operator web endpoint whether the one-time code the
// operator typed is right. Accepted ("success", exactly): on the roulette the won
// lives come back (at most three), the dead flag clears and the saved mission
// scene loads; elsewhere the block `completeBlock` runs. Refused (any other
// answer): `failed` is shown. No answer at all (the server cannot be reached) is
// no refusal: `unreachable` is shown instead and the typed code can be sent again.
// The code is never written to the log; the answer only when it is one of the
// endpoint's fixed words, so that a code sent back by a wrong server stays out.
#pragma once

#include <optional>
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
  ObjectRef unreachable;                 // shown when no answer came; the scene hides it again
  bool isRoulette = false;
  ComponentRef<Roulette> _roulette;  // its targetLife, on the roulette

  // The confirm button: starts one check; several taps start several checks.
  void KeyCheck();

  // The code as sent: ASCII letters in lower case, everything else unchanged.
  static std::string lowerCase(std::string code);
  // The answer as it may be logged: one of the endpoint's fixed words, else nullopt.
  static std::optional<std::string> protocolWord(const std::string& body);

 private:
  Routine GetOTP();
  void accepted();
  static void show(ObjectRef& notice, ObjectRef& other);
  bool isCorrect_ = false;
};

}  // namespace horror
