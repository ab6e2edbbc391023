// Pages through description panels, driven by the story's integer "CurrentDes"
// (pages 1..n; 0 shows nothing new). The arrows are live only within the pages.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Button.h"

namespace horror {

class ChangeDes : public Component {
 public:
  ComponentRef<Flowchart> fc;
  std::vector<std::string> blocks;   // one block per page
  std::vector<ObjectRef> gameDeses;  // one panel per page, each with a child "DesAnimation"
  ComponentRef<Button> left, right;
  int tempCD = 0;                    // the page seen on the previous frame

  void CDchange(int delta);
  void onUpdate() override;

 private:
  void changePage(int page);
};

}  // namespace horror
