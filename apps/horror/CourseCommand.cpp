// horror course [--data DIR | --db ADDRESS] [--settings FILE] COMMAND
//   import [--replace] FILE
//                 writes a course: {"secret_code": CODE, "package_key": KEY, "course": {...}}
//                 (texts may hold ${image_base_url}; format: docs/course-data.md); refused
//                 when lint finds a problem, and when the code or the course key is
//                 already in the database unless --replace is given
//   export        prints the whole database tree as JSON
//   codes         lists the code index, one "CODE -> PACKAGE KEY" line each
//   lint [FILE]   one line per problem that would stop or spoil a download, in the
//                 database or in FILE (a tree or an import file); exit 1 when any
//   results [--course KEY] [--csv]   the teams' table of the operator's page
// Without --data or --db the settings choose (as the game does). The REST client
// sends the `database_auth` setting as its token: `export`, `codes` and `lint` read
// the whole tree or the code index, which a course server or the hosted database
// answers only with it. Only import makes a new --data folder (and says so); the
// other commands refuse a folder that holds no database.
#include "CourseCommand.h"

#include "CommandLine.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include "DatabaseSetup.h"
#include "FolderLock.h"
#include "ResultsCommand.h"
#include "course/CourseLint.h"
#include "course/CourseSeed.h"
#include "course/PictureAddress.h"
#include "platform/core/BoundedJson.h"
#include "course/RecordMap.h"

namespace horror {

namespace {

struct CourseOptions {
  std::string data, db, settingsFile, file;
  std::string course;  // results
  bool csv = false;    // results
  bool replace = false;
};

// Waits for one request's continuation (these commands are plain programs).
template <class R>
class Waiter {
 public:
  std::function<void(const R&)> callback() {
    return [this](const R& r) {
      std::lock_guard lock(mutex_);
      result_ = r;
      done_ = true;
      cv_.notify_all();
    };
  }
  R wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return done_; });
    return result_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  R result_;
};

std::optional<json> readFile(const std::string& path) {
  std::string error;
  auto j = readBoundedJsonFile(path, error);
  if (!j) std::cerr << error << "\n";
  return j;
}

OpenedDatabase open(const CourseOptions& o, const Settings& settings) {
  if (!o.data.empty()) return openLocalDatabase(o.data + "/course-db.json", settings, NewDatabase::OwnerOnly);
  if (!o.db.empty()) return openRestDatabase(o.db, settings);
  return openCourseDatabase(settings);
}

// The value at `path` (null when absent), or nullopt when the read failed. The root
// and the code index are the operator's: a course server or the hosted database
// answers them only with the token.
std::optional<json> readAt(DatabaseBackend& db, const std::vector<std::string>& path) {
  Waiter<DbRead> w;
  db.read(path, w.callback());
  DbRead r = w.wait();
  if (!r.ok) {
    std::cerr << "read failed: " << r.error << "\n";
    if (r.error.find("HTTP 401") != std::string::npos)
      std::cerr << "the whole tree and the code index need the operator's token: set database_auth\n";
    return std::nullopt;
  }
  return r.snapshot.value();
}

std::optional<json> readTree(DatabaseBackend& db) {
  auto tree = readAt(db, {});
  if (tree && tree->is_null()) return json::object();
  return tree;
}

bool write(DatabaseBackend& db, const std::vector<std::string>& path, json value) {
  Waiter<DbWrite> w;
  db.write(path, std::move(value), w.callback());
  DbWrite r = w.wait();
  if (!r.ok) std::cerr << "write failed: " << r.error << "\n";
  return r.ok;
}

// An import file as a tree of one course, for the linter.
json asTree(const json& file) {
  if (!file.is_object() || !file.contains("course")) return file;
  json tree = {{"secret_code", json::object()}, {"pacakge", json::object()}};
  const std::string key = file.value("package_key", std::string());
  tree["pacakge"][key] = file["course"];
  tree["secret_code"][file.value("secret_code", std::string())] = key;
  return tree;
}

int printProblems(const std::vector<std::string>& problems) {
  for (auto& p : problems) std::cout << p << "\n";
  return problems.empty() ? 0 : 1;
}

int lintFile(const std::string& path, const Settings& settings) {
  auto file = readFile(path);
  if (!file) return 2;
  CourseSeed::substitute(*file, PictureAddress::writeBase(settings));  // as import and the seed do
  auto problems = CourseLint::tree(asTree(*file));
  if (file->contains("course"))  // a single course carries no owner record
    std::erase_if(problems, [](const std::string& p) { return p.rfind("owner", 0) == 0; });
  return printProblems(problems);
}

int importCourse(DatabaseBackend& db, const CourseOptions& o, const Settings& settings) {
  const std::string& path = o.file;
  auto file = readFile(path);
  if (!file) return 2;
  if (!file->is_object() || !(*file)["secret_code"].is_string() || !(*file)["package_key"].is_string() ||
      !(*file)["course"].is_object()) {
    std::cerr << path << ": expected {\"secret_code\": CODE, \"package_key\": KEY, \"course\": {...}}\n";
    return 2;
  }
  json in = *file;
  CourseSeed::substitute(in, PictureAddress::writeBase(settings));
  const std::string code = in["secret_code"], key = in["package_key"];
  auto problems = CourseLint::tree(asTree(in));
  std::erase_if(problems, [](const std::string& p) { return p.rfind("owner", 0) == 0; });
  if (!problems.empty()) {
    printProblems(problems);
    std::cerr << "not imported\n";
    return 1;
  }
  if (!o.replace) {
    // An import never overwrites by accident: a code or a course already there stays.
    for (const std::vector<std::string>& at : {std::vector<std::string>{"secret_code", code},
                                               std::vector<std::string>{"pacakge", key}}) {
      auto existing = readAt(db, at);
      if (!existing) return 1;
      if (!existing->is_null()) {
        std::cerr << path << ": " << (at[0] == "secret_code" ? "the code \"" + code + "\"" : "the course \"" + key + "\"")
                  << " is already in the database; not imported (--replace overwrites it)\n";
        return 1;
      }
    }
  }
  json course = in["course"];
  if (!course.contains("onwwner_id")) course["onwwner_id"] = db.pushKey();
  if (!write(db, {"pacakge", key}, course) || !write(db, {"secret_code", code}, key)) return 1;
  std::cout << "imported course " << key << "\n";
  return 0;
}

int run(const CourseOptions& o, const std::string& command) {
  Settings settings = Settings::load(o.settingsFile);
  if (command == "lint" && !o.file.empty()) return lintFile(o.file, settings);
  if (!o.data.empty()) {
    const std::filesystem::path dir = o.data, file = dir / "course-db.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
      if (command != "import") {
        std::cerr << "horror course " << command << ": " << dir.string()
                  << (std::filesystem::is_directory(dir, ec) ? " holds no course database (course-db.json)"
                                                              : " does not exist")
                  << "; only import and serve make a new data folder\n";
        return 2;
      }
      std::cout << "new database " << file.string() << " (the sample owner record, no course yet)\n";
    }
  }
  // A server running on the folder saves its own tree over whatever is written beside
  // it: the folder is one program's at a time.
  std::unique_ptr<FolderLock> lock;
  if (!o.data.empty()) {
    std::string held, error;
    std::error_code ec;
    std::filesystem::create_directories(o.data, ec);
    lock = FolderLock::take(o.data, "horror course " + command + " (pid " + std::to_string(::getpid()) + ")", held, error);
    if (!lock) {
      if (!held.empty()) {
        std::cerr << "horror course " << command << ": " << o.data << " is in use by " << held
                  << "; while a server runs on it, reach its database with --db <its address> instead of --data"
                  << " (with database_auth set to its token), or stop it first\n";
      } else {
        std::cerr << "horror course " << command << ": " << error << "\n";
      }
      return 2;
    }
  }
  OpenedDatabase db = open(o, settings);
  if (!db.backend) {
    std::cerr << db.description << ": " << db.error << "\n";
    return 2;
  }
  int rc = 0;
  if (command == "import") {
    rc = importCourse(*db.backend, o, settings);
  } else if (command == "results") {
    rc = printResults(*db.backend, o.course, o.csv);
  } else if (command == "codes") {
    auto index = readAt(*db.backend, {"secret_code"});
    if (!index) return 2;
    if (index->is_object())
      for (auto& [code, key] : index->items()) std::cout << code << " -> " << RecordMap::textOf(key) << "\n";
  } else {
    auto tree = readTree(*db.backend);
    if (!tree) return 2;
    if (command == "export") {
      std::cout << tree->dump(2) << "\n";
    } else if (command == "lint") {
      rc = printProblems(CourseLint::tree(*tree));
    }
  }
  db.backend->drain();
  return rc;
}

}  // namespace

void addCourseCommand(CLI::App& app) {
  auto o = std::make_shared<CourseOptions>();
  auto* cmd = app.add_subcommand("course", "Operator commands on a course database");
  auto* data = cmd->add_option("--data", o->data, "Folder of a local database (course-db.json)");
  cmd->add_option("--db", o->db, "Address of a hosted database or course server")->excludes(data);
  cmd->add_option("--settings", o->settingsFile, "Settings file (database_auth, image_base_url)")->check(existingFile());
  cmd->require_subcommand(1);
  auto* imp = cmd->add_subcommand("import", "Write a course with its secret code");
  imp->add_option("FILE", o->file, "Course file (docs/course-data.md; example: data/sample-course.json)")->required();
  imp->add_flag("--replace", o->replace, "Overwrite a code or course that is already in the database");
  cmd->add_subcommand("export", "Print the database tree as JSON");
  cmd->add_subcommand("codes", "List the code index");
  auto* lint = cmd->add_subcommand("lint", "Report every problem that would stop or spoil a download");
  lint->add_option("FILE", o->file, "Lint this file (a tree or a course file) instead of the database");
  auto* results = cmd->add_subcommand("results", "Print the table of the teams' reports (as the operator page)");
  results->add_option("--course", o->course, "Package key of the course (default: every course with teams)");
  results->add_flag("--csv", o->csv, "CSV, as the page's export");
  for (auto* sub : cmd->get_subcommands({}))
    sub->callback([o, sub] {
      if (int rc = run(*o, sub->get_name()); rc != 0) throw CLI::RuntimeError(rc);
    });
}

}  // namespace horror
