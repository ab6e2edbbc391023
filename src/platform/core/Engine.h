// The runtime: one scene at a time plus the persistent objects, the services
// components reach the world through, and the frame loop.
//
// One frame (Engine::step), in this order:
//   1. clock: time advances (constant for the rest of the frame)
//   2. input and sensors are sampled; queued taps are delivered (onTap)
//   3. the main-thread queue is drained (hand-offs from worker threads)
//   4. fixed physics steps of 0.02 s for the time elapsed, with their contact callbacks
//   5. start: onStart of every live component that has not started yet
//   6. onUpdate of every started, live component
//   7. routines whose wait is over resume (next frame, seconds, conditions, requests)
//   8. onLateUpdate of every started, live component
//   9. render (systems draw; the screen dump reads the same state)
//  10. end of frame: requested destroys take effect, then a requested scene load
//      replaces the scene (persistent objects kept); the key-value store flushes
//      when its interval has passed (and always at a scene load)
// Per-frame lists are iterated over a snapshot taken when the phase begins:
// components added during a phase take part from the next frame on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/services/Audio.h"
#include "platform/services/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/services/Random.h"
#include "platform/services/Sensors.h"
#include "platform/services/Settings.h"

namespace horror {

class Scene;

// A subsystem that takes part in the frame (physics worlds, trackers, renderers).
class System {
 public:
  virtual ~System() = default;
  virtual void sample(Engine&) {}                  // phase 2
  virtual void fixedStep(Engine&, double /*dt*/) {}  // phase 4, once per 0.02 s step
  virtual void render(Engine&) {}                  // phase 9
  // The object under a canvas position that no control covers (physics picking).
  virtual GameObject* pick(Engine&, Vec2 /*canvas*/) { return nullptr; }
  // Pickers are asked in this order, lowest first: the 3D world (0) lies in front of
  // the 2D world (1), as they are drawn.
  virtual int pickOrder() const { return 1; }
  virtual void sceneUnloading(Engine&) {}          // before the old scene is torn down
};

struct EngineConfig {
  Clock::Mode clock = Clock::Mode::Virtual;
  double frameDelta = 1.0 / 60.0;       // virtual clock step, seconds
  std::uint64_t seed = 1;               // random source seed
  std::vector<std::filesystem::path> scenePaths;  // folders searched for NAME.scene.json
  Settings settings;
  std::shared_ptr<Log> log;             // default: a new stderr log
  std::shared_ptr<KeyValueStore> store; // default: an in-memory store
};

class Engine {
 public:
  static constexpr double kFixedStep = 0.02;  // seconds per physics step

  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- services -------------------------------------------------------------
  Log& log() { return *log_; }
  const std::shared_ptr<Log>& logPtr() const { return log_; }
  Clock& clock() { return clock_; }
  Random& random() { return random_; }
  KeyValueStore& store() { return *store_; }
  const std::shared_ptr<KeyValueStore>& storePtr() const { return store_; }
  Settings& settings() { return config_.settings; }
  Input& input() { return input_; }
  MainThreadQueue& mainThread() { return mainThread_; }

  LocationService& location() { return *location_; }
  Gyroscope& gyroscope() { return *gyroscope_; }
  Accelerometer& accelerometer() { return *accelerometer_; }
  AudioBackend& audio() { return *audio_; }
  VideoBackend& video() { return *video_; }
  void setLocation(std::shared_ptr<LocationService> s) { location_ = std::move(s); }
  void setGyroscope(std::shared_ptr<Gyroscope> s) { gyroscope_ = std::move(s); }
  void setAccelerometer(std::shared_ptr<Accelerometer> s) { accelerometer_ = std::move(s); }
  void setAudio(std::shared_ptr<AudioBackend> s) { audio_ = std::move(s); }
  void setVideo(std::shared_ptr<VideoBackend> s) { video_ = std::move(s); }

  // Further services by type (database, HTTP client, AR tracker, physics ...).
  template <class T>
  void provide(std::shared_ptr<T> service) {
    services_[typeid(T)] = std::static_pointer_cast<void>(std::move(service));
  }
  template <class T>
  T* service() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T>
  std::shared_ptr<T> servicePtr() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  void addSystem(std::shared_ptr<System> s) { systems_.push_back(std::move(s)); }
  const std::vector<std::shared_ptr<System>>& systems() const { return systems_; }

  // ---- scenes ----------------------------------------------------------------
  // Loads at the end of the current frame; code after the call still runs. A name
  // that names no loadable scene leaves the current scene and writes a log line.
  void loadScene(std::string name);
  // Loads at once (start-up and tests); answers false, with a log line, on failure.
  bool loadSceneNow(const std::string& name);
  // Installs a scene built in code or by the loader (tests).
  void setScene(std::unique_ptr<Scene> scene);
  const std::string& activeSceneName() const;
  Scene* activeScene() { return scene_.get(); }
  std::optional<std::filesystem::path> findSceneFile(std::string_view name) const;
  const std::vector<std::filesystem::path>& scenePaths() const { return config_.scenePaths; }

  // An active object by name or slash-separated path, in the scene, then among the
  // persistent objects; nullptr when none (inactive objects are not found).
  GameObject* find(std::string_view nameOrPath) const;
  // The same, inactive objects included.
  GameObject* findAny(std::string_view nameOrPath) const;
  // The first live component of type T in tree order (the scene, then the
  // persistent objects); nullptr when there is none.
  template <class T>
  T* findLive() const {
    for (GameObject* r : roots())
      if (T* t = findLiveBelow<T>(*r)) return t;
    return nullptr;
  }
  // A new empty object at the scene root (or below `parent`), active.
  GameObject& createObject(std::string name, GameObject* parent = nullptr);
  // Brings a tree built outside the scene (a copy of a template) into it, below
  // `parent` or at the root, and awakens it; answers its root.
  GameObject& adopt(std::shared_ptr<GameObject> tree, GameObject* parent = nullptr);
  // Moves an object below another parent (nullptr: the scene root); the local
  // transform is kept as it is, the caller adjusts it. Refused (false) for a parent
  // inside the object's own subtree or for persistent objects.
  bool reparent(GameObject& object, GameObject* newParent);
  // Keeps a root object (and its subtree) across scene loads.
  void markPersistent(GameObject& object);
  const std::vector<std::shared_ptr<GameObject>>& persistentObjects() const { return persistent_; }
  // Every root: the scene's, then the persistent ones.
  std::vector<GameObject*> roots() const;

  // ---- frame -----------------------------------------------------------------
  void step();
  std::int64_t frameCount() const { return clock_.frameCount(); }
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Screen resolution (pixels) requested by the game; the front end honours it.
  void setResolution(int width, int height) { screenWidth_ = width, screenHeight_ = height; }
  void setResolution(int width, int height, bool fullScreen) {
    setResolution(width, height);
    fullScreen_ = fullScreen;
  }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  bool fullScreen() const { return fullScreen_; }

  // ---- used by GameObject / Component ------------------------------------------
  void componentAttached(Component& c);
  void objectActivated(GameObject& o);    // became active in the hierarchy
  void objectDeactivated(GameObject& o);  // stopped being active in the hierarchy
  void componentToggled(Component& c);
  void requestDestroy(GameObject& o);
  // Brings a freshly built tree to life: created, then enabled, for active objects.
  void awaken(GameObject& root);

 private:
  void deliverTaps();
  void fixedSteps();
  void startPhase();
  void updatePhase();
  void routinePhase();
  void lateUpdatePhase();
  void endOfFrame();
  void teardown(GameObject& o);
  void destroyNow(GameObject& o);
  template <class T>
  static T* findLiveBelow(GameObject& o) {
    if (!o.activeInHierarchy()) return nullptr;
    for (auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && t->isLive()) return t;
    for (auto& ch : o.children())
      if (T* t = findLiveBelow<T>(*ch)) return t;
    return nullptr;
  }
  void takeSnapshot();
  void compactComponents();

  EngineConfig config_;
  std::shared_ptr<Log> log_;
  Clock clock_;
  Random random_;
  std::shared_ptr<KeyValueStore> store_;
  Input input_;
  MainThreadQueue mainThread_;
  std::shared_ptr<LocationService> location_;
  std::shared_ptr<Gyroscope> gyroscope_;
  std::shared_ptr<Accelerometer> accelerometer_;
  std::shared_ptr<AudioBackend> audio_;
  std::shared_ptr<VideoBackend> video_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::shared_ptr<System>> systems_;

  std::unique_ptr<Scene> scene_;
  std::vector<std::shared_ptr<GameObject>> persistent_;
  std::vector<Component*> components_;   // every attached component, creation order
  std::vector<Component*> snapshot_;     // reused per phase
  std::vector<std::shared_ptr<GameObject>> destroyQueue_;
  std::optional<std::string> pendingScene_;
  double fixedAccumulator_ = 0;
  bool quitRequested_ = false;
  bool componentsDirty_ = false;
  int screenWidth_ = 720, screenHeight_ = 1280;
  bool fullScreen_ = true;  // phones start full screen
};

}  // namespace horror
