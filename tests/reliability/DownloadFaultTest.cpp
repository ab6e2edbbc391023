// The course download through the REST client against a server that fails at each
// of the download's reads in every way a venue network or a dying server can:
// killed before, during and after the read, refusing, slow, HTTP errors, truncated
// or malformed JSON, values of the wrong type, a very large course. Every case must
// end in one of the two defined outcomes (course loaded, or the code form's failure
// outcome) within a bounded number of frames, and a failed download must leave the
// local store as it was.
#include <chrono>

#include "support/TitleFixture.h"
#include "FaultServer.h"
#include "Figures.h"
#include "platform/backends/rest/RestDatabase.h"

namespace horror::test {
namespace {

using Action = FaultServer::Action;
using Fault = FaultServer::Fault;

// Frames (of 1/60 s) a download may take before it counts as hung; the client's
// own time-outs (0.4 s here) keep every case well inside it.
// Counts the writes that change a value (the title rewrites some keys every frame).
class ChangeStore : public CountingStore {
 public:
  void setString(std::string_view k, std::string_view v) override {
    if (getString(k) != v || getInt(k) != 0) changes.emplace_back(k);
    CountingStore::setString(k, v);
  }
  void setInt(std::string_view k, std::int32_t v) override {
    if (getInt(k) != v || !getString(k).empty()) changes.emplace_back(k);
    CountingStore::setInt(k, v);
  }
  std::vector<std::string> changes;
};

constexpr int kBoundFrames = 600;
constexpr auto kClientTimeout = std::chrono::milliseconds(400);

struct FaultKind {
  const char* name;
  Fault fault;
  bool kills;  // the server is gone after this read
};

const FaultKind kKinds[] = {
    {"killed before", {.action = Action::KillBefore}, true},
    {"killed during", {.action = Action::KillDuring}, true},
    {"killed after", {.action = Action::KillAfter}, true},
    {"HTTP 401", {.status = 401, .body = R"({"error": "Permission denied"})", .replaceBody = true}, false},
    {"HTTP 404", {.status = 404, .body = "Not Found", .replaceBody = true}, false},
    {"HTTP 500", {.status = 500, .body = "oops", .replaceBody = true}, false},
    {"truncated JSON", {.body = R"({"title1": "폐교의 교)", .replaceBody = true}, false},
    {"malformed JSON", {.body = "{not json", .replaceBody = true}, false},
    // A hostile or spoofed database: the code index or a mission 100,000 or 1,000,000 levels deep.
    {"100,000 levels deep",
     {.body = std::string(100'000, '[') + std::string(100'000, ']'), .replaceBody = true},
     false},
    {"1,000,000 levels deep", {.body = std::string(1'000'000, '{'), .replaceBody = true}, false},
    {"slower than the time-out", {.action = Action::Delay, .delayMs = 700}, false},
    {"slow within the time-out", {.action = Action::Delay, .delayMs = 100}, false},
};

class DownloadFaultTest : public TitleFixture {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.load(error)) << error;
  }
  void seed(const json& tree) { ASSERT_EQ(server_.handle("PUT", "/.json", {}, tree.dump()).status, 200); }

  struct Outcome {
    bool ended = false;
    bool loaded = false;
    bool storeUntouched = false;
    int requests = 0;
  };
  // One download of "abc123" with `plan` in front of the server.
  Outcome download(FaultServer::Plan plan, const std::string& address = {},
                   std::chrono::milliseconds timeout = kClientTimeout) {
    Outcome o;
    auto changes = std::make_shared<ChangeStore>();
    store = changes;
    FaultServer faults(server_, std::move(plan));
    bootOn(std::make_shared<RestDatabase>(RestDatabase::Options{
        .address = address.empty() ? faults.address() : address, .connectTimeout = timeout, .totalTimeout = timeout}));
    frames(30);  // the owner read
    const std::size_t changesBefore = changes->changes.size();
    confirm("abc123");
    o.ended = runUntil([&] { return downloadEnded(); }, kBoundFrames);
    frames(12);
    o.loaded = course().isChecked.load();
    if (!o.loaded) {
      GameObject* code = engine->find("Canvas/Code");
      o.storeUntouched =
          changes->changes.size() == changesBefore && code && code->getComponent<InputField>()->text.empty();
    }
    o.requests = faults.requests();
    TitleFixture::TearDown();
    return o;
  }

  CourseServer server_{{.log = [](std::string_view) {}}};
};

TEST_F(DownloadFaultTest, EveryFaultAtEveryReadEndsInADefinedOutcome) {
  seed(sampleTree());
  const Outcome clean = download([](int, const std::string&) { return Fault{}; });
  ASSERT_TRUE(clean.ended && clean.loaded);
  const int reads = clean.requests;
  ASSERT_GE(reads, 7) << "warm-up, owner, code index and five missions";

  const bool full = std::getenv("HORROR_RELIABILITY_FULL") != nullptr;
  int tried = 0, survived = 0;
  for (const FaultKind& kind : kKinds) {
    for (int at = 1; at <= reads; ++at) {
      // Time-outs cost real time: the fast run tries them at the warm-up, the owner
      // read, a mission and the last read; HORROR_RELIABILITY_FULL at every read.
      const bool slow = kind.fault.action == Action::Delay && kind.fault.delayMs >= kClientTimeout.count();
      if (slow && !full && at != 1 && at != 2 && at != 5 && at != reads) continue;
      SCOPED_TRACE(std::string(kind.name) + " at read " + std::to_string(at));
      Outcome o = download([&](int index, const std::string&) { return index == at ? kind.fault : Fault{}; });
      ++tried;
      ASSERT_TRUE(o.ended) << "the download did not end within " << kBoundFrames << " frames";
      // Only the warm-up's end matters and the last read needs nothing after it;
      // any other broken read fails the download.
      const bool slowOk = kind.fault.action == Action::Delay && kind.fault.delayMs < kClientTimeout.count();
      const bool expectLoaded =
          slowOk || (at == 1 && !kind.kills) || (kind.fault.action == Action::KillAfter && at == reads);
      EXPECT_EQ(o.loaded, expectLoaded);
      if (!o.loaded) {
        EXPECT_TRUE(o.storeUntouched) << "a failed download changed the local store or kept the code";
      }
      survived += o.ended && o.loaded == expectLoaded && (o.loaded || o.storeUntouched);
    }
  }
  // Nobody listening at all.
  ++tried;
  {
    Outcome o = download([](int, const std::string&) { return Fault{}; }, "http://127.0.0.1:1/");
    EXPECT_TRUE(o.ended && !o.loaded && o.storeUntouched) << "connection refused";
    survived += o.ended && !o.loaded && o.storeUntouched;
  }
  recordFigure("download", "faults at each of " + std::to_string(reads) + " reads (survived / tried)",
               std::to_string(survived) + " / " + std::to_string(tried),
               "all; defined outcome within " + std::to_string(kBoundFrames) + " frames, store unchanged on failure");
}

TEST_F(DownloadFaultTest, BadCourseValuesAndAHugeCourse) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    bool loaded;
  };
  const std::string big(10u << 20, 'a');
  const Case cases[] = {
      {"point of the wrong type",
       [](json& t) {
         t["pacakge"]["pk"]["set"]["Mission 2"]["point2"] = json{{"x", 1}};
       },
       false},
      {"latitude that is not a number", [](json& t) { t["pacakge"]["pk"]["set"]["Mission 1"]["lat1"] = "north"; },
       false},
      {"mission node missing", [](json& t) { t["pacakge"]["pk"]["set"].erase("Mission 4"); }, false},
      {"mission node of the wrong type",
       [](json& t) {
         t["pacakge"]["pk"]["set"]["Mission 3"] = json::array({1, 2});
       },
       false},
      {"code index entry of the wrong type", [](json& t) { t["secret_code"]["abc123"] = 17; }, false},
      {"course of 10 MB", [&](json& t) { t["pacakge"]["pk"]["set"]["Mission 5"]["padding"] = big; }, true},
  };
  int tried = 0, survived = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json tree = sampleTree();
    c.change(tree);
    seed(tree);
    // No fault is injected here, so the time-out is the client's usual one (a 10 MB answer
    // takes longer than the fault cases' short one under the sanitizers).
    Outcome o = download([](int, const std::string&) { return Fault{}; }, {}, std::chrono::seconds(30));
    ++tried;
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.loaded, c.loaded);
    if (!o.loaded) {
      EXPECT_TRUE(o.storeUntouched);
    }
    survived += o.ended && o.loaded == c.loaded && (o.loaded || o.storeUntouched);
  }
  recordFigure("download", "bad course values and a 10 MB course (survived / tried)",
               std::to_string(survived) + " / " + std::to_string(tried),
               "all; defined outcome, store unchanged on failure");
}

}  // namespace
}  // namespace horror::test
