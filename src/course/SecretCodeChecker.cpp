/*
 * Passes a typed code to CourseStore and waits for the outcome in a routine. Checking() starts the
 * request and then CheckLoop(), which polls the store's isChecking flag about every 0.1 s and
 * reads isChecked once that flag is clear. The two flags are the only result the form gets back.
 */
#include "course/SecretCodeChecker.h"

#include "course/CourseStore.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"

namespace horror {

// Only bytes from 'A' to 'Z' change, so "AB12" becomes "ab12". Bytes of multi-byte UTF-8
// characters lie outside that range.
std::string SecretCodeChecker::lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

CourseStore* SecretCodeChecker::store() const { return fbc ? fbc.get() : CourseStore::instance; }

void SecretCodeChecker::Checking() {
  CourseStore* s = store();
  if (!s) {
    engine().log().write("SecretCodeChecker: no CourseStore");
    return;
  }
  // One download at a time: a second confirm would reset the running one's flags.
  if (s->isChecking.load(std::memory_order_acquire)) return;
  // The request goes out before the routine starts, because CheckLoop() takes a clear isChecking
  // flag to mean that the download is over.
  s->CallOutput(lower(_inputField ? _inputField->text : std::string()));
  startRoutine(CheckLoop());
}

// Runs the same block as a successful check, but without a download and without writing
// "secretcode".
void SecretCodeChecker::CheckingAdmin() {
  if (fc) fc->executeBlock(clear);
}

Routine SecretCodeChecker::CheckLoop() {
  CourseStore* s = store();
  // The routine waits across frames, so it holds a reference that can be tested again after each
  // wait. If the store goes away, the loop ends, the indicator is hidden and the field is emptied
  // as after a failed check.
  ComponentRef<CourseStore> ref = s ? ComponentRef<CourseStore>(s->gameObject().ref(), s) : ComponentRef<CourseStore>{};
  while (ref && ref->isChecking.load(std::memory_order_acquire)) {
    if (GameObject* o = loadingObj.get()) o->setActive(true);
    co_await Wait::seconds(0.1);
  }
  if (GameObject* o = loadingObj.get()) o->setActive(false);
  if (ref && ref->isChecked.load(std::memory_order_acquire)) {
    if (fc) fc->executeBlock(clear);
    engine().store().setString("secretcode", lower(_inputField ? _inputField->text : std::string()));
  } else if (_inputField) {
    _inputField->setTextWithoutNotify("");
  }
}

HORROR_COMPONENT(SecretCodeChecker) {
  t.field("fc", &SecretCodeChecker::fc)
      .field("code", &SecretCodeChecker::code)
      .field("codes", &SecretCodeChecker::codes)
      .field("clear", &SecretCodeChecker::clear)
      .field("_inputField", &SecretCodeChecker::_inputField)
      .field("loadingObj", &SecretCodeChecker::loadingObj)
      .field("fbc", &SecretCodeChecker::fbc)
      .field("fbi", &SecretCodeChecker::fbi)
      .field("testT", &SecretCodeChecker::testT)
      .op("Checking", &SecretCodeChecker::Checking)
      .op("CheckingAdmin", &SecretCodeChecker::CheckingAdmin);
}

}  // namespace horror
