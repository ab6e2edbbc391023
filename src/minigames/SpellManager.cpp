/*
 * Fills the spelling scene from the loaded course at start: texts go into the labels'
 * placeholders, the first answer goes into the checker IFAC1, and pictures are fetched by one
 * coroutine each, so none waits for another. SaveManager::instance has to be set before onStart
 * runs, since the course is read just once.
 */
#include "minigames/SpellManager.h"

#include "course/PictureAddress.h"
#include "minigames/InputFieldAnserChecker.h"
#include "minigames/TypedText.h"
#include "platform/core/Engine.h"
#include "platform/services/Http.h"
#include "platform/core/Registry.h"
#include "platform/components/ui/Image.h"
#include "platform/components/ui/Text.h"
#include "progress/SaveManager.h"

namespace horror {

namespace {
bool webAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }
}  // namespace

void SpellManager::onStart() {
  const SaveManager* course = SaveManager::instance;
  if (!course) {
    engine().log().write("SpellManager: no course loaded, the scene keeps its own pictures and texts");
    return;
  }
  if (!engine().service<HttpClient>()) engine().log().write("SpellManager: no HTTP client, pictures stay as they are");
  download(spellImage1, course->spellImage1);
  spellAnswer1 = course->spellAnswer1;
  if (IFAC1) {
    // Only the first entry is replaced, so a list "a", "b" becomes the course's answer and "b". An
    // empty list needs push_back, as front() on it is undefined.
    if (IFAC1->answers.empty())
      IFAC1->answers.push_back(spellAnswer1);
    else
      IFAC1->answers.front() = spellAnswer1;
  }
  fill(spellClear1, course->spellClear1);
  download(spellBoard1, course->spellBoard1);
  fill(spellLoc1, course->spellLoc1);
  download(spellImage2, course->spellImage2);
  fill(spellLoc2, course->spellLoc2);
  fill(spellDes3, course->spellDes3);
  download(spellImage3, course->spellImage3);
  fill(spellLoc3, course->spellLoc3);
}

// The label's current text is the template and is overwritten by the result, so the original
// wording is gone afterwards.
void SpellManager::fill(const ComponentRef<Text>& label, const std::string& value) {
  if (label) label->text = fillPlaceholder(label->text, value);
}

void SpellManager::download(const ComponentRef<Image>& image, const std::string& address) {
  if (!image || !engine().service<HttpClient>()) return;
  // The check below is made on the resolved address, the one that is really requested.
  const std::string url = PictureAddress::resolve(engine().settings(), address);
  // Course addresses are outside input: only web addresses are fetched.
  if (!webAddress(url)) {
    engine().log().write("SpellManager: not a web address, picture unchanged: " + url);
    return;
  }
  startRoutine(Download(image, url));
}

// Both parameters are taken by value because the coroutine outlives download(): a reference to its
// local url would dangle after the first wait.
Routine SpellManager::Download(ComponentRef<Image> image, std::string url) {
  HttpClient* http = engine().service<HttpClient>();
  if (!http) co_return;
  Async<ImageResponse> request = http->getImage(url);
  // The image may disappear during this wait, so its reference is tested again before the texture
  // is set.
  const ImageResponse& answer = co_await request;
  // The picture shows the whole texture; a failed download leaves what was shown.
  if (answer.ok && answer.texture && image) image->setTexture(answer.texture);
}

HORROR_COMPONENT(SpellManager) {
  t.field("spellImage1", &SpellManager::spellImage1)
      .field("spellBoard1", &SpellManager::spellBoard1)
      .field("spellImage2", &SpellManager::spellImage2)
      .field("spellImage3", &SpellManager::spellImage3)
      .field("spellClear1", &SpellManager::spellClear1)
      .field("spellLoc1", &SpellManager::spellLoc1)
      .field("spellLoc2", &SpellManager::spellLoc2)
      .field("spellDes3", &SpellManager::spellDes3)
      .field("spellLoc3", &SpellManager::spellLoc3)
      .field("IFAC1", &SpellManager::IFAC1)
      .field("spellAnswer1", &SpellManager::spellAnswer1);
}

}  // namespace horror
