// The roulette of the lives-out scene: items dealt onto the wheel's slots in a
// random order when the scene starts; a spin that slows down exponentially frame
// by frame; the result is the item of the slot nearest the pointer. The lives it
// is worth (`targetLife`) are given only by the operator's confirmation.
//
// Geometry: the slots are scene objects (normally children of the board, so they
// turn with it); distances are measured between world positions in the plane of
// the first two coordinates, in scene units.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/services/Math.h"
#include "platform/core/Registry.h"

namespace horror {

class Flowchart;
class Image;
class Text;

class Roulette : public Component {
 public:
  static constexpr float kMaxSlotDistance = 500;  // scene units; farther slots never win
  static constexpr float kStopSpeed = 0.01f;      // degrees per frame at which the wheel stops

  ObjectRef rouletteBoard;                           // the wheel; turns about its own z axis
  ObjectRef arrow;                                   // the fixed pointer
  std::vector<Asset> skillSprite;                    // item pictures, by item index (distinct)
  std::vector<ComponentRef<Image>> displayItemSlot;  // 0..itemCnt-1 the wheel's slots, itemCnt the result display
  int itemCnt = 6;
  ComponentRef<Flowchart> fc;
  ComponentRef<Text> rouletteResult;
  std::vector<std::string> ResultText;  // by item index
  std::vector<int> lifes;               // lives each item is worth, by item index
  int targetLife = 0;                   // lives won by the last decided spin

  // The spin button: executes the flowchart block "Spin".
  void RouletteButton();
  // Starts a spin (the "Spin" block calls it). Spins are not exclusive.
  void RouletteSpiner();

  // The item index dealt onto each slot, by slot.
  const std::vector<int>& resultIndexList() const { return resultIndexList_; }
  // Degrees the board has turned through all spins so far.
  double turned() const { return turned_; }

  // One frame's slow-down: speed - speed * min(2 * frameSeconds, 1).
  static float slowedSpeed(float speed, double frameSeconds);
  // The slot nearest `pointer` among those closer than kMaxSlotDistance, the lower
  // index on equal distances; -1 when none qualifies.
  static int nearestSlot(const std::vector<Vec2>& slots, Vec2 pointer);

  void onStart() override;

 private:
  Routine Spin();
  // Shows the result; false (and "에러" in the log) when no slot is near the pointer.
  bool decide();
  bool listsUsable(std::string& problem) const;

  std::vector<int> startList_;
  std::vector<int> resultIndexList_;
  double turned_ = 0;
};

}  // namespace horror
