// The course authoring form. Input() takes the typed package key and starts the
// course write: the owner record (without "isSkip"), the code index entry, the
// course identity and the five missions with the standard assignment, 66 set
// operations issued in the frame of the tap without waiting for any. The loading
// indicator shows for a fixed 1 s.
//
// The typed secret code and package key become keys of database paths, so they
// are checked first: a key that is empty or holds . $ # [ ] / or a control
// character, and a code with a capital letter (players' input is lower-cased
// before the look-up, so such a code could never be opened), are refused: nothing
// is written, `error` is shown and the log says why (never the code itself).
// When any write of an accepted course fails, `error` is shown once every outcome
// is in, and the log counts the failures.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/services/Database.h"
#include "platform/core/Handle.h"

namespace horror {

class InputField;
class Toggle;
class WriteBatch;

class CourseEditor : public Component {
 public:
  ComponentRef<InputField> loc_name, pacakge_name, secret_code;
  ComponentRef<Toggle> isImage1;  // on: coordinate entry (stored "isImage1" = "false")
  ComponentRef<InputField> lat1, lon1, loc_image1;
  ComponentRef<Toggle> isImage2;
  ComponentRef<InputField> lat2, lon2, loc_image2;
  ComponentRef<InputField> spell01_image_loc2, spell01_loc2, spell01_answer2, spell01_answer_loc2,
      spell01_image_on_board2, spell02_image_loc2, spell02_loc2, spell03_image_loc2, spell03_loc2, spell03_description2;
  ComponentRef<Toggle> isImage3;
  ComponentRef<InputField> lat3, lon3, loc_image3, end_tag_loc3;
  ComponentRef<Toggle> isImage4;
  ComponentRef<InputField> lat4, lon4, loc_image4;
  ComponentRef<Toggle> isImage5;
  ComponentRef<InputField> lat5, lon5, loc_image5;
  std::string adminSession;  // package key of the write under way
  ObjectRef loading;         // shown for 1 s while a write runs
  ObjectRef error;           // shown when the form refuses its input or a write failed

  void Input();

  // Why `code` cannot be a players' secret code, or nothing when it can.
  static std::optional<std::string> codeProblem(const std::string& code);
  // Why `key` cannot be a package key, or nothing when it can.
  static std::optional<std::string> packageKeyProblem(const std::string& key);
  // The reason in the screen's words (short, for the duplicate checks' notice), or
  // nullopt when the text is usable: `code` for a secret code, else a package key.
  static std::optional<std::string> problemNotice(const std::string& text, bool code);

  void onStart() override;

 private:
  Routine AdminInput();
  void showError(bool on);
  static std::string textOf(const ComponentRef<InputField>& f);
  static bool isOn(const ComponentRef<Toggle>& t);

  DatabaseReference reference;  // the database root, taken when the component starts
};

}  // namespace horror
