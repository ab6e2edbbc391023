// The course download. At start the operator record "owner" is read once (its
// skip flag goes to GameManager::isSkip); CallOutput(code) then looks the code up
// in the code index "secret_code" (its own entry only, CodeIndex), reads "pacakge"/key/"set"/"Mission 1" … "Mission 5"
// one after the other into SaveManager's course copy, lets SaveManager draw or
// restore the mission order, and stores the code under the local key "secret_code".
//
// Threads: database continuations run on a worker thread. They only fill the
// download's shared context and publish it with a release store; the main-thread
// routine observes it (acquire), copies the values into the course copy and sets
// this component's flags. Every failure (a read that errors, a missing node or key,
// a value that does not parse, an owner record without "isSkip") ends the download
// with isChecking false and isChecked false and a log line naming the cause.
// Nothing secret (codes of the index) is written to the log.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/services/Database.h"

namespace horror {

class CourseStore : public Component {
 public:
  static CourseStore* instance;
  ~CourseStore() override;

  DatabaseReference reference;               // the database root (operator writers)
  std::map<std::string, std::string> dic;    // text forms of the last read's map
  std::atomic<bool> isOwner{false};          // the owner record has been read
  std::atomic<bool> isCode{false};           // this download's code index read has finished
  std::atomic<bool> isMission01{false}, isMission02{false}, isMission03{false}, isMission04{false},
      isMission05{false};
  std::atomic<bool> isChecked{false};        // the last download completed
  std::atomic<bool> isChecking{false};       // a download is under way
  std::string codeLocation;                  // package key found for the code
  std::string adminSession;                  // package key of the operator code lookup

  // Starts the download of the course opened by `code` (used as given; callers
  // lower-case players' input). Returns at once with isChecking true. Ignored,
  // with a log line, while a download is already under way.
  void CallOutput(std::string code);
  // Ends a download as failed: "Error Out", isChecked and isChecking false.
  void Error();

  // Operator side (operator/CourseStoreOperator.cpp).
  // Writes the sample owner record ("isSkip" = "true").
  void Input();
  // Writes the sample owner record, then the sample course into the package key
  // that the last successful operator code lookup found (nothing more without one).
  void AdminInput();
  // Starts the lookup of an operator code (used exactly as given) in
  // "admin_secret_code"; on success adminSession holds its package key.
  void CallAdminOutput(std::string code);

  // The owner read failed or found no "isSkip" (a download then fails at once and
  // the owner read is started again).
  bool ownerFailed() const { return ownerFailed_.load(std::memory_order_acquire); }
  // The cause of the last failed download, for messages ("" after a success).
  const std::string& lastError() const { return lastError_; }

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;
  // A download cut short (the object deactivated) ends as failed, so pollers stop.
  void onDisable() override;

  struct Context;  // one download's shared state (CourseStore.cpp)
  struct OwnerRead;

 private:
  Routine OwnerOutput();
  Routine Output(std::shared_ptr<Context> ctx);
  struct AdminContext;
  Routine AdminOutput(std::shared_ptr<AdminContext> ctx);
  std::atomic<bool>& missionFlag(int mission);
  void fail(const std::string& why);
  DatabaseReference takeRoot();

  std::atomic<bool> ownerFailed_{false};
  bool ownerRunning_ = false;
  std::string lastError_;
};

}  // namespace horror
