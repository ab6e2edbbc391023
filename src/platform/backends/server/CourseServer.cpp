#include "platform/backends/server/CourseServer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <httplib.h>

#include "platform/core/BoundedJson.h"

namespace horror {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kSuffix = ".json";

CourseServer::Response error(int status, const std::string& message) {
  // A message may quote a key that is not UTF-8; it is shown with replacement characters.
  return {status, json{{"error", message}}.dump(-1, ' ', false, json::error_handler_t::replace), "application/json"};
}

std::optional<std::string> percentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Decodes what can be decoded and keeps a malformed escape as it stands.
std::string percentDecodeLenient(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      if (auto one = percentDecode(s.substr(i, 3))) {
        out += *one;
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool isCodeFolder(std::string key) {
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key == "secret_code" || key == "admin_secret_code";
}

std::vector<std::string_view> splitRaw(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= s.size()) {
    auto end = s.find('/', start);
    if (end == std::string_view::npos) end = s.size();
    if (end > start) parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string contentTypeFor(const fs::path& p) {
  auto ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".gif") return "image/gif";
  if (ext == ".webp") return "image/webp";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".html") return "text/html; charset=utf-8";
  return "application/octet-stream";
}

bool isWrite(const std::string& m) { return m == "PUT" || m == "POST" || m == "PATCH" || m == "DELETE"; }

// The root and the code indexes list every course's code: only the operator reads them whole.
bool isIndexNode(const std::vector<std::string>& path) {
  return path.empty() || (path.size() == 1 && (path[0] == "secret_code" || path[0] == "admin_secret_code"));
}
}  // namespace

CourseServer::CourseServer(Config config) : config_(std::move(config)), token_(config_.token, config_.bindAddress) {}

CourseServer::~CourseServer() { stop(); }

bool CourseServer::load(std::string& err) {
  std::unique_lock lock(treeMutex_);
  if (loaded_) return true;
  std::error_code ec;
  json tree;
  if (!config_.dataFile.empty() && fs::exists(config_.dataFile, ec)) {
    auto loaded = DatabaseTree::loadFile(config_.dataFile, err);
    if (!loaded) return false;
    tree = std::move(*loaded);
  } else if (!config_.seedFile.empty()) {
    auto loaded = DatabaseTree::loadFile(config_.seedFile, err);
    if (!loaded) return false;
    tree = std::move(*loaded);
  }
  if (auto e = tree_.replace(std::move(tree))) {
    err = "the course database is not valid: " + *e;
    return false;
  }
  if (!config_.dataFile.empty() && !fs::exists(config_.dataFile, ec) &&
      !DatabaseTree::saveFile(config_.dataFile, tree_.root(), err))
    return false;
  loaded_ = true;
  return true;
}

bool CourseServer::start(std::string& err) {
  if (http_) {
    err = "the course server is already running";
    return false;
  }
  if (!load(err)) return false;
  auto server = std::make_unique<httplib::Server>();
  int threads = std::max(1, config_.threads);
  server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  server->set_payload_max_length(config_.bodyLimit);
  server->set_keep_alive_max_count(100);
  server->set_tcp_nodelay(true);  // small answers must not wait for delayed acknowledgements
  auto route = [this](const httplib::Request& req, httplib::Response& res) {
    auto raw = req.target.substr(0, req.target.find('?'));
    auto r = handle(req.method, raw, req.params, req.body);
    res.status = r.status;
    res.set_content(std::move(r.body), r.contentType.c_str());
  };
  if (config_.mountFirst) config_.mountFirst(*server);
  server->Get(".*", route);
  server->Put(".*", route);
  server->Post(".*", route);
  server->Patch(".*", route);
  server->Delete(".*", route);
  server->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    // Errors raised by the HTTP layer itself (413, malformed requests) get the usual body.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    std::string message = res.status == 413 ? "the request body is too large" : "the request was refused";
    res.set_content(json{{"error", message}}.dump(), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));
  server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    writeLog("course server: " + req.method + " " + logPath(req.target.substr(0, req.target.find('?'))) + " " +
             std::to_string(res.status));
  });
  int bound = config_.port;
  if (config_.port == 0) {
    bound = server->bind_to_any_port(config_.bindAddress);
    if (bound <= 0) bound = -1;
  } else if (!server->bind_to_port(config_.bindAddress, config_.port)) {
    bound = -1;
  }
  if (bound < 0) {
    err = "cannot listen on " + config_.bindAddress + ":" + std::to_string(config_.port);
    return false;
  }
  http_ = std::move(server);
  port_ = bound;
  thread_ = std::thread([s = http_.get()] { s->listen_after_bind(); });
  return true;
}

void CourseServer::stop() {
  if (!http_) return;
  http_->stop();
  if (thread_.joinable()) thread_.join();
  http_.reset();
  port_ = 0;
}

void CourseServer::writeLog(std::string_view line) const {
  if (config_.log) {
    config_.log(line);
  } else {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
}

std::string CourseServer::logPath(const std::string& rawPath) {
  // Masked after decoding, so that no spelling of a code path (an encoded slash or
  // letter, doubled slashes, a trailing ".json" anywhere) shows the code: every key
  // after a code folder is masked, whatever it is.
  std::string decoded = percentDecodeLenient(rawPath);
  std::string out;
  bool masking = false;
  for (auto part : splitRaw(decoded)) {
    std::string seg(part);
    std::string key = endsWith(seg, kSuffix) ? seg.substr(0, seg.size() - kSuffix.size()) : seg;
    if (masking) {
      seg = endsWith(seg, kSuffix) ? "***.json" : "***";
    } else if (isCodeFolder(key)) {
      masking = true;
    }
    out += '/' + seg;
  }
  if (out.empty() || (!decoded.empty() && decoded.back() == '/')) out += '/';
  std::string clean;
  for (unsigned char c : out)
    if (c >= 0x20 && c != 0x7f) clean += static_cast<char>(c);
  if (clean.size() > 200) clean = clean.substr(0, 200) + "...";
  return clean;
}

namespace {
std::optional<std::string_view> credential(const std::multimap<std::string, std::string>& query) {
  auto it = query.find("auth");
  if (it == query.end()) return std::nullopt;
  return it->second;
}
}  // namespace

bool CourseServer::authorized(const std::multimap<std::string, std::string>& query) const {
  return token_.matches(credential(query));
}

bool CourseServer::operatorRequest(const std::multimap<std::string, std::string>& query) const {
  return token_.admits(credential(query));
}

CourseServer::Response CourseServer::handle(const std::string& method, const std::string& rawPath,
                                            const std::multimap<std::string, std::string>& query,
                                            const std::string& body) {
  try {
    if (method != "GET" && !isWrite(method)) return error(405, "method not allowed");
    if (!config_.token.empty() && (isWrite(method) || config_.tokenMode == TokenMode::ReadsAndWrites) &&
        !authorized(query))
      return error(401, "Permission denied");
    if (!endsWith(rawPath, kSuffix)) {
      if (method == "GET") return handleFile(rawPath);
      return error(404, "not found");
    }
    std::vector<std::string> path;
    for (auto part : splitRaw(std::string_view(rawPath).substr(0, rawPath.size() - kSuffix.size()))) {
      auto key = percentDecode(part);
      if (!key) return error(400, "invalid path: bad percent-encoding");
      path.push_back(std::move(*key));
    }
    if (auto e = DatabaseTree::checkPath(path)) return error(400, "invalid path: " + *e);
    if (method == "GET" && isIndexNode(path) && !operatorRequest(query)) return error(401, "Permission denied");
    return handleData(method, path, query, body);
  } catch (...) {
    return error(500, "internal error");
  }
}

std::optional<std::string> CourseServer::commit(const std::vector<std::vector<std::string>>& paths,
                                                std::vector<json> values) {
  std::unique_lock lock(treeMutex_);
  if (!loaded_ && !config_.dataFile.empty()) return "the course database is not loaded";
  std::vector<json> before;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    before.push_back(tree_.get(paths[i]));
    tree_.setNormalized(paths[i], std::move(values[i]));
  }
  std::string err;
  if (config_.dataFile.empty() || DatabaseTree::saveFile(config_.dataFile, tree_.root(), err)) return std::nullopt;
  for (std::size_t i = paths.size(); i-- > 0;) tree_.setNormalized(paths[i], std::move(before[i]));
  writeLog("course server: a write could not be saved: " + err);
  return "the write could not be saved";
}

CourseServer::Response CourseServer::handleData(const std::string& method, const std::vector<std::string>& path,
                                                const std::multimap<std::string, std::string>& query,
                                                const std::string& body) {
  if (method == "GET") {
    auto it = query.find("shallow");
    bool shallow = it != query.end() && it->second == "true";
    std::shared_lock lock(treeMutex_);
    if (!loaded_ && !config_.dataFile.empty()) return error(503, "the course database is not loaded");
    if (shallow) return {200, tree_.getShallow(path).dump(), "application/json"};
    const json* node = tree_.find(path);
    if (!node) return {200, "null", "application/json"};
    // Dumped in place unless a node keyed 0, 1, 2... reads back as an array: reads are the hot path.
    return {200, DatabaseTree::holdsArrays(*node) ? DatabaseTree::withArrays(*node).dump() : node->dump(),
            "application/json"};
  }
  if (method == "DELETE") {
    if (auto e = commit({path}, {json(nullptr)})) return error(500, *e);
    return {200, "null", "application/json"};
  }
  if (body.size() > config_.bodyLimit) return error(413, "the request body is too large");
  std::string why;
  auto parsed = parseBoundedJson(body, &why, {.maxDepth = DatabaseTree::kMaxDepth, .maxBytes = config_.bodyLimit});
  if (!parsed) return error(400, "invalid data: " + why);
  json value = std::move(*parsed);

  if (method == "PATCH") {
    if (!value.is_object()) return error(400, "invalid data: a PATCH body must be an object");
    std::vector<std::vector<std::string>> paths;
    std::vector<json> values;
    json answer = json::object();
    for (auto& [k, v] : value.items()) {
      auto p = path;
      for (auto part : splitRaw(k)) p.emplace_back(part);
      if (p.size() == path.size()) return error(400, "invalid data: empty key in a PATCH body");
      if (auto e = DatabaseTree::checkPath(p)) return error(400, "invalid data: " + *e);
      json nv = v;
      if (auto e = DatabaseTree::normalize(nv, p.size())) return error(400, "invalid data: " + *e);
      answer[k] = DatabaseTree::withArrays(nv);
      paths.push_back(std::move(p));
      values.push_back(std::move(nv));
    }
    if (auto e = commit(paths, std::move(values))) return error(500, *e);
    return {200, answer.dump(), "application/json"};
  }

  auto target = path;
  std::string name;
  if (method == "POST") {
    name = keys_.next();
    target.push_back(name);
    if (auto e = DatabaseTree::checkPath(target)) return error(400, "invalid path: " + *e);
  }
  if (auto e = DatabaseTree::normalize(value, target.size())) return error(400, "invalid data: " + *e);
  std::string answer = method == "POST" ? json{{"name", name}}.dump() : DatabaseTree::withArrays(value).dump();
  if (auto e = commit({target}, {std::move(value)})) return error(500, *e);
  return {200, std::move(answer), "application/json"};
}

CourseServer::Response CourseServer::handleFile(const std::string& rawPath) {
  if (config_.staticFolder.empty()) return error(404, "not found");
  fs::path file = config_.staticFolder;
  bool any = false;
  for (auto part : splitRaw(rawPath)) {
    auto seg = percentDecode(part);
    if (!seg || *seg == "." || *seg == ".." || seg->find_first_of(std::string("/\\\0", 3)) != std::string::npos)
      return error(404, "not found");
    file /= *seg;
    any = true;
  }
  if (!any) return error(404, "not found");
  std::error_code ec;
  auto root = fs::canonical(config_.staticFolder, ec);
  if (ec) return error(404, "not found");
  auto real = fs::canonical(file, ec);
  if (ec || !fs::is_regular_file(real, ec)) return error(404, "not found");
  // A link inside the folder must not lead outside it.
  auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (r != root.end()) return error(404, "not found");
  std::ifstream in(real, std::ios::binary);
  if (!in) return error(404, "not found");
  std::stringstream ss;
  ss << in.rdbuf();
  return {200, ss.str(), contentTypeFor(real)};
}

}  // namespace horror
