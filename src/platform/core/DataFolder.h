// Where the program's read-only files are: the scenes (scenes/), the sample course,
// the operator's page and the served files (data/), and the web build's page.
// Nothing is found through a path compiled into the program, so an installed or
// moved copy runs wherever it is put. The folder is, in this order:
//   - $HORROR_DATA_DIR, when set (and then only there);
//   - share/horror/ beside the executable's bin/ (an installed copy: PREFIX/bin/horror
//     reads PREFIX/share/horror/);
//   - the nearest folder above the executable that holds scenes/ and data/ (a build
//     tree inside the source tree: build/default/apps/horror reads the source tree).
// The web build's script runner in Node is its .js file (build/web/apps/web/horror-play.js
// reads the source tree); the page in a browser has its files packed at / of its own
// file system.
//
//   const DataFolder& d = DataFolder::get();
//   if (!d.found()) { std::cerr << d.error() << "\n"; return 2; }
//   d.scenes();   // PATH/scenes
#pragma once

#include <filesystem>
#include <string>

namespace horror {

class DataFolder {
 public:
  // The program's folder, looked up once.
  static const DataFolder& get();
  // The lookup itself: `env` stands for $HORROR_DATA_DIR (empty: not set), `executable`
  // for the running program's own file.
  static DataFolder lookUp(const std::string& env, const std::filesystem::path& executable);

  bool found() const { return !root_.empty(); }
  // One line naming every place looked at, when not found.
  const std::string& error() const { return error_; }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path scenes() const { return root_ / "scenes"; }
  std::filesystem::path data() const { return root_ / "data"; }
  // The web build's page: web/ of an installed copy, else the source tree's web build's.
  std::filesystem::path webPage() const;

 private:
  std::filesystem::path root_;
  std::string error_;
};

}  // namespace horror
