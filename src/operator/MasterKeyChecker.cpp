/*
 * Posts the typed one-time code to the operator server and acts on the reply. The check runs as a
 * routine that suspends until the response is in, then takes one of three ends: the unreachable
 * notice, the failed notice, or acceptance. Acceptance runs a flowchart block or, on the roulette,
 * gives lives and asks for the return to the mission.
 */
#include "operator/MasterKeyChecker.h"

#include "operator/OperatorAddress.h"
#include "platform/core/Engine.h"
#include "platform/services/Http.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/InputField.h"
#include "progress/GameManager.h"
#include "progress/SceneMgr.h"
#include "rewards/Roulette.h"

namespace horror {

// Changes only ASCII A to Z, independent of locale: "AbC1" becomes "abc1", and the bytes of other
// characters stay as they are.
std::string MasterKeyChecker::lowerCase(std::string code) {
  for (char& c : code)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return code;
}

// Returns the body only when it equals a listed word in full. The log line prints a fixed phrase
// for anything else, so arbitrary server text does not reach the log.
std::optional<std::string> MasterKeyChecker::protocolWord(const std::string& body) {
  for (const char* word : {kAccepted, "fail", "refused", "throttled"})
    if (body == word) return body;
  return std::nullopt;
}

void MasterKeyChecker::KeyCheck() { startRoutine(GetOTP()); }

Routine MasterKeyChecker::GetOTP() {
  // The text is copied before the wait, so editing the field meanwhile does not alter the code
  // being checked. A missing field sends an empty code.
  const std::string code = lowerCase(_inputField ? _inputField->text : std::string());
  HttpResponse answer;
  if (HttpClient* http = engine().service<HttpClient>()) {
    auto request = http->postForm(OperatorAddress::check(OperatorAddress::base(engine().settings())),
                                  {FormPart{"SECRET_CODE", code}});
    answer = co_await request;
  } else {
    engine().log().write("MasterKeyChecker: no HTTP client");
  }
  if (answer.status == 0) {
    // No answer arrived: nothing was refused, so nothing is shown as a refusal.
    engine().log().write("one-time code check: server unreachable");
    show(unreachable, failed);
    co_return;
  }
  const auto word = protocolWord(answer.body);
  engine().log().write("one-time code answer: " + word.value_or("(not a protocol word)"));
  // Compared as sent: "Success" or "success\n" are refusals.
  isCorrect_ = answer.body == kAccepted;
  engine().log().write(isCorrect_ ? "one-time code accepted"
                                  : "one-time code refused (status " + std::to_string(answer.status) + ")");
  // isCorrect_ holds only while accepted() runs and is cleared afterwards, so a pass is not
  // carried beyond this check.
  if (isCorrect_) {
    accepted();
    isCorrect_ = false;
  } else {
    show(failed, unreachable);
  }
}

// The two notices share their place on the screen: the one shown hides the other.
void MasterKeyChecker::show(ObjectRef& notice, ObjectRef& other) {
  // Either notice may be unset; the other is still switched.
  if (GameObject* o = other.get()) o->setActive(false);
  if (GameObject* n = notice.get()) n->setActive(true);
}

void MasterKeyChecker::accepted() {
  // Off the roulette the block named by completeBlock is the whole effect, and the return keeps
  // lives and scene untouched.
  if (!isRoulette) {
    if (_flowchart)
      _flowchart->executeBlock(completeBlock);
    else
      engine().log().write("MasterKeyChecker: no flowchart for " + completeBlock);
    return;
  }
  // Both are needed before anything is given: the Roulette supplies targetLife, the GameManager
  // applies it.
  if (!GameManager::instance || !_roulette) {
    engine().log().write("MasterKeyChecker: no GameManager or Roulette; no lives given");
    return;
  }
  GameManager::instance->Ressurection(_roulette->targetLife);
  if (SceneMgr::instance)
    SceneMgr::instance->SceneChange_SaveT();
  else
    engine().log().write("MasterKeyChecker: no SceneMgr to return to the mission");
}

HORROR_COMPONENT(MasterKeyChecker) {
  t.field("_flowchart", &MasterKeyChecker::_flowchart)
      .field("_inputField", &MasterKeyChecker::_inputField)
      .field("completeBlock", &MasterKeyChecker::completeBlock)
      .field("failed", &MasterKeyChecker::failed)
      .field("unreachable", &MasterKeyChecker::unreachable)
      .field("isRoulette", &MasterKeyChecker::isRoulette)
      .field("_roulette", &MasterKeyChecker::_roulette)
      .op("KeyCheck", &MasterKeyChecker::KeyCheck);
}

}  // namespace horror
