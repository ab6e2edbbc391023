// Play-script command for the operator's side: `type-shown FIELD LABEL` types into
// the input field FIELD the text LABEL shows (the operator reading the code off
// the display and typing it on the players' phone). The text is not echoed.
#include "platform/core/Engine.h"
#include "platform/script/Script.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"

namespace horror {

namespace {

[[maybe_unused]] const bool registered = [] {
  ScriptCommands::global().add({"type-shown", 2, 2, "type-shown FIELD LABEL   (types what LABEL shows)",
                                [](ScriptHost& h, const ScriptLine& l) -> StepResult {
                                  Engine& e = h.engine();
                                  GameObject* f = e.findAny(l.args[0]);
                                  GameObject* t = e.findAny(l.args[1]);
                                  auto* field = f ? f->getComponent<InputField>() : nullptr;
                                  auto* label = t ? t->getComponent<Text>() : nullptr;
                                  if (!field) return "\"" + l.args[0] + "\" has no input field";
                                  if (!label) return "\"" + l.args[1] + "\" has no text label";
                                  if (label->text.empty()) return "\"" + l.args[1] + "\" shows nothing";
                                  field->setText(label->text);
                                  e.step();
                                  return std::nullopt;
                                }});
  return true;
}();

}  // namespace

}  // namespace horror
