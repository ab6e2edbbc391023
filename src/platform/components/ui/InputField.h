// A text input field. Setting the text (typing) runs the on-change bindings with
// the new text; submitting (the confirm key) runs the on-submit bindings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Binding.h"
#include "platform/core/Component.h"

namespace horror {

class InputField : public Component {
 public:
  std::string text;
  std::string placeholder;
  bool interactable = true;
  int characterLimit = 0;  // 0: no limit; counted in UTF-8 code points
  bool password = false;   // shown as one dot per character (a key or code typed in view of others)
  Bindings onValueChanged;
  Bindings onSubmit;

  // Typing: replaces the text and notifies when it changed.
  void setText(std::string t);
  // Sets the text without notifying (code that fills or clears the field).
  void setTextWithoutNotify(std::string t) { text = std::move(t); }
  void submit();
  // What the screen shows of a text typed into this field: itself, or dots for a password.
  std::string shown(const std::string& typed) const;
  void addChangeListener(std::function<void(const std::string&)> fn) { changeListeners_.push_back(std::move(fn)); }
  void addSubmitListener(std::function<void(const std::string&)> fn) { submitListeners_.push_back(std::move(fn)); }

  bool focused() const { return focused_; }
  // The keyboard leaves the field (a tap elsewhere); a tap on it focuses it again.
  void unfocus() { focused_ = false; }
  void onTap() override;
  bool acceptsTap() const override { return true; }
  bool blocksTap() const override { return true; }
  void dump(DumpWriter& w) const override;

 private:
  std::vector<std::function<void(const std::string&)>> changeListeners_, submitListeners_;
  bool focused_ = false;

 public:
  // Registry entry points.
  void SetText(std::string t) { setText(std::move(t)); }
  void Submit() { submit(); }
};

}  // namespace horror
