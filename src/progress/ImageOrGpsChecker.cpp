/*
 * Shows either the picture objects or the GPS objects for the saved mission scene. onStart() finds
 * the SaveManager, and each late update compares its saved scene with the five mission scenes, so
 * a save point that changes later is picked up.
 */
#include "progress/ImageOrGpsChecker.h"

#include "course/MissionRecord.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "progress/SaveManager.h"

namespace horror {

void ImageOrGpsChecker::onStart() {
  if (GameObject* o = engine().find("GameManager"))
    if (o->getComponent<SaveManager>()) sm = o->componentRef<SaveManager>();
  if (!sm) engine().log().write("ImageOrGpsChecker: no SaveManager on GameManager");
}

void ImageOrGpsChecker::onLateUpdate() {
  SaveManager* s = sm.get();
  // No save point yet: nothing to decide, even against a course with empty scene names.
  if (!s || s->savedTScene.empty()) return;
  const std::string* selected = nullptr;
  // Both arrays are paired by index: a saved scene equal to tScene3 selects isImage3. If two
  // missions share a scene name, the lower number wins.
  const std::string* scenes[] = {&s->tScene1, &s->tScene2, &s->tScene3, &s->tScene4, &s->tScene5};
  const std::string* flags[] = {&s->isImage1, &s->isImage2, &s->isImage3, &s->isImage4, &s->isImage5};
  for (int i = 0; i < 5 && !selected; ++i)
    if (s->savedTScene == *scenes[i]) selected = flags[i];
  // An unknown scene leaves both groups as they were.
  if (!selected) return;
  const bool picture = MissionRecord::showsPlacePicture(*selected);
  if (imageObjs) imageObjs->setActive(picture);
  if (gpsObjs) gpsObjs->setActive(!picture);
  isUpdated = true;
}

HORROR_COMPONENT(ImageOrGpsChecker) {
  t.field("codes", &ImageOrGpsChecker::codes)
      .field("imageObjs", &ImageOrGpsChecker::imageObjs)
      .field("gpsObjs", &ImageOrGpsChecker::gpsObjs)
      .field("sm", &ImageOrGpsChecker::sm)
      .field("isUpdated", &ImageOrGpsChecker::isUpdated);
}

}  // namespace horror
