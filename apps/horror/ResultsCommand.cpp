/*
 * Reads team reports from the database and prints them as text tables or as one CSV table. Each
 * read blocks until the backend has answered, so the command runs straight through. Tables go to
 * standard output and complaints to standard error, which keeps piped output free of them.
 */
#include "ResultsCommand.h"

#include <condition_variable>
#include <iostream>
#include <mutex>

#include "operator/TeamTable.h"

namespace horror {

namespace {
std::optional<json> readNode(DatabaseBackend& db, const std::vector<std::string>& path) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  DbRead result;
  // The callback writes to locals of this function by reference, so the wait below must not end
  // before it has run. The done flag also covers an answer that comes before the wait begins: the
  // predicate is then already true.
  db.read(path, [&](const DbRead& r) {
    std::lock_guard lock(m);
    result = r;
    done = true;
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
  if (!result.ok) {
    std::cerr << "read failed: " << result.error << "\n";
    if (result.error.find("HTTP 401") != std::string::npos)
      std::cerr << "the teams' reports are the operator's to read: set database_auth to the server's token\n";
    return std::nullopt;
  }
  return result.snapshot.value();
}
}  // namespace

int printResults(DatabaseBackend& db, const std::string& course, bool csv) {
  std::vector<std::pair<std::string, json>> courses;
  if (!course.empty()) {
    if (!isValidDatabaseKey(course)) {
      std::cerr << "not a course key: " << course << "\n";
      return 2;
    }
    auto node = readNode(db, {"teams", course});
    if (!node) return 2;
    courses.emplace_back(course, *node);
  } else {
    auto all = readNode(db, {"teams"});
    if (!all) return 2;
    // An empty database answers null, not an object; the list then stays empty and is reported
    // below as no teams.
    if (all->is_object())
      for (auto& [k, v] : all->items()) courses.emplace_back(k, v);
  }
  if (courses.empty() || (courses.size() == 1 && !courses[0].second.is_object())) {
    // No reports is an answer; a course that is not there is a mistyped key.
    if (!course.empty()) {
      auto node = readNode(db, {"pacakge", course, "set"});
      if (!node) return 2;
      if (node->is_null()) {
        std::cerr << "no course " << course << " in the database\n";
        return 1;
      }
    }
    std::cout << "no team has reported" << (course.empty() ? "" : " for " + course) << "\n";
    return 0;
  }
  // Checked before anything is printed, so a refused CSV leaves standard output empty.
  if (csv && courses.size() > 1) {
    std::cerr << "several courses have teams; choose one with --course:";
    for (auto& [k, v] : courses) std::cerr << " " << k;
    std::cerr << "\n";
    return 2;
  }
  for (std::size_t i = 0; i < courses.size(); ++i) {
    TeamTable table = TeamTable::parse(courses[i].second);
    if (csv) {
      std::cout << table.csv();
      for (auto& s : table.skipped) std::cerr << "skipped a malformed team node: " << s << "\n";
    } else {
      std::cout << (i ? "\n" : "") << "course " << courses[i].first << "\n" << table.text();
    }
  }
  return 0;
}

}  // namespace horror
