/*
 * Checks an operator's course form and writes it to the course database as one batch. Input
 * validates the keys and the database reference obtained in onStart, and only then starts
 * AdminInput, which collects the fields into a write list and issues it. The routine then waits,
 * first for the loading indicator's fixed time and then for the batch outcome. Refused input and
 * failed writes share the same error object.
 */
#include "operator/CourseEditor.h"

#include "course/SecretCodeChecker.h"
#include "operator/CourseWrites.h"
#include "operator/WriteBatch.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Toggle.h"

namespace horror {

namespace {
constexpr double kIndicator = 1.0;  // seconds the loading indicator stays up
constexpr double kPoll = 0.1;       // seconds between tests of the write outcomes

// Answers the end of a sentence, such as "is empty", which the caller puts after the name of the
// field; nothing means the key is usable.
std::optional<std::string> keyProblem(const std::string& key) {
  if (key.empty()) return "is empty";
  if (!isValidDatabaseKey(key))
    return "holds a character the database does not accept in keys (. $ # [ ] / or a control character) "
           "or is too long";
  return std::nullopt;
}
}  // namespace

// The general key rules come first, then the lower-case rule: "Abc" passes the first and is
// refused by the second, because a player's entry would be looked up as "abc".
std::optional<std::string> CourseEditor::codeProblem(const std::string& code) {
  if (auto p = keyProblem(code)) return p;
  // Players' codes are lower-cased before the look-up (the same rule as the code form).
  if (SecretCodeChecker::lower(code) != code) return "holds capital letters, which players can never type";
  return std::nullopt;
}

// Unlike the secret code, a package key may hold capital letters.
std::optional<std::string> CourseEditor::packageKeyProblem(const std::string& key) { return keyProblem(key); }

// The short form of the same checks, as display text. The code flag adds the capital-letter rule,
// which is the sole problem codeProblem can still find at that point, since empty and invalid text
// have already returned.
std::optional<std::string> CourseEditor::problemNotice(const std::string& text, bool code) {
  if (text.empty()) return "비어 있음";
  if (!isValidDatabaseKey(text)) return "쓸 수 없는 글자";
  if (code && codeProblem(text)) return "대문자 불가";
  return std::nullopt;
}

// An unbound field reads as empty text, so it meets the same checks and substitutes as a field
// left blank.
std::string CourseEditor::textOf(const ComponentRef<InputField>& f) { return f ? f->text : std::string(); }
// An unbound toggle counts as off, which AdminInput stores as isImage "true".
bool CourseEditor::isOn(const ComponentRef<Toggle>& t) { return t && t->isOn; }

void CourseEditor::onStart() {
  Database* db = engine().service<Database>();
  // Without a database the reference is default-made; Input tests it with valid() before anything
  // is written.
  reference = db ? db->root() : DatabaseReference{};
}

void CourseEditor::showError(bool on) {
  if (GameObject* o = error.get()) o->setActive(on);
}

void CourseEditor::Input() {
  // Stored before the checks, so adminSession changes even when the form is then refused.
  adminSession = textOf(pacakge_name);
  std::optional<std::string> why;
  // The first problem found wins and the rest are not tested. An empty package key logs "course
  // not written: the package key is empty", whatever the code holds.
  if (auto p = packageKeyProblem(adminSession))
    why = "the package key " + *p;
  else if (auto c = codeProblem(textOf(secret_code)))
    why = "the secret code " + *c;
  else if (!reference.valid())
    why = "there is no course database";
  if (why) {
    engine().log().write("course not written: " + *why);
    showError(true);
    return;
  }
  // Removes the error of an earlier attempt; AdminInput can raise it again but does not clear it.
  showError(false);
  startRoutine(AdminInput());
}

// The form is read and the batch issued before the first co_await, so edits made during the waits
// do not reach the writes already sent.
Routine CourseEditor::AdminInput() {
  if (GameObject* o = loading.get()) o->setActive(true);

  const std::string K = adminSession;
  WriteList list;
  CourseWrites::owner(list, false);
  // Files the package key under the secret code, so that a code leads to its course. Both texts
  // have passed Input's checks, which matters because they serve as database keys.
  list.push_back({{"secret_code", textOf(secret_code)}, textOf(pacakge_name)});
  const std::string ownerId = reference.push().key();  // only tags the course
  CourseWrites::identity(list, K, ownerId, textOf(loc_name));

  // Holds references to the component's own members, so the table copies no handles and serves
  // only within this routine.
  struct Block {
    const ComponentRef<Toggle>& toggle;
    const ComponentRef<InputField>&lat, &lon, &image;
  };
  const Block blocks[5] = {{isImage1, lat1, lon1, loc_image1},
                           {isImage2, lat2, lon2, loc_image2},
                           {isImage3, lat3, lon3, loc_image3},
                           {isImage4, lat4, lon4, loc_image4},
                           {isImage5, lat5, lon5, loc_image5}};
  // Fills in for blank inputs: an empty latitude or longitude is written as "0" and an empty
  // picture as the text "null".
  auto orSubstitute = [](std::string s, const char* substitute) { return s.empty() ? std::string(substitute) : s; };
  for (int m = 1; m <= 5; ++m) {
    // Missions are numbered from 1 and the table from 0, so mission 5 uses blocks[4].
    const Block& b = blocks[m - 1];
    CourseWrites::Mission texts;
    texts.lat = orSubstitute(textOf(b.lat), "0");
    texts.lon = orSubstitute(textOf(b.lon), "0");
    texts.locImage = orSubstitute(textOf(b.image), "null");
    // The toggle is on for coordinate entry; the stored flag asks for the picture.
    texts.isImage = isOn(b.toggle) ? "false" : "true";
    if (m == 2) {
      // These texts go in without a substitute, so a blank input is passed on as empty text. The
      // first key is spelled with a capital I, unlike the member it is read from; the stored name
      // is the string.
      texts.extras = {{"spell01_Image_loc2", textOf(spell01_image_loc2)},
                      {"spell01_loc2", textOf(spell01_loc2)},
                      {"spell01_image_on_board2", textOf(spell01_image_on_board2)},
                      {"spell01_answer2", textOf(spell01_answer2)},
                      {"spell01_answer_loc2", textOf(spell01_answer_loc2)},
                      {"spell02_image_loc2", textOf(spell02_image_loc2)},
                      {"spell02_loc2", textOf(spell02_loc2)},
                      {"spell03_image_loc2", textOf(spell03_image_loc2)},
                      {"spell03_loc2", textOf(spell03_loc2)},
                      {"spell03_description2", textOf(spell03_description2)}};
    }
    // Missions 1, 4 and 5 leave extras empty.
    if (m == 3) texts.extras = {{"end_tag_loc3", textOf(end_tag_loc3)}};
    CourseWrites::mission(list, K, m, texts);
  }
  // The shared pointer keeps the batch available to this routine across the waits below.
  std::shared_ptr<WriteBatch> batch = WriteBatch::issue(reference, list, engine().logPtr(), "course write");

  co_await Wait::seconds(kIndicator);
  if (GameObject* o = loading.get()) o->setActive(false);

  // The indicator is a fixed delay; the outcome is reported whenever it is complete.
  while (!batch->done()) co_await Wait::seconds(kPoll);
  // Tested once all outcomes are in, so a single failed write among many is enough to show the
  // error. It appears no sooner than kIndicator after the issue, when the loading object is
  // already hidden.
  if (batch->failures() > 0) showError(true);
}

// An input is bound through its entry here and read by name in AdminInput, so adding one to the
// form takes a change in both places.
HORROR_COMPONENT(CourseEditor) {
  t.field("loc_name", &CourseEditor::loc_name)
      .field("pacakge_name", &CourseEditor::pacakge_name)
      .field("secret_code", &CourseEditor::secret_code)
      .field("isImage1", &CourseEditor::isImage1)
      .field("lat1", &CourseEditor::lat1)
      .field("lon1", &CourseEditor::lon1)
      .field("loc_image1", &CourseEditor::loc_image1)
      .field("isImage2", &CourseEditor::isImage2)
      .field("lat2", &CourseEditor::lat2)
      .field("lon2", &CourseEditor::lon2)
      .field("loc_image2", &CourseEditor::loc_image2)
      .field("spell01_image_loc2", &CourseEditor::spell01_image_loc2)
      .field("spell01_loc2", &CourseEditor::spell01_loc2)
      .field("spell01_answer2", &CourseEditor::spell01_answer2)
      .field("spell01_answer_loc2", &CourseEditor::spell01_answer_loc2)
      .field("spell01_image_on_board2", &CourseEditor::spell01_image_on_board2)
      .field("spell02_image_loc2", &CourseEditor::spell02_image_loc2)
      .field("spell02_loc2", &CourseEditor::spell02_loc2)
      .field("spell03_image_loc2", &CourseEditor::spell03_image_loc2)
      .field("spell03_loc2", &CourseEditor::spell03_loc2)
      .field("spell03_description2", &CourseEditor::spell03_description2)
      .field("isImage3", &CourseEditor::isImage3)
      .field("lat3", &CourseEditor::lat3)
      .field("lon3", &CourseEditor::lon3)
      .field("loc_image3", &CourseEditor::loc_image3)
      .field("end_tag_loc3", &CourseEditor::end_tag_loc3)
      .field("isImage4", &CourseEditor::isImage4)
      .field("lat4", &CourseEditor::lat4)
      .field("lon4", &CourseEditor::lon4)
      .field("loc_image4", &CourseEditor::loc_image4)
      .field("isImage5", &CourseEditor::isImage5)
      .field("lat5", &CourseEditor::lat5)
      .field("lon5", &CourseEditor::lon5)
      .field("loc_image5", &CourseEditor::loc_image5)
      .field("adminSession", &CourseEditor::adminSession)
      .field("loading", &CourseEditor::loading)
      .field("error", &CourseEditor::error)
      .op("Input", &CourseEditor::Input);
}

}  // namespace horror
