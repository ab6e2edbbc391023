/*
 * Runs the course download as routines on the main thread that poll for database answers.
 * OwnerOutput reads the owner record first; CallOutput resets the flags and starts Output, which
 * waits for that record, looks up the code, fetches the missions in order and then starts the
 * game. Each read callback fills a slot in shared state and marks it done, and only the routine
 * touches the component afterwards. Failures after CallOutput end in Error(), which clears
 * isChecking so that another download can start.
 */
#include "course/CourseStore.h"

#include "course/CodeIndex.h"
#include "course/MissionRecord.h"
#include "course/RecordMap.h"
#include "platform/core/AtomicField.h"
#include "platform/core/Engine.h"
#include "platform/services/Http.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "progress/GameManager.h"
#include "progress/SaveManager.h"

namespace horror {

namespace {
constexpr double kPoll = 0.1;  // seconds between tests of a completion flag
}

// One read's outcome, filled on the database's worker thread and published by
// `done` (release); the main-thread routine reads the rest after `done.ready()`.
struct ReadSlot {
  Completion done;
  bool ok = false;
  std::string error;
  std::map<std::string, std::string> dic;
};

struct CourseStore::OwnerRead : ReadSlot {
  std::string isSkip;
};

// Callbacks hold this through a shared_ptr, so an answer that arrives after the routine has ended
// still writes to live memory.
struct CourseStore::Context {
  std::string secretCode;
  bool isError = false;  // the code is not in the index
  struct CodeRead : ReadSlot {
    std::string packageKey;
  } code;
  struct MissionRead : ReadSlot {
    MissionData data;
  } missions[MissionRecord::kMissions];
};

CourseStore* CourseStore::instance = nullptr;

CourseStore::~CourseStore() {
  // The test leaves the pointer alone when a newer store has already taken it over.
  if (instance == this) instance = nullptr;
}

void CourseStore::onCreate() { instance = this; }

// Fetched anew for each download and owner read. Without a Database service the reference is a
// default one, so callers test valid() before reading.
DatabaseReference CourseStore::takeRoot() {
  Database* db = engine().service<Database>();
  reference = db ? db->root() : DatabaseReference{};
  return reference;
}

void CourseStore::onStart() {
  takeRoot();
  ownerRunning_ = true;
  startRoutine(OwnerOutput());
}

void CourseStore::onUpdate() { engine().log().write(gameObject().name); }

void CourseStore::onDisable() {
  ownerRunning_ = false;
  // Tested first so that disabling an idle store does not overwrite the result of a finished
  // download.
  if (isChecking.load(std::memory_order_acquire)) fail("the download was stopped");
}

// Callers pass 1 to kMissions; the default branch serves mission 5.
std::atomic<bool>& CourseStore::missionFlag(int mission) {
  switch (mission) {
    case 1: return isMission01;
    case 2: return isMission02;
    case 3: return isMission03;
    case 4: return isMission04;
    default: return isMission05;
  }
}

void CourseStore::Error() {
  engine().log().write("Error Out");
  // isChecked is written before isChecking, so a thread that sees isChecking turn false with an
  // acquire load also sees the final isChecked.
  isChecked.store(false, std::memory_order_release);
  isChecking.store(false, std::memory_order_release);
}

void CourseStore::fail(const std::string& why) {
  lastError_ = why;
  engine().log().write("course download failed: " + why);
  Error();
}

Routine CourseStore::OwnerOutput() {
  // A warm-up request to the database's address; only its end matters.
  const std::string address = engine().settings().get("database_url");
  if (HttpClient* http = engine().service<HttpClient>(); http && !address.empty()) co_await http->get(address);

  DatabaseReference root = takeRoot();
  if (!root.valid()) {
    engine().log().write("owner read failed: no course database");
    ownerFailed_.store(true, std::memory_order_release);
    ownerRunning_ = false;
    co_return;
  }
  auto read = std::make_shared<OwnerRead>();
  root.child("owner").read([read](const DbRead& r) {
    if (!r.ok) {
      read->error = r.error.empty() ? "read failed" : r.error;
    } else {
      RecordMap map = RecordMap::fromSnapshot(r.snapshot);
      read->dic = map.values();
      if (auto skip = map.text("isSkip")) {
        // Only the exact text "true" counts as true; any other value, such as "1", becomes
        // "false".
        read->isSkip = *skip == "true" ? "true" : "false";
        read->ok = true;
      } else {
        read->error = r.snapshot.exists() ? "missing key \"isSkip\"" : "no owner record";
      }
    }
    // Must come last and on each path: it publishes the fields above, and the routine polls until
    // it is set.
    read->done.markDone();
  });
  while (!read->done.ready()) co_await Wait::seconds(kPoll);

  ownerRunning_ = false;
  if (!read->ok) {
    engine().log().write("owner read failed: " + read->error);
    ownerFailed_.store(true, std::memory_order_release);
    co_return;
  }
  dic = read->dic;
  if (GameManager::instance) GameManager::instance->isSkip = read->isSkip;
  // Set after dic and isSkip are in place, because a waiting Output goes on as soon as it sees
  // this flag.
  isOwner.store(true, std::memory_order_release);
}

void CourseStore::CallOutput(std::string code) {
  // Two downloads at once would share the flags, lastError_ and codeLocation, so the second call
  // is dropped.
  if (isChecking.load(std::memory_order_acquire)) {
    engine().log().write("COP ignored: a download is under way");
    return;
  }
  engine().log().write("COP");
  takeRoot();
  auto ctx = std::make_shared<Context>();
  ctx->secretCode = std::move(code);
  // The flags are cleared before the routine starts, so a poller cannot take the previous
  // download's results for this one's.
  isCode.store(false, std::memory_order_release);
  for (int m = 1; m <= MissionRecord::kMissions; ++m) missionFlag(m).store(false, std::memory_order_release);
  isChecked.store(false, std::memory_order_release);
  isChecking.store(true, std::memory_order_release);
  lastError_.clear();
  // An owner read that failed earlier (no network then) is tried again for this download.
  if (!isOwner.load(std::memory_order_acquire) && ownerFailed() && !ownerRunning_) {
    // Cleared before Output starts; otherwise its first wait would end at once on the old failure.
    ownerFailed_.store(false, std::memory_order_release);
    ownerRunning_ = true;
    startRoutine(OwnerOutput());
  }
  startRoutine(Output(std::move(ctx)));
}

Routine CourseStore::Output(std::shared_ptr<Context> ctx) {
  Log& log = engine().log();
  while (!isOwner.load(std::memory_order_acquire) && !ownerFailed()) co_await Wait::seconds(kPoll);
  // The wait ends on success or failure, so the flag is tested again to tell which.
  if (!isOwner.load(std::memory_order_acquire)) {
    fail("the owner record could not be read");
    co_return;
  }
  // A local copy keeps the whole download on one database root, even if takeRoot() replaces the
  // member meanwhile.
  DatabaseReference root = reference;
  if (!root.valid()) {
    fail("no course database");
    co_return;
  }

  CodeIndex::lookUp(root, CodeIndex::kPlayers, ctx->secretCode, [ctx](const CodeEntry& e) {
    auto& c = ctx->code;
    c.ok = e.ok;
    c.error = e.error;
    // Also true when the read failed, which is why ok is tested before isError below.
    ctx->isError = !e.found;
    c.packageKey = e.packageKey;
    c.done.markDone();
  });
  while (!ctx->code.done.ready()) co_await Wait::seconds(kPoll);

  if (!ctx->code.ok) {
    // isCode means that the lookup has ended, not that it succeeded, so it is set on failures too.
    isCode.store(true, std::memory_order_release);
    fail("code index read failed: " + ctx->code.error);
    co_return;
  }
  log.write(ctx->isError ? "0" : "1");  // entries read: the code's own, when it is there
  // An unknown code is a valid answer, so this path skips fail() and its "course download failed"
  // line, and sets lastError_ itself.
  if (ctx->isError) {
    log.write("Error Happened");
    isChecking.store(false, std::memory_order_release);
    isCode.store(true, std::memory_order_release);
    log.write("isError Entered");
    lastError_ = "code not found";
    Error();
    co_return;
  }
  // The package key comes from the database and becomes a path segment; a value such as "a/b" is
  // refused before a path is built from it.
  if (!isValidDatabaseKey(ctx->code.packageKey)) {
    isCode.store(true, std::memory_order_release);
    fail("the code index names an unusable package key \"" + ctx->code.packageKey + "\"");
    co_return;
  }
  codeLocation = ctx->code.packageKey;
  log.write("code found : " + codeLocation);
  isCode.store(true, std::memory_order_release);

  // One mission at a time: a read starts only once the previous mission has arrived.
  for (int m = 1; m <= MissionRecord::kMissions; ++m) {
    // Missions count from 1 and slots from 0: mission 5 uses missions[4].
    auto& slot = ctx->missions[m - 1];
    root.child("pacakge").child(codeLocation).child("set").child(MissionRecord::nodeName(m)).read(
        [ctx, m](const DbRead& r) {
          auto& s = ctx->missions[m - 1];
          if (!r.ok) {
            s.error = "read failed: " + (r.error.empty() ? std::string("no answer") : r.error);
          } else if (!r.snapshot.exists()) {
            s.error = "no mission node";
          } else {
            RecordMap map = RecordMap::fromSnapshot(r.snapshot);
            s.dic = map.values();
            // read() returns an error text or nothing; on an error ok keeps its initial false.
            if (auto e = MissionRecord::read(m, map, s.data)) s.error = *e;
            else s.ok = true;
          }
          s.done.markDone();
        });
    while (!slot.done.ready()) co_await Wait::seconds(kPoll);
    const std::string where = "pacakge/" + codeLocation + "/set/" + MissionRecord::nodeName(m);
    if (!slot.ok) {
      fail(where + ": " + slot.error);
      co_return;
    }
    // Tested for each mission, since the instance may have gone during the wait above.
    if (!SaveManager::instance) {
      fail("no SaveManager to hold the course");
      co_return;
    }
    dic = slot.dic;
    // Missions are handed over as they arrive, so a failure at mission 3 leaves 1 and 2 already
    // stored and flagged.
    SaveManager::instance->setMission(slot.data);
    missionFlag(m).store(true, std::memory_order_release);
  }

  // Reached only with all missions stored; there is no wait since the last instance test.
  SaveManager::instance->GameStart();
  // The setting is compared as text: an unset or different value skips the Title block.
  if (engine().store().getString("isFirstGame") == "false") {
    GameObject* o = engine().find("Flowchart");
    Flowchart* f = o ? o->getComponent<Flowchart>() : nullptr;
    if (f) f->executeBlock("Title");
    else log.write("no Flowchart for the block Title");
  }
  // Saved only here, so a failed download keeps the previously stored code.
  engine().store().setString("secret_code", ctx->secretCode);
  // Success is published before isChecking drops, so a poller that sees the download end does not
  // mistake it for a failure.
  isChecked.store(true, std::memory_order_release);
  isChecking.store(false, std::memory_order_release);
}

HORROR_COMPONENT(CourseStore) {
  t.field("isOwner", &CourseStore::isOwner)
      .field("isCode", &CourseStore::isCode)
      .field("isMission01", &CourseStore::isMission01)
      .field("isMission02", &CourseStore::isMission02)
      .field("isMission03", &CourseStore::isMission03)
      .field("isMission04", &CourseStore::isMission04)
      .field("isMission05", &CourseStore::isMission05)
      .field("isChecked", &CourseStore::isChecked)
      .field("isChecking", &CourseStore::isChecking)
      .field("codeLocation", &CourseStore::codeLocation)
      .field("adminSession", &CourseStore::adminSession)
      .op("CallOutput", &CourseStore::CallOutput)
      .op("Error", &CourseStore::Error)
      .op("Input", &CourseStore::Input)
      .op("AdminInput", &CourseStore::AdminInput)
      .op("CallAdminOutput", &CourseStore::CallAdminOutput);
}

}  // namespace horror
