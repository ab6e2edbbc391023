// The operator side of CourseStore: the sample writers and the operator code
// lookup. They share the download's flags, so only one download or lookup runs at
// a time (a call while one runs is ignored with a log line).
//
// The lookup reads the code's own entry of "admin_secret_code", never the index
// (CodeIndex), and never logs operator codes (they open a course for writing): it
// logs whether the entry was there and the package key it found. A lookup whose read
// fails, or whose code names an unusable package key, ends through Error() with a
// log line and leaves adminSession as it was. A successful lookup ends with
// isChecking false, so later downloads and lookups are not locked out. The sample
// course is written only under a package key that a lookup has found.
#include <map>

#include "course/CourseStore.h"
#include "course/CodeIndex.h"
#include "course/PictureAddress.h"
#include "operator/CourseWrites.h"
#include "operator/WriteBatch.h"
#include "platform/core/Engine.h"

namespace horror {

namespace {
constexpr double kPoll = 0.1;  // seconds between tests of a completion flag
}

struct CourseStore::AdminContext {
  std::string secretCode;
  bool isError = false;  // the code is not in the operator code index
  Completion done;
  bool ok = false;
  std::string error;
  std::string packageKey;
};

void CourseStore::Input() {
  DatabaseReference root = reference.valid() ? reference : takeRoot();
  if (!root.valid()) {
    engine().log().write("sample owner not written: no course database");
    return;
  }
  WriteList list;
  CourseWrites::owner(list, true);
  WriteBatch::issue(root, list, engine().logPtr(), "sample owner write");
}

void CourseStore::AdminInput() {
  DatabaseReference root = reference.valid() ? reference : takeRoot();
  if (!root.valid()) {
    engine().log().write("sample course not written: no course database");
    return;
  }
  WriteList list;
  CourseWrites::owner(list, true);
  const std::string K = adminSession;
  if (K.empty() || !isValidDatabaseKey(K)) {
    WriteBatch::issue(root, list, engine().logPtr(), "sample owner write");
    engine().log().write("sample course not written: no operator code lookup has succeeded");
    return;
  }
  CourseWrites::identity(list, K, root.push().key(), CourseWrites::kSampleVenue);
  const std::string imageBase = PictureAddress::writeBase(engine().settings());
  for (int m = 1; m <= 5; ++m) CourseWrites::mission(list, K, m, CourseWrites::sampleMission(m, imageBase));
  WriteBatch::issue(root, list, engine().logPtr(), "sample course write");
}

void CourseStore::CallAdminOutput(std::string code) {
  if (isChecking.load(std::memory_order_acquire)) {
    engine().log().write("CAOP ignored: a download or lookup is under way");
    return;
  }
  engine().log().write("CAOP");
  takeRoot();
  auto ctx = std::make_shared<AdminContext>();
  ctx->secretCode = std::move(code);
  isChecked.store(false, std::memory_order_release);
  isChecking.store(true, std::memory_order_release);
  isCode.store(false, std::memory_order_release);
  if (!isOwner.load(std::memory_order_acquire) && ownerFailed() && !ownerRunning_) {
    ownerFailed_.store(false, std::memory_order_release);
    ownerRunning_ = true;
    startRoutine(OwnerOutput());
  }
  startRoutine(AdminOutput(std::move(ctx)));
}

Routine CourseStore::AdminOutput(std::shared_ptr<AdminContext> ctx) {
  Log& log = engine().log();
  auto failLookup = [this, &log](const std::string& why) {
    log.write("operator code lookup failed: " + why);
    isCode.store(true, std::memory_order_release);
    Error();
  };
  while (!isOwner.load(std::memory_order_acquire) && !ownerFailed()) co_await Wait::seconds(kPoll);
  if (!isOwner.load(std::memory_order_acquire)) {
    failLookup("the owner record could not be read");
    co_return;
  }
  DatabaseReference root = reference;
  if (!root.valid()) {
    failLookup("no course database");
    co_return;
  }

  CodeIndex::lookUp(root, CodeIndex::kOperators, ctx->secretCode, [ctx](const CodeEntry& e) {
    ctx->ok = e.ok;
    ctx->error = e.error;
    ctx->isError = !e.found;
    ctx->packageKey = e.packageKey;
    ctx->done.markDone();
  });
  while (!ctx->done.ready()) co_await Wait::seconds(kPoll);

  if (!ctx->ok) {
    failLookup("read failed: " + ctx->error);
    co_return;
  }
  log.write(ctx->isError ? "0" : "1");  // entries read: the code's own, when it is there
  dic.clear();  // the map of the entry read
  if (!ctx->isError) dic[ctx->secretCode] = ctx->packageKey;
  if (ctx->isError) {
    log.write("Error Happened");
    isChecking.store(false, std::memory_order_release);
    isCode.store(true, std::memory_order_release);
    log.write("isError Entered");
    Error();
    co_return;
  }
  if (!isValidDatabaseKey(ctx->packageKey)) {
    failLookup("the operator code names an unusable package key");
    co_return;
  }
  adminSession = ctx->packageKey;
  log.write("admin code found : " + adminSession);
  isCode.store(true, std::memory_order_release);
  isChecking.store(false, std::memory_order_release);
}

}  // namespace horror
