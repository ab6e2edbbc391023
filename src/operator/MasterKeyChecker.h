// The players' phone asks the operator web endpoint whether the one-time code the
// operator typed is right. Accepted ("success", exactly): on the roulette the won
// lives come back (at most three), the dead flag clears and the saved mission
// scene loads; elsewhere the block `completeBlock` runs. Anything else, no answer at
// all included, is a refusal: `failed` is shown (the scene hides it again). When no
// answer came and the scene names an `unreachable` notice, that is shown beside it,
// so the operator knows the same code may be sent again.
// The code is never written to the log; the answer is, escaped and cut to 64 bytes.
#pragma once

#include <cstddef>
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
  ObjectRef unreachable;                 // shown beside `failed` when no answer came
  bool isRoulette = false;
  ComponentRef<Roulette> _roulette;  // its targetLife, on the roulette

  // The confirm button: starts one check; several taps start several checks.
  void KeyCheck();

  // The code as sent: ASCII letters in lower case, everything else unchanged.
  static std::string lowerCase(std::string code);
  // The answer as logged: printable ASCII kept, other bytes and "\\" as escapes, the
  // first kLoggedBytes bytes only ("…" marks a cut).
  static constexpr std::size_t kLoggedBytes = 64;
  static std::string loggedBody(const std::string& body);

 private:
  Routine GetOTP();
  void accepted();
  bool isCorrect_ = false;
};

}  // namespace horror
