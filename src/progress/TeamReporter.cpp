/*
 * Follows the run frame by frame and exchanges it with the course database. The frame update
 * samples the location, hands the state of SaveManager and GameManager to TeamRun, stores the
 * tally if it changed, and then lets the report and the message poll run. Database callbacks touch
 * nothing but the Shared block, under its mutex; the main thread collects their results on a later
 * frame. Building the node relies on both managers being present, which the update checks first.
 */
#include "progress/TeamReporter.h"

#include <chrono>
#include <mutex>

#include "course/CourseStore.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/services/Database.h"
#include "platform/services/TeamReport.h"
#include "progress/GameManager.h"
#include "progress/OperatorNotice.h"
#include "progress/SaveManager.h"

namespace horror {

TeamReporter* TeamReporter::instance = nullptr;

// What the database's worker threads hand to the main thread.
struct TeamReporter::Shared {
  // Guards all the fields below. The callbacks hold their own shared_ptr to this block, so an
  // answer that comes after the component is gone still has somewhere to land.
  std::mutex mutex;
  bool writeFailed = false, writeSucceeded = false;
  std::string writeError;
  bool noticeBusy = false, noticeReady = false;
  json notice;
};

namespace {
// A character's position here is its digit value, 0 to 63, when defaultName() reads an id as a
// base-64 number.
constexpr std::string_view kPushAlphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

// Length of the UTF-8 sequence that starts with `c`; 0 for a continuation or invalid byte.
std::size_t sequenceLength(unsigned char c) {
  // The high bits of the first byte give the length: 0xED, which starts "팀", matches the 0xE0
  // pattern and gives 3.
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 0;
}
}  // namespace

TeamReporter::~TeamReporter() {
  if (instance == this) instance = nullptr;
}

// Works through the input one whole character at a time, so neither a bad byte nor the length
// limit can leave half a character behind. For example, " A", two tabs, "B " becomes "A B".
std::string TeamReporter::cleanName(const std::string& typed) {
  std::string out;
  for (std::size_t i = 0; i < typed.size();) {
    auto c = static_cast<unsigned char>(typed[i]);
    std::size_t n = sequenceLength(c);
    // The length is checked before the continuation bytes are read, since a sequence cut off at
    // the end would be read past the string.
    if (n == 0 || i + n > typed.size()) {
      ++i;  // not UTF-8: dropped
      continue;
    }
    bool valid = true;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(typed[i + k]) & 0xC0) != 0x80) valid = false;
    if (!valid) {
      // Skips one byte rather than n, so that a good character starting inside the broken sequence
      // is still found.
      ++i;
      continue;
    }
    if (n == 1 && (c < 0x20 || c == 0x7f)) c = ' ', n = 1;  // control characters read as blanks
    std::string piece = n == 1 ? std::string(1, static_cast<char>(c)) : typed.substr(i, n);
    i += n;
    if (piece == " " && (out.empty() || out.back() == ' ')) continue;  // no leading or doubled blanks
    // Stops at the first character that does not fit whole; the loop after this removes a blank
    // left at the cut.
    if (out.size() + piece.size() > kNameBytes) break;
    out += piece;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Reads the last four characters (or all of a shorter id) as base-64 digits; four digits stay
// below 2^24, so v cannot overflow. An id ending in "---0" gives v = 1 and "팀 101". The result
// lies between 100 and 999, so two teams can share a number.
std::string TeamReporter::defaultName(const std::string& teamId) {
  if (teamId.empty()) return {};
  std::uint32_t v = 0;
  for (std::size_t i = teamId.size() >= 4 ? teamId.size() - 4 : 0; i < teamId.size(); ++i) {
    auto p = kPushAlphabet.find(teamId[i]);
    v = v * 64 + static_cast<std::uint32_t>(p == std::string_view::npos ? 0 : p);
  }
  return "팀 " + std::to_string(100 + v % 900);
}

std::string TeamReporter::teamName() const {
  std::string stored = engine().store().getString("teamName");
  if (!stored.empty()) return stored;
  return defaultName(engine().store().getString("teamId"));
}

void TeamReporter::SetTeamName(std::string typed) {
  engine().store().setString("teamName", cleanName(typed));
}

void TeamReporter::onCreate() {
  // The newest instance takes the pointer; the destructor clears it only if it still points to the
  // one being destroyed.
  instance = this;
  shared_ = std::make_shared<Shared>();
  using namespace std::chrono;
  const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // Times in the node follow the game clock from the wall clock's "now": on the real
  // clock they are wall-clock times, on a script's virtual clock they stay consistent.
  epochBaseMs_ = now - static_cast<std::int64_t>(engine().clock().time() * 1000);
  // The tally is restored before the first update, so a restarted app goes on with the same
  // course's times and points.
  run_ = TeamRun::parse(engine().store().getString(TeamRun::kKey));
}

std::int64_t TeamReporter::epochMs() const {
  return epochBaseMs_ + static_cast<std::int64_t>(engine().clock().time() * 1000);
}

std::string TeamReporter::course() const {
  CourseStore* cs = CourseStore::instance;
  // The flag is loaded with acquire before codeLocation is read; while it is false the result is
  // empty and nothing is reported.
  if (!cs || !cs->isChecked.load(std::memory_order_acquire)) return {};
  return cs->codeLocation;  // written before the completion flag
}

// Needs SaveManager and GameManager to exist. Finish, fix and missions are left out until there is
// something to put in them.
json TeamReporter::buildNode() const {
  SaveManager* sm = SaveManager::instance;
  GameManager* gm = GameManager::instance;
  std::string order;
  // Joins the mission numbers by stage, for example "3,1,4,2,5".
  for (int i = 0; i < SaveManager::kStages; ++i)
    order += (i ? "," : "") + std::to_string(sm->stages[static_cast<std::size_t>(i)]);
  // The fields and their ranges: TeamReport.h (the server refuses any other).
  json node = {{"name", teamName()},
               {"stage", std::clamp(sm->currentStage, 0, SaveManager::kStages)},
               {"order", order},
               {"score", gm->score},
               {"lives", gm->life},
               {"scene", engine().activeSceneName()},
               {"start", run_.startMs()}};
  if (run_.finishMs() > 0) node["finish"] = run_.finishMs();
  if (fixes_.hasFix()) {
    const LocationFix& f = fixes_.fix();
    node["fix"] = {{"lat", static_cast<double>(f.latitude)},
                   {"lon", static_cast<double>(f.longitude)},
                   {"accuracy", static_cast<double>(f.horizontalAccuracy)},
                   {"time", fixMs_}};
  }
  if (auto m = run_.missionsJson(); !m.empty()) node["missions"] = std::move(m);
  return node;
}

void TeamReporter::onUpdate() {
  SaveManager* sm = SaveManager::instance;
  GameManager* gm = GameManager::instance;
  LocationService& location = engine().location();
  // Runs before the course check, so a fix obtained before a course opens is already in the first
  // report.
  if (fixes_.update(location.status(), location.lastData(), engine().clock().time())) fixMs_ = epochMs();
  const std::string key = course();
  if (key.empty() || !sm || !gm) return;
  // The key becomes a path segment of the database, so an unusable one stops here, logged once
  // instead of every frame.
  if (!isValidDatabaseKey(key)) {
    if (!badKeyLogged_) engine().log().write("team report: the course key cannot name a node; no reports");
    badKeyLogged_ = true;
    return;
  }

  TeamRun::State s;
  s.course = key;
  s.stage = sm->currentStage;
  for (int i = 0; i < SaveManager::kStages; ++i) s.order[static_cast<std::size_t>(i)] = sm->stages[static_cast<std::size_t>(i)];
  s.score = gm->score;
  s.life = gm->life;
  const std::string& scene = engine().activeSceneName();
  // Finds the mission whose scene is open. The empty name is excluded because it would match
  // stages whose scene is not filled in yet.
  for (int i = 0; i < SaveManager::kStages; ++i)
    if (!scene.empty() && sm->tscenes[static_cast<std::size_t>(i)] == scene) s.missionOfScene = s.order[static_cast<std::size_t>(i)];
  // Must come before report(), which builds the node from the updated tally. The store is written
  // only when something changed.
  if (run_.observe(s, epochMs())) engine().store().setString(TeamRun::kKey, run_.text());

  report(key);
  pollNotices(key);
}

// Takes in the last write's outcome, makes sure of the id and secret, rebuilds the node and writes
// it if it is new and the interval has passed.
void TeamReporter::report(const std::string& key) {
  KeyValueStore& store = engine().store();
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->writeFailed) {
      if (!failureLogged_) engine().log().write("team report not written: " + shared_->writeError + " (tried again later)");
      failureLogged_ = true;
      // Null never equals a built node, so the comparison below sees a change.
      sent_ = nullptr;  // written again at the next interval, changed or not
    } else if (shared_->writeSucceeded) {
      failureLogged_ = false;
    }
    shared_->writeFailed = shared_->writeSucceeded = false;
  }
  Database* db = engine().service<Database>();
  if (!db) return;
  std::string teamId = store.getString("teamId");
  std::string secret = store.getString(kSecretKey);
  if (!TeamReport::isSecret(secret)) {
    // Made once, with the team id or before its first report: the server takes the
    // first report's secret as the team's, and refuses reports without it from then on.
    secret = TeamReport::makeSecret();
    store.setString(kSecretKey, secret);
  }
  // The id is stored before the node is built, because the default team name is derived from it.
  if (teamId.empty()) {
    teamId = db->backend().pushKey();
    store.setString("teamId", teamId);
    engine().log().write("team " + defaultName(teamId) + " reports to teams/" + key + "/" + teamId);
  }
  node_ = buildNode();
  const double now = engine().clock().time();
  // A change made during the wait is not lost, since node_ keeps differing from sent_: after a
  // write at 100 s, a change at 103 s goes out at 110 s.
  if (node_ == sent_ || now - lastWriteAt_ < kWriteInterval) return;
  json out = node_;
  // Added to the copy only; inside node_ the time would make the content differ on every frame.
  out["updated"] = epochMs();
  sent_ = node_;
  lastWriteAt_ = now;
  ++writes;
  // The callback captures the shared block and not the component, which may be destroyed before
  // the answer.
  db->root().child(TeamReport::kTeamsFolder).child(key).child(teamId).setAs(std::move(out), secret, [shared = shared_](const DbWrite& w) {
    std::lock_guard lock(shared->mutex);
    if (w.ok) {
      shared->writeSucceeded = true;
    } else {
      shared->writeFailed = true;
      shared->writeError = w.error;
    }
  });
}

// First shows a message that has arrived, then starts the next read when it is due.
void TeamReporter::pollNotices(const std::string& key) {
  KeyValueStore& store = engine().store();
  json notice;
  {
    std::lock_guard lock(shared_->mutex);
    // Moved out under the lock and handled after it, so the callback is not held up by storing and
    // showing.
    if (shared_->noticeReady) notice = std::move(shared_->notice);
    shared_->noticeReady = false;
  }
  if (notice.is_object()) {
    auto id = notice.find("id"), text = notice.find("text");
    if (id != notice.end() && id->is_string() && text != notice.end() && text->is_string() && !id->get<std::string>().empty() &&
        id->get<std::string>() != store.getString("noticeSeen")) {
      store.setString("noticeSeen", id->get<std::string>());
      engine().log().write("operator message shown");
      // Written with this-> because the local JSON value hides the member of the same name.
      if (OperatorNotice* n = this->notice.get()) n->Show(text->get<std::string>());
    }
  }
  const double now = engine().clock().time();
  if (now - lastNoticeAt_ < kNoticeInterval) return;
  Database* db = engine().service<Database>();
  if (!db) return;
  {
    std::lock_guard lock(shared_->mutex);
    // A slow read is not doubled. lastNoticeAt_ stays as it was, so the next read can start on the
    // first frame after the answer.
    if (shared_->noticeBusy) return;
    shared_->noticeBusy = true;
  }
  lastNoticeAt_ = now;
  db->root().child("notices").child(key).read([shared = shared_](const DbRead& r) {
    std::lock_guard lock(shared->mutex);
    // Cleared before the result is looked at; otherwise one failed read would block all later
    // ones.
    shared->noticeBusy = false;
    if (!r.ok) return;  // tried again at the next interval
    shared->notice = r.snapshot.value();
    shared->noticeReady = true;
  });
}

HORROR_COMPONENT(TeamReporter) {
  t.field("notice", &TeamReporter::notice)
      .field("writes", &TeamReporter::writes)
      .op("SetTeamName", &TeamReporter::SetTeamName);
}

}  // namespace horror
