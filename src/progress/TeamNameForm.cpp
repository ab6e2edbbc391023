/*
 * Connects an input field and a text to the team name held by TeamReporter. At start the field
 * gets the stored name and the text the name in use; Save hands the typed text to TeamReporter,
 * which cleans and stores it.
 */
#include "progress/TeamNameForm.h"

#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "progress/TeamReporter.h"

namespace horror {

void TeamNameForm::onStart() {
  if (InputField* f = field.get()) f->setTextWithoutNotify(engine().store().getString("teamName"));
  refresh();
}

void TeamNameForm::Save() {
  if (!TeamReporter::instance) {
    engine().log().write("team name: no team reporter");
    return;
  }
  InputField* f = field.get();
  TeamReporter::instance->SetTeamName(f ? f->text : std::string());
  // Read back from the store so the field shows the cleaned form: "  Owls " becomes "Owls".
  if (f) f->setTextWithoutNotify(engine().store().getString("teamName"));
  engine().log().write("team name saved");
  refresh();
}

void TeamNameForm::refresh() {
  Text* t = shown.get();
  if (!t) return;
  t->richText = false;
  t->text = TeamReporter::instance ? TeamReporter::instance->teamName() : std::string();
}

HORROR_COMPONENT(TeamNameForm) {
  t.field("field", &TeamNameForm::field).field("shown", &TeamNameForm::shown).op("Save", &TeamNameForm::Save);
}

}  // namespace horror
