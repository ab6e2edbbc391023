// The mission briefing of the navigation scene: the next mission's title and points,
// the place picture when the scene asks for it, the camera buttons armed with the
// mission's targets, and the story variable "Target". Filled once, when it starts.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

namespace horror {

class CameraBtn;
class Flowchart;
class Image;
class Text;

class CurrentMission : public Component {
 public:
  static CurrentMission* instance;  // declared for scenes; nothing sets or reads it

  std::vector<ComponentRef<Text>> missionTitle;  // both show the title
  std::vector<ComponentRef<Text>> missionPoint;  // both show the points, "300P"
  ComponentRef<CameraBtn> cb;
  // Declared copies of the mission context; the briefing reads SceneMgr instead.
  std::string _missionTitle;
  int _missionPoint = 0;
  std::string _targetAR, _targetQR, _toScene;
  ComponentRef<Flowchart> fc;
  bool isImage = false;                 // download the place picture
  std::vector<std::string> SceneNames;  // one mission scene per picture slot
  ComponentRef<Image> SceneImage;
  std::vector<Asset> SceneSprites;  // placeholder picture per slot

  static constexpr int kSlots = 5;
  // The picture address of a slot, from the course copy (slot order 0..4 holds the
  // place pictures of missions 1, 4, 3, 2, 5).
  static std::string slotPictureUrl(int slot);

  void SceneChange();  // opens the mission scene without a tag scan
  void onStart() override;
};

}  // namespace horror
