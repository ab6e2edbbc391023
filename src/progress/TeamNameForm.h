// The navigation screen's team name row: shows the team's name and stores the one
// typed in (optional; an empty field brings the default "팀 N" back).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class InputField;
class Text;

class TeamNameForm : public Component {
 public:
  ComponentRef<InputField> field;
  ComponentRef<Text> shown;  // the name now, shown as written

  void Save();
  void onStart() override;

 private:
  void refresh();
};

}  // namespace horror
