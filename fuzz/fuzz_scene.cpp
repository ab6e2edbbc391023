// Scene files from outside: the loader must report, never crash or leak.
#include <cstdint>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/SceneLoader.h"

// Loads each input as scene text into one engine kept for the whole run; a scene that loads
// replaces the current one and is stepped three times, so code that only a running scene reaches
// is exercised too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static horror::Engine* engine = [] {
    horror::EngineConfig c;
    c.log = std::make_shared<horror::Log>();
    c.log->setStderr(false);
    return new horror::Engine(std::move(c));
  }();
  horror::SceneLoader loader(*engine);
  auto r = loader.loadText(std::string(reinterpret_cast<const char*>(data), size), "Fuzz", "fuzz.scene.json", "/nonexistent");
  if (r.scene) {
    engine->setScene(std::move(r.scene));
    for (int i = 0; i < 3; ++i) engine->step();
  }
  return 0;
}
