// The authoring form's two duplicate checks. CheckSC() reads the typed secret
// code's own entry of the code index, "secret_code"/<code> (CodeIndex; the index
// itself is the operator's), CheckLOC() looks for the typed package key among the
// keys of "pacakge". A taken text shows `Error`; a text
// found free sets its flag; `OK` is shown exactly while both flags hold. Editing a
// field (TextChanged) withdraws its pass. Nothing is written.
//
// A check shows `Loading` at once, reads 0.1 s later and hides `Error` and
// `Loading` 2 s after the read began, whether or not the answer has come; a later
// answer still counts. Answers arrive on the database's worker thread and are
// processed in the next frame on the main thread, in the order they arrived,
// against the label's text at that moment (a code edited since its read is read
// again, as shown then, and that answer decides).
//
// The checks agree with the form: a code that the form would refuse (empty, a
// character the database does not accept in keys, a capital letter) or such a
// package key is not taken but unusable: `Unusable` is shown instead of `Error`,
// its label giving the reason, and the flag stays false. Codes are never logged;
// the code check logs how many entries it read (0 or 1). A free code passes even when the index is
// empty; an empty "pacakge" never passes the course name check.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class DuplicateCheck : public Component {
 public:
  ObjectRef scT;       // shows the form's code field text (a label or the field itself)
  ObjectRef locT;      // shows the form's package key field text
  bool isSC = false;   // the code was found free and not edited since
  bool isLOC = false;  // the package key was found free and not edited since
  ObjectRef Loading, Error, OK;
  ObjectRef Unusable;  // shown (its Text set to the reason) for a text the form would refuse

  void CheckSC();
  void CheckLOC();
  // `SC` true: the code field changed; false: the package key field changed.
  void TextChanged(bool SC);

  void onUpdate() override;

  struct Answer;

 private:
  Routine Checking(bool sc);
  // Starts one read: the code's entry (`sc`) or the "pacakge" node.
  void read(bool sc, const std::string& code);
  void process(const Answer& a);
  static std::string shownText(const ObjectRef& o);
  static void show(const ObjectRef& o, bool on);

  std::vector<std::shared_ptr<Answer>> pending_;
  std::shared_ptr<std::atomic<std::uint64_t>> arrivals_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace horror
