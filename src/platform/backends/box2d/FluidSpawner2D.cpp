/*
 * Pours fluid as bare Box2D bodies and removes them again. Spawn creates the bodies and notes
 * their birth time, onFixedUpdate ends those older than the lifetime, and Restore, which disabling
 * also calls, destroys the rest. The fixtures carry no user data, so the world's contact and point
 * queries pass over them, though its explosions still push them. The list here holds plain body
 * pointers, so a body and its entry must go together.
 */
#include "platform/backends/box2d/FluidSpawner2D.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/WorldTransform.h"
#include "platform/backends/box2d/PhysicsWorld2D.h"

namespace horror {

void FluidSpawner2D::Restore() {
  if (world_)
    for (auto& p : particles_) world_->world().DestroyBody(p.body);
  particles_.clear();
}

void FluidSpawner2D::Spawn() {
  if (!isLive()) return;
  world_ = &PhysicsWorld2D::of(engine());
  ++spawns_;
  Vec3 at = worldPosition(gameObject());
  int n = std::max(0, particlesPerSpawn);
  b2CircleShape shape;
  shape.m_radius = std::max(0.005f, particleRadius);
  for (int i = 0; i < n; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    // Spread across the emitter's width, staggered so particles do not start stacked.
    float u = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f : 0;
    def.position.Set(at.x + u * spread, at.y + static_cast<float>(i % 3) * shape.m_radius);
    def.linearVelocity.Set(velocity.x, velocity.y);
    def.bullet = false;
    b2Body* b = world_->world().CreateBody(&def);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = 1;
    fd.friction = 0.05f;
    b->CreateFixture(&fd);
    particles_.push_back({b, engine().clock().time()});
  }
}

void FluidSpawner2D::SetLifetime(float seconds) {
  lifetime = std::max(0.0f, seconds);
  double now = isLive() ? engine().clock().time() : 0;
  for (auto& p : particles_) p.born = now;
}

std::vector<Vec2> FluidSpawner2D::particlePositions() const {
  std::vector<Vec2> out;
  for (auto& p : particles_) out.push_back({p.body->GetPosition().x, p.body->GetPosition().y});
  return out;
}

void FluidSpawner2D::onFixedUpdate() {
  if (lifetime <= 0 || !world_) return;
  double now = engine().clock().time();
  // The predicate is applied once to each particle, so destroying the body inside it cannot happen
  // twice.
  std::erase_if(particles_, [&](const Particle& p) {
    if (now - p.born < lifetime) return false;
    world_->world().DestroyBody(p.body);
    return true;
  });
}

HORROR_COMPONENT(FluidSpawner2D) {
  t.field("particlesPerSpawn", &FluidSpawner2D::particlesPerSpawn)
      .field("particleRadius", &FluidSpawner2D::particleRadius)
      .field("velocity", &FluidSpawner2D::velocity)
      .field("spread", &FluidSpawner2D::spread)
      .field("lifetime", &FluidSpawner2D::lifetime)
      .field("color", &FluidSpawner2D::color)
      .op("Restore", &FluidSpawner2D::Restore)
      .op("Spawn", &FluidSpawner2D::Spawn)
      .op("SetLifetime", &FluidSpawner2D::SetLifetime);
}

}  // namespace horror
