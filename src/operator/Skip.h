// At the start of a story section: the operator's skip flag of the course database
// ("true" exactly) hides the choice and the code entry and runs the block "SignUp";
// any other value runs the block "Choice". Makes no network request.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Flowchart;

class Skip : public Component {
 public:
  ComponentRef<Flowchart> flowchart;
  ObjectRef choice;      // hidden when the skip flag is on
  ObjectRef secretcode;  // hidden when the skip flag is on
  ObjectRef holder;      // shown when the decision starts

  void SkipCheck();

 private:
  Routine PostNetwork();
};

}  // namespace horror
