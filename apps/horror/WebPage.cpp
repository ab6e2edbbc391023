#include "WebPage.h"
#include "platform/core/DataFolder.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/server/AcceptEncoding.h"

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

// Takes the first line of build-id. A missing file leaves the id empty, and the response then goes
// out without X-Horror-Build.
std::string buildId(const std::filesystem::path& folder) {
  std::ifstream in(folder / "build-id");
  std::string id;
  std::getline(in, id);
  return id;
}

// Compares the whole path: "/" and "/index.html" both give index.html, while "/horror.js/" gives
// null.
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
    // The build leaves each file beside its Brotli and gzip forms (FILE.br, FILE.gz):
    // the client gets the smallest it takes. Read at each request, so a rebuilt page is
    // served without a restart; a compressed form older than its file is not used.
    std::vector<std::string> offered;
    std::error_code ec;
    const auto plainTime = std::filesystem::last_write_time(folder / f->file, ec);
    for (const char* coding : {"br", "gzip"}) {
      const auto packed = folder / (std::string(f->file) + (coding == std::string("br") ? ".br" : ".gz"));
      std::error_code packedEc;
      const auto packedTime = std::filesystem::last_write_time(packed, packedEc);
      if (!ec && !packedEc && packedTime >= plainTime) offered.emplace_back(coding);
    }
    const std::string coding = chooseEncoding(request.acceptEncoding, offered);
    const std::string file = std::string(f->file) + (coding.empty() ? "" : coding == "br" ? ".br" : ".gz");
    // The build's name tags each file's form: a browser that holds it (the page's eight
    // worker threads each load horror.js) gets 304 without the bytes again.
    const std::string id = buildId(folder);
    const std::string tag = id.empty() ? "" : "\"" + id + (coding.empty() ? "" : "-" + coding) + "\"";
    if (!tag.empty() && request.ifNoneMatch == tag)
      return CourseServer::Response{304, {}, f->type, {{"ETag", tag}, {"Vary", "Accept-Encoding"}, {"Cache-Control", "no-cache"},
                                                       {"Cross-Origin-Opener-Policy", "same-origin"},
                                                       {"Cross-Origin-Embedder-Policy", "require-corp"}}};
    std::ifstream in(folder / file, std::ios::binary);
    if (!in) return CourseServer::Response{404, "not found", "text/plain", {}};
    std::stringstream bytes;
    bytes << in.rdbuf();
    CourseServer::Response response{200, bytes.str(), f->type,
                                    {{"Cross-Origin-Opener-Policy", "same-origin"},
                                     {"Cross-Origin-Embedder-Policy", "require-corp"},
                                     {"Cache-Control", "no-cache"},
                                     {"Vary", "Accept-Encoding"}}};
    if (!coding.empty()) response.headers.emplace_back("Content-Encoding", coding);
    if (!tag.empty()) response.headers.emplace_back("ETag", tag);
    // The service worker keeps a build only when every file names the same one.
    if (!id.empty()) response.headers.emplace_back("X-Horror-Build", id);
    return response;
  };
  route.bodyLimit = 0;
  return route;
}

}  // namespace horror
