#include "WebPage.h"
#include "platform/core/DataFolder.h"

#include <fstream>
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
    {"/sw.js", "sw.js", "text/javascript"},
};

std::string buildId(const std::filesystem::path& folder) {
  std::ifstream in(folder / "build-id");
  std::string id;
  std::getline(in, id);
  return id;
}

const PageFile* pageFile(const std::string& path) {
  for (const PageFile& f : kFiles)
    if (path == f.path) return &f;
  return nullptr;
}
}  // namespace

std::filesystem::path defaultWebPageFolder() { return DataFolder::get().webPage(); }

std::optional<CourseServer::Route> webPageRoute(const std::filesystem::path& folder, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(folder / "index.html", ec)) {
    why = "no web page (" + (folder / "index.html").string() + " not found: scripts/test-web.sh builds it)";
    return std::nullopt;
  }
  CourseServer::Route route;
  route.matches = [](const std::string& method, const std::string& path) {
    return method == "GET" && pageFile(path) != nullptr;
  };
  route.handle = [folder](const ServerRequest& request) {
    const PageFile* f = pageFile(request.path);
    // Read at each request: a rebuilt page is served without a restart.
    std::ifstream in(folder / f->file, std::ios::binary);
    if (!in) return CourseServer::Response{404, "not found", "text/plain", {}};
    std::stringstream bytes;
    bytes << in.rdbuf();
    CourseServer::Response response{200, bytes.str(), f->type,
                                    {{"Cross-Origin-Opener-Policy", "same-origin"},
                                     {"Cross-Origin-Embedder-Policy", "require-corp"},
                                     {"Cache-Control", "no-cache"}}};
    // The service worker keeps a build only when every file names the same one.
    if (std::string id = buildId(folder); !id.empty()) response.headers.emplace_back("X-Horror-Build", std::move(id));
    return response;
  };
  route.bodyLimit = 0;
  return route;
}

}  // namespace horror
