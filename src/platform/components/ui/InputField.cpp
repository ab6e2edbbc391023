/*
 * Holds the typing, submitting, focus and display logic of a text field. Typed text is cut to the
 * limit, compared with the old text and, if different, passed first to the scene's bindings and
 * then to listeners added in code. A tap gives focus, and an accepted submit takes it away before
 * the handlers run.
 */
#include "platform/components/ui/InputField.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/ScreenDump.h"

namespace horror {

namespace {
// Cuts a UTF-8 text after `limit` code points.
std::string limitCodePoints(const std::string& s, int limit) {
  if (limit <= 0) return s;
  int count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only bytes that start a code point count; continuation bytes look like 10xxxxxx. With limit
    // 2, "añb" is cut at byte 3, which keeps "añ" whole.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == limit) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}
}  // namespace

void InputField::setText(std::string t) {
  // Cutting comes before comparing, so typing "abcd" over "abc" with limit 3 notifies nobody.
  t = limitCodePoints(t, characterLimit);
  if (t == text) return;
  text = std::move(t);
  invokeAll(onValueChanged, engine(), Arg{text});
  // A copy, so that a listener may add others while the loop runs.
  auto copy = changeListeners_;
  for (auto& fn : copy) fn(text);
}

void InputField::submit() {
  if (!interactable || !isLive()) return;
  focused_ = false;
  invokeAll(onSubmit, engine(), Arg{text});
  auto copy = submitListeners_;
  for (auto& fn : copy) fn(text);
}

std::string InputField::shown(const std::string& typed) const {
  if (!password) return typed;
  std::string dots;
  for (char c : typed)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) dots += "\u2022";
  return dots;
}

void InputField::onTap() {
  if (!interactable) return;
  focused_ = true;
  engine().log().write("keyboard: " + gameObject().name);
}

void InputField::dump(DumpWriter& w) const {
  std::string state = interactable ? "" : "not interactable";
  if (focused_) state += state.empty() ? "focused" : " focused";
  // An empty field shows its placeholder undotted, even for a password; a focused one is then
  // marked "focused placeholder".
  w.add("Input", text.empty() ? placeholder : shown(text), text.empty() && !placeholder.empty() ? state + (state.empty() ? "placeholder" : " placeholder") : state);
}

HORROR_COMPONENT(InputField) {
  t.field("text", &InputField::text)
      .field("placeholder", &InputField::placeholder)
      .field("interactable", &InputField::interactable)
      .field("characterLimit", &InputField::characterLimit)
      .field("password", &InputField::password)
      .field("onValueChanged", &InputField::onValueChanged)
      .field("onSubmit", &InputField::onSubmit)
      .op("SetText", &InputField::SetText)
      .op("Submit", &InputField::Submit);
}

}  // namespace horror
