// A 2D fluid pour: each Spawn emits `particlesPerSpawn` small dynamic circles of
// Box2D at the object's position, with the initial velocity and a little spread;
// they roll under the world's gravity and collide with the scene's solid shapes.
// Particles are bodies of the world only (no scene objects), so they are cheap.
// Restore removes every particle (back to the state before any pour).
// `lifetime` (seconds, 0 = forever) ends each particle that long after it was
// born; setting it restarts the clock of the particles alive then, so fluid
// already shown disappears `lifetime` seconds after the change.
#pragma once

#include <vector>

#include <box2d/box2d.h>

#include "platform/components/ParticleSource.h"
#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class PhysicsWorld2D;

class FluidSpawner2D : public Component, public ParticleSource {
 public:
  int particlesPerSpawn = 40;
  float particleRadius = 0.05f;  // world units
  Vec2 velocity{0, -1};          // metres per second
  float spread = 0.2f;           // world units, width of the emitter
  float lifetime = 0;            // seconds; 0 = particles never end
  Color color{0.55f, 0.03f, 0.05f, 1};  // how the particles are drawn

  void Restore();
  void Spawn();
  void SetLifetime(float seconds);

  int particleCount() const { return static_cast<int>(particles_.size()); }
  int spawnCount() const { return spawns_; }
  std::vector<Vec2> particlePositions() const override;
  float drawnRadius() const override { return particleRadius; }
  Color drawnColor() const override { return color; }

  void onFixedUpdate() override;
  void onDisable() override { Restore(); }

 private:
  struct Particle {
    b2Body* body;
    double born;  // clock time, seconds
  };
  PhysicsWorld2D* world_ = nullptr;
  std::vector<Particle> particles_;
  int spawns_ = 0;
};

}  // namespace horror
