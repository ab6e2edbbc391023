// The error paths that rely on a typed catch, each with its outcome, built alike for the
// machine (ctest "errors.native") and for WebAssembly (ctest "web.errors", in Node), so the
// web build is held to the native outcome: a bad answer, record or block gives its
// message and the program goes on; nothing ends it.
//   error_cases            runs every case, one "ok"/"FAIL" line each; exit 1 on a failure
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "course/MissionRecord.h"
#include "course/RecordMap.h"
#include "course/SampleCourse.h"
#include "platform/backends/localdb/DatabaseTree.h"
#include "platform/backends/rest/RestDatabase.h"
#include "platform/components/flowchart/FlowData.h"
#include "platform/core/BoundedJson.h"
#include "platform/core/Routine.h"
#include "platform/core/SerialWorker.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"

using namespace horror;

namespace {

struct Case {
  const char* name;
  // The outcome's text; the case passes when it holds `expect`.
  std::function<std::string()> run;
  const char* expect;
};

Routine throwsAfterAFrame() {
  co_await Wait::nextFrame();
  throw std::runtime_error("routine failed on purpose");
}

std::string readFailure(const std::string& body) {
  DbRead r = RestDatabase::readAnswer("owner", body, 1'000'000);
  return r.ok ? "read ok" : r.error;
}

}  // namespace

int main() {
  const std::vector<Case> cases = {
      // A venue Wi-Fi's login page answering a database read.
      {"database answer is an HTML page",
       [] { return readFailure("<!DOCTYPE html><html><body>Sign in to the Wi-Fi</body></html>"); },
       "not valid JSON"},
      {"database answer is truncated", [] { return readFailure("{\"owner\": {\"age\": 1"); }, "not valid JSON"},
      {"database answer nests a million levels", [] { return readFailure(std::string(1'000'000, '[')); },
       "deeper than 32"},
      {"JSON with a syntax error on line 2",
       [] {
         std::string error;
         auto j = parseBoundedJson("{\n  \"a\": ,\n}", &error);
         return j ? std::string("parsed") : error;
       },
       "not valid JSON"},
      {"stored database file that is not JSON",
       [] {
         const std::string file = "error_cases_db.json";
         if (FILE* f = std::fopen(file.c_str(), "wb")) {
           std::fputs("<html>", f);
           std::fclose(f);
         }
         std::string error;
         auto j = DatabaseTree::loadFile(file, error);
         std::remove(file.c_str());
         return j ? std::string("loaded") : error;
       },
       "not valid JSON"},
      {"mission record whose points are not a number",
       [] {
         json node = SampleCourse::course("b/", "-o", true)["set"]["Mission 2"];
         node["point2"] = "3OO";
         MissionData d;
         auto err = MissionRecord::read(2, RecordMap::fromJson("Mission 2", node), d);
         return err ? *err : std::string("read ok");
       },
       "point2"},
      // The flowchart's own failure type and the JSON library's, caught by type.
      {"flow block with an unknown command",
       [] {
         FlowBlocks out;
         auto err = parseFlowBlocks(json::parse(R"([{"name": "A", "commands": [{"nope": 1}]}])"), {}, out, "blocks");
         return err ? *err : std::string("parsed");
       },
       "blocks"},
      {"flow block whose name is a number",
       [] {
         FlowBlocks out;
         auto err = parseFlowBlocks(json::parse(R"([{"name": 5, "commands": []}])"), {}, out, "blocks");
         return err ? *err : std::string("parsed");
       },
       "blocks"},
      // A routine's error, carried out of the coroutine and rethrown: logged, the routine ended.
      {"routine that throws",
       [] {
         Clock clock;
         Log log;
         log.setStderr(false);
         log.setCapture(true);
         RoutineManager routines(clock, log);
         const RoutineId id = routines.start(throwsAfterAFrame());
         clock.beginFrame();
         routines.tick();
         const auto lines = log.captured();
         std::string out = lines.empty() ? "nothing logged" : lines.back();
         if (routines.isRunning(id)) out += " (still running)";
         return out;
       },
       "routine ended by an error: routine failed on purpose"},
      // A job that throws on a worker thread is contained there; the next job runs.
      {"worker job that throws",
       [] {
         std::atomic<bool> after{false};
         {
           SerialWorker worker;
           worker.post([] { throw std::runtime_error("job failed on purpose"); });
           worker.post([&] { after = true; });
           worker.drain();
         }
         return std::string(after ? "next job ran" : "next job lost");
       },
       "next job ran"},
  };
  int failed = 0;
  for (const auto& c : cases) {
    std::string got;
    try {
      got = c.run();
    } catch (const std::exception& e) {
      got = std::string("escaped: ") + e.what();
    }
    const bool ok = got.find(c.expect) != std::string::npos;
    std::printf("%s %s: %s\n", ok ? "ok" : "FAIL", c.name, got.c_str());
    if (!ok) ++failed;
  }
  std::printf("%d of %zu cases failed\n", failed, cases.size());
  return failed == 0 ? 0 : 1;
}
