#include "Host.h"
#include "platform/core/DataFolder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "Backends.h"
#include "DatabaseSetup.h"
#include "HttpSettle.h"
#include "KeptSecret.h"
#include "course/OfflineCourse.h"
#include "platform/backends/sqlite/SqliteKeyValueStore.h"

namespace horror {

namespace {
// On the virtual clock frames run as fast as the CPU allows, far faster than a
// worker thread answers; waiting for the database once per frame makes a scripted
// run replay the same way every time, as if the network answered within a frame.
class DatabaseSettle : public System {
 public:
  explicit DatabaseSettle(std::shared_ptr<Database> db) : db_(std::move(db)) {}
  void sample(Engine&) override { db_->backend().drain(); }

 private:
  std::shared_ptr<Database> db_;
};

// Hands the network database's answers over and sends its queued writes, each frame.
class OfflinePump : public System {
 public:
  explicit OfflinePump(std::shared_ptr<OfflineDatabase> db) : db_(std::move(db)) {}
  void sample(Engine& engine) override { db_->pump(engine.clock().time()); }

 private:
  std::shared_ptr<OfflineDatabase> db_;
};

// Keeps the phone's sign-in in the local store (the main thread's) whenever it changed.
class SignInKeeper : public System {
 public:
  static constexpr const char* kUid = "dbSignInUid";
  static constexpr const char* kRefresh = "dbSignInRefresh";
  SignInKeeper(std::shared_ptr<AnonymousSignIn> signIn, std::shared_ptr<KeyValueStore> store)
      : signIn_(std::move(signIn)), store_(std::move(store)) {}
  void sample(Engine&) override {
    if (auto kept = signIn_->takeChanged()) {
      store_->setString(kUid, kept->uid);
      store_->setString(kRefresh, kept->refreshToken);
    }
  }

 private:
  std::shared_ptr<AnonymousSignIn> signIn_;
  std::shared_ptr<KeyValueStore> store_;
};

std::filesystem::path makeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "horror-XXXXXX").string();
  if (char* p = mkdtemp(pattern.data())) return p;
  return std::filesystem::temp_directory_path();
}
}  // namespace

Host::Host(HostOptions options) : options_(std::move(options)) {
  settings_ = Settings::load(options_.settingsFile);
  log_ = std::make_shared<Log>();
  log_->setStderr(options_.logToStderr);
  log_->setCapture(true);
  if (options_.logFile == "-") {
    log_->setStdout(true);
  } else if (!options_.logFile.empty()) {
    if (!log_->setFile(options_.logFile, HostOptions::kLogLimit)) log_->warn(options_.logFile + ": cannot be written");
  } else if (options_.logToDataDir) {
    const std::filesystem::path dir = Settings::dataDirectory();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!log_->setFile((dir / "horror.log").string(), HostOptions::kLogLimit))
      log_->warn((dir / "horror.log").string() + ": cannot be written; no debug log");
  }
  if (options_.freshStore) {
    tempDir_ = makeTempDir();
    settings_.set("store_path", (tempDir_ / "store.sqlite").string());
    settings_.set("local_db_path", (tempDir_ / "course-db.json").string());
  }
  if (!options_.storePath.empty()) settings_.set("store_path", options_.storePath);
  if (!settings_.has("master_key")) keepMasterKey();
  if (options_.scenePaths.empty()) options_.scenePaths.push_back(DataFolder::get().scenes());
}

// No master key is built in. Given by no setting, one is made at the first start and
// kept beside the store (owner-only), where the operator reads it; restarts keep it.
void Host::keepMasterKey() {
  const std::filesystem::path dir = std::filesystem::path(settings_.get("store_path")).parent_path();
  std::error_code ec;
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  const std::string file = (dir / "master-key").string();
  bool made = false;
  std::string error;
  auto text = keptSecret(
      file,
      [] {
        // Ten letters and digits that cannot be mistaken for one another when typed.
        static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
        std::string key;
        for (std::uint8_t b : randomBytes(10)) key += kAlphabet[b % (sizeof kAlphabet - 1)];
        return key.empty() ? key : key + "\n";
      },
      made, error);
  const std::string key = text ? text->substr(0, text->find_first_of("\r\n")) : std::string();
  if (key.empty()) {
    log_->warn("master key: " + (text ? file + " is empty" : error) + "; the master key is off");
    return;
  }
  settings_.set("master_key", key);
  log_->write("master key: " + std::string(made ? "made now, " : "") + "kept in " + file +
              " (readable by the owner only; the setting master_key replaces it)");
}

Host::~Host() {
  engine_.reset();
  if (database_) database_->backend().drain();
  database_.reset();
  if (!tempDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
  }
}

void Host::build() {
  if (!store_)
    store_ = std::make_shared<SqliteKeyValueStore>(
        settings_.get("store_path"), *log_, std::chrono::milliseconds(settings_.getInt("flush_interval_ms", 250)));
  EngineConfig config;
  config.clock = options_.realTime ? Clock::Mode::Real : Clock::Mode::Virtual;
  config.seed = options_.seed + static_cast<std::uint64_t>(generation_);
  config.scenePaths = options_.scenePaths;
  config.settings = settings_;
  config.log = log_;
  config.store = store_;
  engine_ = std::make_unique<Engine>(std::move(config));
  if (!database_) {
    OpenedDatabase db = openCourseDatabase(settings_);
    if (!db.error.empty()) log_->warn(db.description + ": " + db.error);
    if (db.signIn) {
      signIn_ = db.signIn;
      signIn_->restore({store_->getString(SignInKeeper::kUid), store_->getString(SignInKeeper::kRefresh)});
    }
    if (db.backend && !settings_.get("database_url").empty()) {
      offline_ = std::make_shared<OfflineDatabase>(db.backend, OfflineCourse::policy(settings_));
      offline_->onKept = options_.onKeptRead;
      db.backend = offline_;
    }
    if (db.backend) database_ = std::make_shared<Database>(db.backend);
  }
  if (signIn_) engine_->addSystem(std::make_shared<SignInKeeper>(signIn_, store_));
  if (offline_) {
    offline_->attach(store_, log_);
    engine_->provide<NetworkState>(offline_);
    engine_->addSystem(std::make_shared<OfflinePump>(offline_));
  }
  if (database_) {
    engine_->provide(database_);
    if (!options_.realTime) {
      // Answers arrive at the frame's settle point only: a worker that happens to be
      // quick must not let a download finish inside the frame that started it.
      database_->backend().holdUntilDrain(true);
      engine_->addSystem(std::make_shared<DatabaseSettle>(database_));
    }
  }
  // One HTTP client for the whole app: its workers outlive a restart of the engine. On the
  // virtual clock each frame waits for the requests in flight and hands their answers over
  // then, so scripted runs replay exactly.
  if (!http_) http_ = std::make_shared<SettlingHttpClient>(makeHttpClient(), !options_.realTime);
  engine_->provide<HttpClient>(http_);
  if (!options_.realTime) engine_->addSystem(std::make_shared<HttpSettle>(http_));
  for (auto& configure : options_.configure) configure(*engine_);
  if (options_.onEngine) options_.onEngine(*engine_);
  // A camera source replaces the simulated tag tracker installed above.
  std::string camera = options_.camera.empty() ? settings_.get("camera") : options_.camera;
  if (!camera.empty()) installCameraSource(*engine_, camera);
}

std::optional<std::string> Host::start() {
  build();
  startScene_ = options_.startScene;
  if (startScene_.empty()) startScene_ = settings_.get("start_scene");
  if (startScene_.empty()) startScene_ = engine_->findSceneFile("01.Title") ? "01.Title" : "Demo";
  if (!engine_->loadSceneNow(startScene_)) {
    auto lines = log_->captured();
    return lines.empty() ? "the start scene " + startScene_ + " did not load" : lines.back();
  }
  return std::nullopt;
}

void Host::restart() {
  // The app quits (the store flushes as the engine goes) and opens again on the
  // same store and database, as after a phone restart.
  engine_.reset();
  store_.reset();  // closed and opened again from its file, as after a real restart
  ++generation_;
  build();
  engine_->loadSceneNow(startScene_);
}

}  // namespace horror
