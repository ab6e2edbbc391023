#include "platform/core/DataFolder.h"

#include <cstdlib>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace horror {

namespace {

bool holdsData(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(dir / "scenes", ec) && std::filesystem::is_directory(dir / "data", ec);
}

#ifdef __EMSCRIPTEN__
// The script runner in Node works on the host's file system: its program is the .js
// file Node runs. In a browser there is none.
// clang-format off
EM_JS(char*, jsNodeScript, (), {
  const p = (typeof process === "object" && process.argv && process.argv[1]) || "";
  const n = lengthBytesUTF8(p) + 1, q = _malloc(n);
  stringToUTF8(p, q, n);
  return q;
});
// clang-format on
#endif

std::filesystem::path runningExecutable() {
  std::error_code ec;
#ifdef __EMSCRIPTEN__
  char* script = jsNodeScript();
  std::filesystem::path exe = script;
  std::free(script);
  return exe.empty() ? exe : std::filesystem::absolute(exe, ec);
#else
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
#endif
}

}  // namespace

DataFolder DataFolder::lookUp(const std::string& env, const std::filesystem::path& executable) {
  DataFolder d;
  if (!env.empty()) {
    if (holdsData(env))
      d.root_ = std::filesystem::absolute(env);
    else
      d.error_ = "no data folder: HORROR_DATA_DIR=" + env + " holds no scenes/ and data/";
    return d;
  }
  std::string looked;
  if (!executable.empty()) {
    const auto bin = executable.parent_path();
    const auto installed = bin.parent_path() / "share" / "horror";
    if (holdsData(installed)) {
      d.root_ = installed;
      return d;
    }
    looked = installed.string() + " and the folders above " + bin.string();
    for (auto dir = bin; !dir.empty(); dir = dir.parent_path()) {
      if (holdsData(dir)) {
        d.root_ = dir;
        return d;
      }
      if (dir == dir.parent_path()) break;
    }
  } else {
#ifdef __EMSCRIPTEN__
    // The page: its files are packed at the root of its own file system.
    d.root_ = "/";
    return d;
#else
    looked = "nowhere (the program's own location is unknown)";
#endif
  }
  d.error_ = "no data folder (scenes/ and data/): looked in " + looked + "; set HORROR_DATA_DIR";
  return d;
}

const DataFolder& DataFolder::get() {
  static const DataFolder folder = [] {
    const char* env = std::getenv("HORROR_DATA_DIR");
    return lookUp(env ? env : "", runningExecutable());
  }();
  return folder;
}

std::filesystem::path DataFolder::webPage() const {
  std::error_code ec;
  // An install has web/ when the page was built with it; a source tree has the page in its web build.
  if (std::filesystem::is_directory(root_ / "web", ec)) return root_ / "web";
  return root_ / "build" / "web" / "apps" / "web" / "page";
}

}  // namespace horror
