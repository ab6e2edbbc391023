/*
 * Tracks the maze's current ball: SpawnBall copies the template and keeps a reference to the copy,
 * DestroyBall replaces it, and GameOver removes it and starts the closing block.
 */
#include "minigames/MakeWay.h"

#include "platform/core/Engine.h"
#include "platform/core/Instantiate.h"
#include "platform/core/Registry.h"

namespace horror {

MakeWay* MakeWay::instance = nullptr;

MakeWay::~MakeWay() {
  // The test keeps a newer MakeWay registered when an older one is destroyed after it.
  if (instance == this) instance = nullptr;
}

void MakeWay::SpawnBall() {
  GameObject* parent = start.get();
  GameObject* source = ballTemplate.get();
  if (!parent || !source) {
    engine().log().write("MakeWay: no start or ball template");
    return;
  }
  GameObject* b = instantiate(engine(), *source, parent);
  // A failed copy empties the reference, so it does not keep naming the previous ball.
  ball = b ? b->ref() : ObjectRef();
}

void MakeWay::DestroyBall() {
  if (GameObject* b = ball.get()) b->destroy();
  SpawnBall();
}

void MakeWay::GameOver() {
  if (GameObject* b = ball.get()) b->destroy();
  ball = ObjectRef();
  if (fc) fc->executeBlock("Clear_01");
}

HORROR_COMPONENT(MakeWay) {
  t.field("start", &MakeWay::start)
      .field("ballTemplate", &MakeWay::ballTemplate)
      .field("fc", &MakeWay::fc)
      .op("SpawnBall", &MakeWay::SpawnBall)
      .op("DestroyBall", &MakeWay::DestroyBall)
      .op("GameOver", &MakeWay::GameOver);
}

}  // namespace horror
