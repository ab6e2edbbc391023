// The composition root of the game: builds an engine with its backends from the
// command-line options and the settings, and rebuilds it on `restart`.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/rest/AnonymousSignIn.h"
#include "platform/services/Database.h"
#include "platform/core/Engine.h"
#include "platform/core/OfflineDatabase.h"
#include "platform/services/Http.h"
#include "platform/script/Script.h"

namespace horror {

class SettlingHttpClient;

struct HostOptions {
  std::vector<std::filesystem::path> scenePaths;
  std::string startScene;        // empty: the setting "start_scene", else "01.Title" or "Demo"
  std::string settingsFile;
  std::string storePath;         // empty: the setting "store_path"
  bool freshStore = false;       // a new store in a temporary folder (headless scripts)
  std::uint64_t seed = 1;
  bool realTime = false;
  bool logToStderr = true;       // debug lines on stderr too (warnings always go there)
  std::string logFile;           // the debug log: a file, or "-" for standard output
  bool logToDataDir = false;     // without logFile: the debug log in <data directory>/horror.log
  static constexpr std::uintmax_t kLogLimit = 4 << 20;  // bytes before the debug log file is rotated
  // Called on every new engine before the start scene loads (backends chosen by options).
  std::vector<std::function<void(Engine&)>> configure;
  // Called with each new engine before its start scene loads (front ends attach here).
  std::function<void(Engine&)> onEngine;
  std::string camera;            // camera source (see CameraSource.h); empty: the setting "camera"
  // Told of each answer of the network database kept for play without a network (OfflineDatabase).
  std::function<void(const std::vector<std::string>& path, const json& value)> onKeptRead;
};

class Host : public ScriptHost {
 public:
  explicit Host(HostOptions options);
  ~Host() override;

  // Builds the engine and loads the start scene; a message when that fails.
  std::optional<std::string> start();
  Engine& engine() override { return *engine_; }
  void restart() override;
  const std::string& startScene() const { return startScene_; }

 private:
  void build();
  void keepMasterKey();
  HostOptions options_;
  Settings settings_;
  std::shared_ptr<Log> log_;
  std::shared_ptr<KeyValueStore> store_;
  std::shared_ptr<Database> database_;  // kept across restarts, like the phone's network
  std::shared_ptr<OfflineDatabase> offline_;  // around a network database: its writes' queue
  std::shared_ptr<AnonymousSignIn> signIn_;   // the phone's sign-in to a hosted database, if configured
  std::shared_ptr<SettlingHttpClient> http_;  // kept across restarts too
  std::unique_ptr<Engine> engine_;
  std::string startScene_;
  std::filesystem::path tempDir_;
  int generation_ = 0;
};

}  // namespace horror
