// Fills the spelling mission's scene from the course when the scene starts: the
// four pictures are downloaded side by side through the HTTP client service, the
// place texts replace the placeholder in their labels, and stage 1's answer becomes
// the first accepted answer of its checker (as the course has it, not lowered).
// A picture whose download fails, or with no HTTP client, stays as it was.
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace horror {

class Image;
class InputFieldAnserChecker;
class Text;

class SpellManager : public Component {
 public:
  // Settings.
  ComponentRef<Image> spellImage1, spellBoard1, spellImage2, spellImage3;
  ComponentRef<Text> spellClear1, spellLoc1, spellLoc2, spellDes3, spellLoc3;
  ComponentRef<InputFieldAnserChecker> IFAC1;

  // Stage 1's answer as taken from the course.
  std::string spellAnswer1;

  void onStart() override;

 private:
  void download(const ComponentRef<Image>& image, const std::string& url);
  Routine Download(ComponentRef<Image> image, std::string url);
  void fill(const ComponentRef<Text>& label, const std::string& value);
};

}  // namespace horror
