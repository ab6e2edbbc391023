#include "operator/DuplicateCheck.h"

#include <algorithm>

#include "course/CodeIndex.h"
#include "operator/CourseEditor.h"
#include "platform/services/Database.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"

namespace horror {

namespace {
constexpr double kBeforeRead = 0.1;  // seconds from the tap to the read
constexpr double kShown = 2.0;       // seconds from the read to hiding Loading and Error
}  // namespace

// One check's answer: written on the worker thread, published by `done`.
struct DuplicateCheck::Answer {
  Completion done;
  bool sc = true;  // the code check (else the course name check)
  bool ok = false;
  std::string error;
  std::string code;               // the code check: the code whose entry was read
  bool found = false;             // ... and the index holds it
  std::vector<std::string> keys;  // the course name check: child keys in the database's order
  std::uint64_t arrival = 0;
};

std::string DuplicateCheck::shownText(const ObjectRef& o) {
  GameObject* g = o.get();
  if (!g) return {};
  if (auto* t = g->getComponent<Text>()) return t->text;
  if (auto* f = g->getComponent<InputField>()) return f->text;
  return {};
}

void DuplicateCheck::show(const ObjectRef& o, bool on) {
  if (GameObject* g = o.get()) g->setActive(on);
}

void DuplicateCheck::CheckSC() { startRoutine(Checking(true)); }
void DuplicateCheck::CheckLOC() { startRoutine(Checking(false)); }

void DuplicateCheck::TextChanged(bool SC) { (SC ? isSC : isLOC) = false; }

Routine DuplicateCheck::Checking(bool sc) {
  show(Loading, true);
  co_await Wait::seconds(kBeforeRead);
  read(sc, sc ? shownText(scT) : std::string());
  co_await Wait::seconds(kShown);
  show(Error, false);
  show(Unusable, false);
  show(Loading, false);
}

void DuplicateCheck::read(bool sc, const std::string& code) {
  Database* db = engine().service<Database>();
  if (!db) {
    engine().log().write(std::string(sc ? "code check" : "course name check") + ": no course database");
    return;
  }
  auto answer = std::make_shared<Answer>();
  answer->sc = sc;
  answer->code = code;
  pending_.push_back(answer);
  auto arrived = [answer, arrivals = arrivals_] {
    answer->arrival = arrivals->fetch_add(1, std::memory_order_relaxed);
    answer->done.markDone();
  };
  if (sc) {
    CodeIndex::lookUp(db->root(), CodeIndex::kPlayers, code, [answer, arrived](const CodeEntry& e) {
      answer->ok = e.ok;
      answer->error = e.error;
      answer->found = e.found;
      arrived();
    });
  } else {
    db->root().child("pacakge").read([answer, arrived](const DbRead& r) {
      answer->ok = r.ok;
      answer->error = r.error;
      if (r.ok)
        for (const auto& child : r.snapshot.children()) answer->keys.push_back(child.key());
      arrived();
    });
  }
}

void DuplicateCheck::process(const Answer& a) {
  Log& log = engine().log();
  const char* what = a.sc ? "code check" : "course name check";
  if (!a.ok) {
    log.write(std::string(what) + " failed: " + (a.error.empty() ? "read failed" : a.error));
    return;
  }
  const std::string text = shownText(a.sc ? scT : locT);
  auto problem = a.sc ? CourseEditor::codeProblem(text) : CourseEditor::packageKeyProblem(text);
  // The answer is about the code as it was when read; for a code edited since, the
  // code shown now is asked about, and that answer decides.
  if (a.sc && text != a.code && !problem) {
    read(true, text);
    return;
  }
  bool& flag = a.sc ? isSC : isLOC;
  bool taken = false, free = false;
  if (a.sc) {
    log.write(a.found ? "1" : "0");  // entries read; the codes themselves are secrets
    taken = a.found;
    free = !a.found;
  } else {
    for (const auto& key : a.keys) {
      log.write(key);
      if (key == text) taken = true;
    }
    free = !taken && !a.keys.empty();  // an empty node never passes
  }
  if (problem) {
    // Not taken, whatever the index holds: no player or course could use it.
    log.write(std::string(what) + ": the " + (a.sc ? "secret code " : "package key ") + *problem);
    flag = false;
    if (GameObject* u = Unusable.get())
      if (auto* label = u->getComponent<Text>()) label->text = CourseEditor::problemNotice(text, a.sc).value_or("");
    show(Error, false);
    show(Unusable, true);
  } else if (taken) {
    flag = false;
    show(Unusable, false);
    show(Error, true);
  } else if (free) {
    flag = true;
  }
}

void DuplicateCheck::onUpdate() {
  if (!pending_.empty()) {
    std::vector<std::shared_ptr<Answer>> ready, waiting;
    for (auto& a : pending_) (a->done.ready() ? ready : waiting).push_back(std::move(a));
    pending_ = std::move(waiting);
    std::sort(ready.begin(), ready.end(), [](auto& x, auto& y) { return x->arrival < y->arrival; });
    for (auto& a : ready) process(*a);
  }
  show(OK, isSC && isLOC);
}

HORROR_COMPONENT(DuplicateCheck) {
  t.field("scT", &DuplicateCheck::scT)
      .field("locT", &DuplicateCheck::locT)
      .field("isSC", &DuplicateCheck::isSC)
      .field("isLOC", &DuplicateCheck::isLOC)
      .field("Loading", &DuplicateCheck::Loading)
      .field("Error", &DuplicateCheck::Error)
      .field("OK", &DuplicateCheck::OK)
      .field("Unusable", &DuplicateCheck::Unusable)
      .op("CheckSC", &DuplicateCheck::CheckSC)
      .op("CheckLOC", &DuplicateCheck::CheckLOC)
      .op("TextChanged", &DuplicateCheck::TextChanged);
}

}  // namespace horror
