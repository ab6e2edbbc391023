// The title's code-entry form: the confirm button calls Checking(), which hands
// the lower-cased field text to CourseStore and shows the loading indicator while
// the download runs; then either runs the flowchart block named by `clear` (and
// writes the local key "secretcode") or empties the field. A confirm while a
// download runs is ignored.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Flowchart;
class InputField;
class Text;
class CourseStore;

class SecretCodeChecker : public Component {
 public:
  ComponentRef<Flowchart> fc;          // the title's story flowchart
  std::string code;                    // scene data, unused by the behaviour
  std::vector<std::string> codes;      // scene data, unused by the behaviour
  std::string clear;                   // block run once a course has arrived
  ComponentRef<InputField> _inputField;
  ObjectRef loadingObj;                // shown while the download runs
  ComponentRef<CourseStore> fbc;       // the CourseStore to use; CourseStore::instance when unset
  ObjectRef fbi;                       // the object of the course editor (operator side); unused here
  ComponentRef<Text> testT;            // scene data, unused by the behaviour

  void Checking();
  void CheckingAdmin();

  // ASCII letters to lower case; other bytes (UTF-8 Hangul among them) unchanged.
  static std::string lower(std::string s);

 private:
  CourseStore* store() const;
  Routine CheckLoop();
};

}  // namespace horror
