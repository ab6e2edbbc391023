/*
 * Sends the code typed by the operator to the web endpoint and acts on the reply. KeyCheck()
 * starts the coroutine GetOTP(), which takes the text before it suspends on the request and judges
 * the body once it resumes. A match hands control to accepted(), which either runs a flowchart
 * block or restores lives and changes scene; every other outcome ends in the refusal notices.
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

// Compares against the ASCII range by hand, so no locale is involved and the bytes of multi-byte
// UTF-8 letters pass untouched: "Ab7X" becomes "ab7x".
std::string MasterKeyChecker::lowerCase(std::string code) {
  for (char& c : code)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return code;
}

std::string MasterKeyChecker::loggedBody(const std::string& body) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < body.size() && i < kLoggedBytes; ++i) {
    // Unsigned, because a negative char would make the shifted index into kHex negative. A newline
    // (0x0A) comes out as "\x0a".
    const auto c = static_cast<unsigned char>(body[i]);
    // Doubled so that a literal "\x0a" in the body can be told from an escaped newline in the log.
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  if (body.size() > kLoggedBytes) out += "…";
  return out;
}

void MasterKeyChecker::KeyCheck() { startRoutine(GetOTP()); }

Routine MasterKeyChecker::GetOTP() {
  // Copied before the wait, so edits made while the request runs don't affect it. With no input
  // field an empty code is sent.
  const std::string code = lowerCase(_inputField ? _inputField->text : std::string());
  HttpResponse answer;
  if (HttpClient* http = engine().service<HttpClient>()) {
    auto request = http->postForm(OperatorAddress::check(OperatorAddress::base(engine().settings())),
                                  {FormPart{"SECRET_CODE", code}});
    answer = co_await request;
  } else {
    engine().log().write("MasterKeyChecker: no HTTP client");
  }
  // Status 0 stands for no answer; with any other status the body alone decides.
  const bool unanswered = answer.status == 0;
  engine().log().write("one-time code answer: " + loggedBody(answer.body));
  // Compared as sent: "Success" or "success\n" are refusals.
  isCorrect_ = !unanswered && answer.body == kAccepted;
  if (isCorrect_) {
    engine().log().write("one-time code accepted");
    accepted();
    isCorrect_ = false;
    co_return;
  }
  engine().log().write(unanswered ? "one-time code check: server unreachable"
                                  : "one-time code refused (status " + std::to_string(answer.status) + ")");
  if (GameObject* f = failed.get()) f->setActive(true);
  // Which of the two it was: the notice of no answer goes when an answer came.
  if (GameObject* u = unreachable.get()) u->setActive(unanswered);
}

void MasterKeyChecker::accepted() {
  if (!isRoulette) {
    if (_flowchart)
      _flowchart->executeBlock(completeBlock);
    else
      engine().log().write("MasterKeyChecker: no flowchart for " + completeBlock);
    return;
  }
  // Checked before anything changes, since targetLife is read through _roulette. The lives are
  // given before the scene change and stay given when there is no SceneMgr.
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
