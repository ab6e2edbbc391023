/*
 * Runs the frame loop and manages the life of scenes, objects and components. step() takes each
 * frame through a fixed order of phases, and the per-component phases walk a snapshot of
 * components_, the flat list of registered components. Objects enter through awaken(), which
 * registers a whole tree before activating it, and leave through teardown(), which marks them
 * destroyed. Destroys and scene loads requested during a frame are only recorded, then carried out
 * in endOfFrame(), so that the running phases do not lose the objects they walk.
 */
#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/simulated/ScriptedSensors.h"
#include "platform/simulated/MemoryKeyValueStore.h"

namespace horror {

// The initialisers read config_, not the moved-from parameter, so config_ must be declared before
// the members built from it. The empty scene keeps scene_ non-null for lookups made before the
// first load.
Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      log_(config_.log ? config_.log : std::make_shared<Log>()),
      clock_(config_.clock, config_.frameDelta),
      random_(config_.seed),
      store_(config_.store ? config_.store : std::make_shared<MemoryKeyValueStore>()),
      location_(std::make_shared<ScriptedLocation>()),
      gyroscope_(std::make_shared<ScriptedGyroscope>()),
      accelerometer_(std::make_shared<ScriptedAccelerometer>()),
      audio_(std::make_shared<RecordingAudio>()),
      video_(std::make_shared<RecordingVideo>()),
      scene_(std::make_unique<Scene>("")) {}

Engine::~Engine() {
  // Tear down in an orderly way, so that components see onDisable / onDestroy and
  // routines end before the services they use go away.
  for (auto& r : std::vector(scene_->roots())) teardown(*r);
  // Persistent roots go after the scene's, and the store is flushed last so that values written in
  // onDestroy are included.
  for (auto& r : std::vector(persistent_)) teardown(*r);
  store_->flush();
}

// ---- scenes --------------------------------------------------------------------

void Engine::loadScene(std::string name) { pendingScene_ = std::move(name); }

// Takes a bare name, not a path: a slash or ".." anywhere in it is refused. The folders are tried
// in order, so the first one holding NAME.scene.json wins.
std::optional<std::filesystem::path> Engine::findSceneFile(std::string_view name) const {
  if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
    return std::nullopt;
  for (auto& dir : config_.scenePaths) {
    auto p = dir / (std::string(name) + ".scene.json");
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

bool Engine::loadSceneNow(const std::string& name) {
  auto file = findSceneFile(name);
  if (!file) {
    log_->write("scene not found: " + name);
    return false;
  }
  SceneLoader loader(*this);
  auto result = loader.load(*file);
  // The new scene is built before the old one is torn down, so a failed load leaves the current
  // scene in place.
  if (!result.scene) {
    log_->write("scene not loaded: " + result.error);
    return false;
  }
  setScene(std::move(result.scene));
  log_->write("scene opened: " + name);
  return true;
}

void Engine::setScene(std::unique_ptr<Scene> scene) {
  store_->flush();
  for (auto& s : systems_) s->sceneUnloading(*this);
  for (auto& r : std::vector(scene_->roots())) teardown(*r);
  // The list holds raw pointers, so the old scene's components must be dropped from it before the
  // assignment below releases their objects.
  compactComponents();
  scene_ = std::move(scene);
  for (auto& r : std::vector(scene_->roots())) awaken(*r);
}

const std::string& Engine::activeSceneName() const { return scene_->name(); }

// Searches active objects, the scene's before the persistent ones. For a path, the first part must
// be the persistent root's own name and findPath takes the rest: "Hud/Bar/Fill" looks for
// "Bar/Fill" under "Hud".
GameObject* Engine::find(std::string_view nameOrPath) const {
  if (auto* o = scene_->find(nameOrPath, false)) return o;
  for (auto& p : persistent_) {
    if (!p->activeInHierarchy() || p->destroyed()) continue;
    if (nameOrPath.find('/') == std::string_view::npos) {
      if (auto* f = findByName(*p, nameOrPath, false)) return f;
    } else if (nameOrPath.substr(0, nameOrPath.find('/')) == p->name) {
      auto* f = p->findPath(nameOrPath.substr(nameOrPath.find('/') + 1));
      if (f && f->activeInHierarchy()) return f;
    }
  }
  return nullptr;
}

GameObject* Engine::findAny(std::string_view nameOrPath) const {
  if (auto* o = scene_->find(nameOrPath, true)) return o;
  for (auto& p : persistent_) {
    if (p->destroyed()) continue;
    if (nameOrPath.find('/') == std::string_view::npos) {
      if (auto* f = findByName(*p, nameOrPath, true)) return f;
    } else if (nameOrPath.substr(0, nameOrPath.find('/')) == p->name) {
      if (auto* f = p->findPath(nameOrPath.substr(nameOrPath.find('/') + 1))) return f;
    }
  }
  return nullptr;
}

GameObject& Engine::createObject(std::string name, GameObject* parent) {
  auto o = std::make_shared<GameObject>(*this, std::move(name));
  GameObject& ref = *o;
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
    // Under a parent that is not in the scene yet, the object stays dormant; awakening the
    // parent's tree later picks it up.
    if (parent->inScene_) awaken(ref);
  } else {
    scene_->addRoot(o);
    awaken(ref);
  }
  return ref;
}

GameObject& Engine::adopt(std::shared_ptr<GameObject> tree, GameObject* parent) {
  GameObject& ref = *tree;
  if (parent) {
    tree->parent_ = parent;
    parent->children_.push_back(std::move(tree));
    if (parent->inScene_) awaken(ref);
  } else {
    scene_->addRoot(std::move(tree));
    awaken(ref);
  }
  return ref;
}

bool Engine::reparent(GameObject& object, GameObject* newParent) {
  if (object.persistent_ || object.destroyed_) return false;
  // The walk starts at the new parent itself, so both self-parenting and moving under a descendant
  // are refused.
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == &object) return false;
  if (object.parent_ == newParent) return true;
  std::shared_ptr<GameObject> keep;
  if (object.parent_) {
    auto& sib = object.parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == &object; });
    if (it == sib.end()) return false;
    // Holds the object while it is in neither list, as erasing the entry could otherwise free it.
    keep = *it;
    sib.erase(it);
  } else {
    keep = scene_->takeRoot(object);
    if (!keep) return false;
  }
  object.parent_ = newParent;
  if (newParent)
    newParent->children_.push_back(std::move(keep));
  else
    scene_->addRoot(std::move(keep));
  object.refreshHierarchy(newParent ? newParent->activeInHierarchy_ : true);
  return true;
}

void Engine::markPersistent(GameObject& object) {
  if (object.parent_ || object.persistent_) return;  // only roots persist, as a whole
  // Taken out of the scene's roots, so that setScene() no longer tears it down.
  auto p = scene_->takeRoot(object);
  if (!p) return;
  object.persistent_ = true;
  persistent_.push_back(std::move(p));
}

std::vector<GameObject*> Engine::roots() const {
  std::vector<GameObject*> out;
  for (auto& r : scene_->roots()) out.push_back(r.get());
  for (auto& r : persistent_) out.push_back(r.get());
  return out;
}

// ---- lifecycle -----------------------------------------------------------------

void Engine::awaken(GameObject& root) {
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->inScene_ = true;
    for (auto& c : o->components_) components_.push_back(c.get());
    // Reversed, so that the list keeps tree order (updates run in hierarchy order).
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  // Activation waits until the whole tree is registered, so hooks run with every object of it
  // marked as in the scene. A root without a parent counts as having an active one.
  root.refreshHierarchy(root.parent_ ? root.parent_->activeInHierarchy_ : true);
}

void Engine::componentAttached(Component& c) {
  components_.push_back(&c);
  GameObject& o = c.gameObject();
  if (!o.activeInHierarchy_) return;
  if (!c.created_) {
    c.created_ = true;
    c.onCreate();
  }
  // Tested afresh because onCreate may have disabled the component, deactivated the object or
  // already made it live.
  if (c.enabled_ && !c.live_ && o.activeInHierarchy_) {
    c.live_ = true;
    c.onEnable();
  }
}

void Engine::objectActivated(GameObject& o) {
  // Copy: a hook may add components to its own object.
  std::vector<Component*> list;
  for (auto& c : o.components_) list.push_back(c.get());
  for (auto* c : list)
    if (!c->created_ && o.activeInHierarchy_) {
      c->created_ = true;
      c->onCreate();
    }
  for (auto* c : list)
    if (c->enabled_ && !c->live_ && o.activeInHierarchy_ && !c->destroyed_) {
      c->live_ = true;
      c->onEnable();
    }
}

void Engine::objectDeactivated(GameObject& o) {
  std::vector<Component*> list;
  for (auto& c : o.components_) list.push_back(c.get());
  for (auto* c : list)
    if (c->live_) {
      c->live_ = false;
      c->onDisable();
    }
  // Comes last, so that routines started from onDisable end as well.
  o.routines_.stopAll();
}

void Engine::componentToggled(Component& c) {
  GameObject& o = c.gameObject();
  // On an inactive object the switch has no immediate effect; objectActivated() reads enabled_
  // when the object comes back.
  if (!o.inScene_ || !o.activeInHierarchy_) return;
  if (c.enabled_ && !c.live_) {
    if (!c.created_) {
      c.created_ = true;
      c.onCreate();
    }
    c.live_ = true;
    c.onEnable();
  } else if (!c.enabled_ && c.live_) {
    c.live_ = false;
    c.onDisable();
  }
}

void Engine::requestDestroy(GameObject& o) {
  if (o.destroyRequested_ || o.destroyed_) return;
  // The flag keeps a second request from queueing the object twice, and the queue's shared pointer
  // keeps it alive until the frame ends. Until then a live object goes on getting its updates.
  o.destroyRequested_ = true;
  destroyQueue_.push_back(o.shared_from_this());
}

void Engine::teardown(GameObject& o) {
  if (o.destroyed_) return;
  // Deactivate top-down (onDisable, routines end), then onDestroy bottom-up.
  if (o.activeInHierarchy_) {
    o.activeInHierarchy_ = false;
    objectDeactivated(o);
  }
  // A copy, as hooks may change the child list. Each child is finished before this object's own
  // onDestroy.
  auto kids = o.children_;
  for (auto& ch : kids) teardown(*ch);
  for (auto& c : o.components_)
    if (c->created_ && !c->destroyed_) {
      c->destroyed_ = true;
      c->onDestroy();
    } else {
      c->destroyed_ = true;
    }
  o.routines_.stopAll();
  o.destroyed_ = true;
  componentsDirty_ = true;
}

void Engine::destroyNow(GameObject& o) {
  auto keep = o.shared_from_this();
  teardown(o);
  if (o.parent_) {
    auto& sib = o.parent_->children_;
    sib.erase(std::remove_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == &o; }), sib.end());
  } else if (o.persistent_) {
    persistent_.erase(std::remove_if(persistent_.begin(), persistent_.end(), [&](auto& p) { return p.get() == &o; }),
                      persistent_.end());
  } else {
    scene_->takeRoot(o);
  }
}

void Engine::compactComponents() {
  if (!componentsDirty_) return;
  components_.erase(std::remove_if(components_.begin(), components_.end(), [](Component* c) { return c->destroyed_; }),
                    components_.end());
  componentsDirty_ = false;
}

// ---- frame ---------------------------------------------------------------------

void Engine::step() {
  // 1. Time advances; it stays constant for the rest of the frame.
  clock_.beginFrame();

  // 2. Input and sensors are sampled, then taps delivered.
  input_.latch();
  location_->sample(clock_.time());
  for (auto& s : std::vector(systems_)) s->sample(*this);
  deliverTaps();

  // 3. Hand-offs from worker threads.
  mainThread_.drain();

  // 4. Fixed physics steps for the time that has passed.
  fixedSteps();

  // 5. Start of components that became live and have not started.
  startPhase();

  // 6. Per-frame updates.
  updatePhase();

  // 7. Routines whose wait is over.
  routinePhase();

  // 8. Late updates, after all per-frame work.
  lateUpdatePhase();

  // 9. Render.
  for (auto& s : std::vector(systems_)) s->render(*this);

  // 10. Destroys, then a requested scene load; the store flushes on its interval.
  endOfFrame();
}

void Engine::takeSnapshot() {
  // Phases walk this copy because hooks can add to components_, which may move its storage. What
  // is added during a phase waits for the next snapshot.
  snapshot_.assign(components_.begin(), components_.end());
}

void Engine::fixedSteps() {
  // Left-over time carries to the next frame. At 1/60 s a frame, the first leaves 0.0167 and runs
  // no step; the second reaches 0.0333, runs one and keeps 0.0133.
  fixedAccumulator_ += clock_.deltaTime();
  // Tolerance: 1/60 s frames must yield exactly 5 steps in 6 frames, not 4.
  while (fixedAccumulator_ + 1e-9 >= kFixedStep) {
    fixedAccumulator_ -= kFixedStep;
    takeSnapshot();
    for (auto* c : snapshot_)
      if (c->live_ && c->started_ && !c->destroyed_) c->onFixedUpdate();
    for (auto& s : std::vector(systems_)) s->fixedStep(*this, kFixedStep);
  }
}

void Engine::startPhase() {
  takeSnapshot();
  for (auto* c : snapshot_)
    if (c->live_ && !c->started_ && !c->destroyed_) {
      c->started_ = true;
      c->onStart();
    }
}

void Engine::updatePhase() {
  takeSnapshot();
  for (auto* c : snapshot_)
    if (c->live_ && c->started_ && !c->destroyed_) c->onUpdate();
}

void Engine::lateUpdatePhase() {
  takeSnapshot();
  for (auto* c : snapshot_)
    if (c->live_ && c->started_ && !c->destroyed_) c->onLateUpdate();
}

void Engine::routinePhase() {
  // Objects are visited in tree order; each object's routines in start order.
  std::vector<std::shared_ptr<GameObject>> order;
  // Objects are collected first, as shared pointers, because a routine may destroy or move objects
  // while others are still to tick. An object that has no routine at this point is not ticked
  // until the next frame.
  std::vector<GameObject*> stack;
  for (auto* r : roots()) {
    stack.push_back(r);
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (o->routines_.count() > 0) order.push_back(o->shared_from_this());
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
  }
  for (auto& o : order)
    if (!o->destroyed_) o->routines_.tick();
}

void Engine::deliverTaps() {
  for (const Tap& tap : input_.taps()) {
    GameObject* hit = nullptr;
    if (!tap.atPosition) {
      hit = tap.object.get();
    } else {
      // The topmost control under the point: the last visible one in tree order.
      std::vector<GameObject*> stack;
      auto visit = [&](GameObject* root) {
        stack.push_back(root);
        while (!stack.empty()) {
          GameObject* o = stack.back();
          stack.pop_back();
          if (!o->activeInHierarchy_) continue;
          // An object with an empty rectangle cannot be hit itself, but its children are still
          // visited. Later hits overwrite earlier ones, and roots() lists persistent objects last,
          // so those win over the scene's.
          if (!o->transform.rect.empty() && o->transform.rect.contains(tap.position))
            for (auto& c : o->components_)
              if (c->live_ && c->blocksTap()) {
                hit = o;
                break;
              }
          for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
        }
      };
      for (auto* r : roots()) visit(r);
      if (!hit) {
        // Only when no control was hit are the systems asked, lowest pickOrder() first; equal ones
        // keep their order in systems_. A copy is sorted, which leaves the order used by the other
        // phases alone.
        auto pickers = systems_;
        std::stable_sort(pickers.begin(), pickers.end(),
                         [](auto& a, auto& b) { return a->pickOrder() < b->pickOrder(); });
        for (auto& s : pickers)
          if ((hit = s->pick(*this, tap.position))) break;
      }
    }
    if (!hit || !hit->activeInHierarchy_) continue;
    // Bubble up to the nearest object with a control that takes taps.
    GameObject* target = hit;
    // A tap on an Image under a Button climbs to the Button, as an Image blocks taps but does not
    // accept them. With no taker up the chain, the hit object itself gets onTap.
    for (GameObject* o = hit; o; o = o->parent_) {
      bool accepts = false;
      for (auto& c : o->components_) accepts |= c->live_ && c->acceptsTap();
      if (accepts) {
        target = o;
        break;
      }
    }
    std::vector<Component*> list;
    for (auto& c : target->components_) list.push_back(c.get());
    for (auto* c : list)
      if (c->live_ && !c->destroyed_) c->onTap();
  }
}

void Engine::endOfFrame() {
  // Destroys first, then the scene load, as the load tears down what remains anyway.
  auto queue = std::move(destroyQueue_);
  // Destroys requested by the hooks below go into the emptied queue and wait for the end of the
  // next frame.
  destroyQueue_.clear();
  for (auto& o : queue)
    if (!o->destroyed_) destroyNow(*o);
  // The local queue still owns the destroyed objects here, so their components can be read while
  // the list is cleaned.
  compactComponents();

  if (pendingScene_) {
    std::string name = std::move(*pendingScene_);
    // Cleared before loading, so that a loadScene() called from a hook during the load survives as
    // the next frame's request.
    pendingScene_.reset();
    loadSceneNow(name);
  }
  store_->tick(clock_.wallTime());
}

}  // namespace horror
