#include "WebPage.h"

#include <httplib.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace horror {

namespace {
struct PageFile {
  const char* path;
  const char* file;
  const char* type;
};
constexpr PageFile kFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/horror.js", "horror.js", "text/javascript"},
    {"/horror.worker.js", "horror.worker.js", "text/javascript"},
    {"/horror.wasm", "horror.wasm", "application/wasm"},
    {"/horror.data", "horror.data", "application/octet-stream"},
};
}  // namespace

std::filesystem::path defaultWebPageFolder() { return std::filesystem::path(HORROR_SOURCE_DIR) / "build/web/apps/web/page"; }

std::string mountWebPage(httplib::Server& server, const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(folder / "index.html", ec))
    return "no web page (" + (folder / "index.html").string() + " not found: scripts/test-web.sh builds it)";
  for (const PageFile& f : kFiles) {
    // Read at each request: a rebuilt page is served without a restart.
    const std::filesystem::path file = folder / f.file;
    const std::string type = f.type;
    server.Get(f.path, [file, type](const httplib::Request&, httplib::Response& res) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
      }
      std::stringstream bytes;
      bytes << in.rdbuf();
      res.set_header("Cross-Origin-Opener-Policy", "same-origin");
      res.set_header("Cross-Origin-Embedder-Policy", "require-corp");
      res.set_header("Cache-Control", "no-cache");
      res.set_content(bytes.str(), type.c_str());
    });
  }
  return {};
}

}  // namespace horror
