/*
 * Takes a request through one chain of checks in handle() (routes, method, token, path) and then
 * to the tree (handleData) or a file (handleFile). With a data file, commit() queues writes and
 * one thread, commitLoop(), applies, saves and answers them in batches; without one, commit()
 * applies them in the caller's thread. treeMutex_ guards tree_ and generation_; queueMutex_ guards
 * queue_ and stopping_. A change of tree_ raises generation_, which tells readText() that its
 * cached texts are stale. load() must succeed before a server with a data file answers data
 * requests.
 */
#include "platform/backends/server/CourseServer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <unordered_map>

#include "platform/core/BoundedJson.h"
#include "platform/services/TeamReport.h"

namespace horror {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kSuffix = ".json";

CourseServer::Response error(int status, const std::string& message) {
  // A message may quote a key that is not UTF-8; it is shown with replacement characters.
  return {status, json{{"error", message}}.dump(-1, ' ', false, json::error_handler_t::replace), "application/json"};
}

CourseServer::Response ok(std::string body) { return {200, std::move(body), "application/json"}; }

// Decodes what can be decoded and keeps a malformed escape as it stands.
std::string percentDecodeLenient(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Needs two characters after the percent sign, so a cut-off escape at the end of the path is
    // copied as it is.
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

// Compares in lower case, so a request for "SECRET_CODE" has its code masked in the log too.
bool isCodeFolder(std::string key) {
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key == "secret_code" || key == "admin_secret_code";
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b", and "/" gives nothing. The views point
// into `s`, which must outlive them.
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
  // The length is compared first: with a shorter `s` the unsigned subtraction would wrap round.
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

// Each loop thread keeps the text of the nodes it answered lately, so that a node
// read again and again (every phone reads the same missions) is serialised once per
// change of the tree, not once per read.
struct ReadCache {
  // Zero matches no server, because nextInstance starts at 1; a thread's first read therefore
  // always resets its cache.
  std::uint64_t instance = 0, generation = 0;
  std::size_t bytes = 0;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> texts;
};
thread_local ReadCache readCache;
// Decides which cache holds a text: up to 64 KiB goes to the reading thread's own cache, anything
// longer to the one shared by all threads.
constexpr std::size_t kCachedTextLimit = 64 * 1024;
constexpr std::size_t kReadCacheBytes = 4u << 20;  // per thread
constexpr std::size_t kLargeCacheBytes = 256u << 20;  // all threads together
std::atomic<std::uint64_t> nextInstance{1};

bool isWrite(const std::string& m) { return m == "PUT" || m == "POST" || m == "PATCH" || m == "DELETE"; }

// The root and the code indexes list every course's code: only the operator reads them whole.
bool isIndexNode(const std::vector<std::string>& path) {
  return path.empty() || (path.size() == 1 && (path[0] == "secret_code" || path[0] == "admin_secret_code"));
}
// The teams' reports (their positions among them) and their secrets' digests, at every depth.
bool isOperatorsOnly(const std::vector<std::string>& path) {
  return !path.empty() && (path[0] == TeamReport::kTeamsFolder || path[0] == TeamReport::kKeysFolder);
}
}  // namespace

CourseServer::CourseServer(Config config)
    : config_(std::move(config)), token_(config_.token, config_.bindAddress), instance_(nextInstance++) {}

CourseServer::~CourseServer() { stop(); }

// Does nothing when already loaded, so calling it before start() is fine. After a failure loaded_
// stays false and no committer runs.
bool CourseServer::load(std::string& err) {
  std::unique_lock lock(treeMutex_);
  if (loaded_) return true;
  std::error_code ec;
  json tree;
  if (!config_.dataFile.empty() && fs::exists(config_.dataFile, ec)) {
    // A file over the limit (made by an older server, or by hand) is still opened, so
    // that its data can be read and exported, but nothing more is written to it.
    readOnly_ = DatabaseTree::isOver(config_.dataFile, config_.maxFileBytes);
    auto loaded = DatabaseTree::loadFile(config_.dataFile, err, readOnly_ ? SIZE_MAX : config_.maxFileBytes);
    if (!loaded) return false;
    tree = std::move(*loaded);
    fileBytes_ = static_cast<std::size_t>(fs::file_size(config_.dataFile, ec));
    if (readOnly_)
      warn("course server: " + config_.dataFile + " is larger than " + std::to_string(config_.maxFileBytes) +
           " bytes (max_file_bytes): opened read-only, every write is refused; export what it holds");
  } else if (!config_.seedFile.empty()) {
    // The seed is read only when there is no data file to open, so a restart never puts it over
    // stored data.
    auto loaded = DatabaseTree::loadFile(config_.seedFile, err, config_.maxFileBytes);
    if (!loaded) return false;
    tree = std::move(*loaded);
  }
  ++generation_;
  if (auto e = tree_.replace(std::move(tree))) {
    err = "the course database is not valid: " + *e;
    return false;
  }
  // A new data file is written at once, so a path that cannot be written fails here and not at the
  // first write. fileBytes_ then starts from the real size, which the committer's estimates build
  // on.
  if (!config_.dataFile.empty() && !fs::exists(config_.dataFile, ec)) {
    if (!DatabaseTree::saveFile(config_.dataFile, tree_.root(), err)) return false;
    fileBytes_ = static_cast<std::size_t>(fs::file_size(config_.dataFile, ec));
  }
  loaded_ = true;
  // Started last, once the tree and fileBytes_ are set, as the committer uses both. Without a data
  // file there is no committer, and commit() never queues.
  if (!config_.dataFile.empty()) committer_ = std::thread([this] { commitLoop(); });
  return true;
}

bool CourseServer::start(std::string& err) {
  if (http_) {
    err = "the course server is already running";
    return false;
  }
  if (!load(err)) return false;
  HttpServer::Handlers handlers;
  handlers.admit = [this](const std::string& method, const std::string& path) { return admit(method, path); };
  handlers.handle = [this](ServerRequest&& request, HttpServer::Reply reply) {
    handle(std::move(request), std::move(reply));
  };
  handlers.answered = [this](const std::string& method, const std::string& path, int status) {
    writeLog("course server: " + method + " " + logPath(path) + " " + std::to_string(status));
  };
  // Kept in a local until it listens: a failed start leaves http_ null, so port() stays 0 and
  // start() can be called again.
  auto http = std::make_unique<HttpServer>(config_.limits, std::move(handlers));
  if (!config_.tlsCert.empty() && !http->useTls(config_.tlsCert, config_.tlsKey, err)) return false;
  if (!http->start(config_.bindAddress, config_.port, err)) return false;
  http_ = std::move(http);
  return true;
}

void CourseServer::stop() {
  // Network first, so that no new write arrives; then the accepted ones are saved
  // and answered (into the stopped loop); only then may the loop's sessions go.
  if (http_) http_->stop();
  stopCommitter();
  http_.reset();
}

void CourseServer::stopCommitter() {
  offThread_.reset();  // the routes' waiting work ends first: it may still write
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  // Wakes a committer waiting on an empty queue. The join returns only after it has drained what
  // was queued before stopping_ was set.
  queueReady_.notify_all();
  if (committer_.joinable()) committer_.join();
}

void CourseServer::writeLog(std::string_view line) const {
  if (config_.log) {
    config_.log(line);
  } else {
    // The length is passed along because a string_view need not end in a null character.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
}

void CourseServer::warn(std::string_view line) const {
  if (config_.warn) {
    config_.warn(line);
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
  // Puts back what splitRaw dropped: the slash at the end, or the only slash of an empty path.
  if (out.empty() || (!decoded.empty() && decoded.back() == '/')) out += '/';
  std::string clean;
  // Decoding may have produced line breaks (from "%0A"); dropping control characters keeps a
  // request on one log line.
  for (unsigned char c : out)
    if (c >= 0x20 && c != 0x7f) clean += static_cast<char>(c);
  if (clean.size() > 200) clean = clean.substr(0, 200) + "...";
  return clean;
}


// Looks at the routes in the same order as handle(), so the first match sets the body limit. Reads
// outside the routes are allowed no body at all.
HttpServer::BodyRule CourseServer::admit(const std::string& method, const std::string& path) const {
  for (const auto& route : config_.routes)
    if (route.matches(method, path)) return {route.bodyLimit, false};
  if (!isWrite(method)) return {0, false};
  return {config_.bodyLimit, true};
}

CourseServer::CommitStats CourseServer::commitStats() const { return {batches_.load(), writes_.load()}; }

// Blocks until the reply is called. It must not be used for a write on the committer thread, for
// instance inside a `done` callback: the write would be queued for the very thread that is
// waiting.
CourseServer::Response CourseServer::handle(const std::string& method, const std::string& rawPath,
                                            const std::multimap<std::string, std::string>& query,
                                            const std::string& body) {
  std::promise<Response> answer;
  auto future = answer.get_future();
  handle(ServerRequest{method, rawPath, query, "application/json", body, "127.0.0.1"},
         [&answer](Response r) {
           // A tree read answers with a shared text; it is copied into `body` so that callers need
           // to look in one place only.
           if (r.shared) r.body = *r.shared, r.shared.reset();
           answer.set_value(std::move(r));
         });
  return future.get();
}

void CourseServer::runOffThread(const Route& route, ServerRequest request, HttpServer::Reply reply) {
  {
    std::lock_guard lock(queueMutex_);
    // The worker is made at the first request that needs it. The stopping_ test keeps a late
    // request from making a new one after stopCommitter(); such a request gets 503.
    if (!offThread_ && !stopping_) offThread_ = std::make_unique<SerialWorker>();
    if (!offThread_) return reply(error(503, "the server is stopping"));
  }
  // `route` is held by reference: it lives in config_.routes, which does not change while the
  // server exists. The request and the reply are moved in, as the caller returns before the job
  // runs.
  offThread_->post([&route, request = std::move(request), reply = std::move(reply)] {
    try {
      reply(route.handle(request));
    } catch (...) {
      reply(error(500, "internal error"));
    }
  });
}

void CourseServer::handle(ServerRequest request, HttpServer::Reply reply) {
  try {
    for (const auto& route : config_.routes) {
      if (route.matches(request.method, request.path)) {
        // Leaves the whole loop, so the operator's request skips the later routes as well and goes
        // on to the token and path checks below.
        if (route.operatorPasses && token_.matches(ServerToken::fromRequest(request))) break;
        // Checked here again because handle() can be called without the network layer, where
        // admit() is never asked.
        if (request.body.size() > route.bodyLimit) return reply(error(413, "the request body is too large"));
        if (route.respond) return route.respond(request, std::move(reply));
        if (route.offThread) return runOffThread(route, std::move(request), std::move(reply));
        return reply(route.handle(request));
      }
    }
    const std::string& method = request.method;
    const std::string& rawPath = request.path;
    if (method != "GET" && !isWrite(method)) return reply(error(405, "method not allowed"));
    const auto credential = ServerToken::fromRequest(request);
    if (!config_.token.empty() && (isWrite(method) || config_.tokenMode == TokenMode::ReadsAndWrites) &&
        !token_.matches(credential))
      return reply(error(401, "Permission denied"));
    // The suffix alone separates the tree from the files: a static file whose name ends in ".json"
    // is not reachable, as such a path is looked up in the tree.
    if (!endsWith(rawPath, kSuffix)) {
      if (method == "GET") return reply(handleFile(rawPath));
      return reply(error(404, "not found"));
    }
    std::vector<std::string> path;
    // Split first and decoded after, so an encoded slash stays inside its key: "/a%2Fb/c.json"
    // gives "a/b" and "c", which checkPath then judges. "/.json" leaves no keys and means the
    // root.
    for (auto part : splitRaw(std::string_view(rawPath).substr(0, rawPath.size() - kSuffix.size()))) {
      auto key = percentDecode(part);
      if (!key) return reply(error(400, "invalid path: bad percent-encoding"));
      path.push_back(std::move(*key));
    }
    if (auto e = DatabaseTree::checkPath(path)) return reply(error(400, "invalid path: " + *e));
    if (method == "GET" && (isIndexNode(path) || isOperatorsOnly(path)) && !token_.admits(credential))
      return reply(error(401, "Permission denied"));
    handleData(method, path, request.query, request.body, reply);
  } catch (...) {
    reply(error(500, "internal error"));
  }
}

// Calls `done` exactly once on each way through, either here or later on the committer. No lock is
// held during the call, so `done` may read the tree or hand in another write.
void CourseServer::commit(PendingWrite write) {
  if (readOnly_) return write.done(507);
  if (config_.dataFile.empty()) {
    {
      std::unique_lock lock(treeMutex_);
      ++generation_;
      for (std::size_t i = 0; i < write.paths.size(); ++i) tree_.setNormalized(write.paths[i], std::move(write.values[i]));
    }
    write.done(200);
    return;
  }
  {
    std::lock_guard lock(queueMutex_);
    if (!stopping_) {
      queue_.push_back(std::move(write));
      queueReady_.notify_one();
      return;
    }
  }
  // Reached only when stopping: the committer may have ended already, so a queued write might
  // never be answered. `write` has not been moved from on this way.
  write.done(500);
}

// Checks and normalizes every value before handing anything on, so one bad path or value stores
// nothing and gives `done` a 400. `values` must hold an entry for each path.
void CourseServer::write(std::vector<std::vector<std::string>> paths, std::vector<json> values,
                         std::function<void(int status)> done) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (DatabaseTree::checkPath(paths[i]) || DatabaseTree::normalize(values[i], paths[i].size())) return done(400);
  }
  commit({std::move(paths), std::move(values), std::move(done)});
}

void CourseServer::peek(const std::vector<std::string>& path, const std::function<void(const json*)>& look) {
  std::shared_lock lock(treeMutex_);
  // The pointer is good only during the call, since a later write may replace the node. `look`
  // must not write from inside: with no data file, commit() would wait for the lock held here.
  look(tree_.find(path));
}

std::size_t CourseServer::sizeAfter(std::size_t size, const PendingWrite& write) const {
  // A node's text replaces the old one's within the file; a new key adds its name,
  // quotes, colon and comma at each level that is new. Counted generously: only an
  // estimate that does not undercount lets a write be refused before it is applied.
  for (std::size_t i = 0; i < write.paths.size(); ++i) {
    const json* old = tree_.find(write.paths[i]);
    const std::size_t before = old ? old->dump().size() : 0;
    std::size_t after = write.values[i].is_null() ? 0 : write.values[i].dump().size();
    if (!old)
      for (const auto& k : write.paths[i]) after += k.size() * 6 + 8;  // keys may need escaping
    size = size + after > before ? size + after - before : 0;
  }
  return size;
}

void CourseServer::commitLoop() {
  for (;;) {
    std::vector<PendingWrite> batch;
    {
      std::unique_lock lock(queueMutex_);
      queueReady_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      // Ends only on an empty queue, so writes accepted before the stop are still saved and
      // answered.
      if (queue_.empty()) return;
      // Takes everything waiting as one batch and releases the lock, so new writes can queue while
      // this batch is being saved.
      batch.swap(queue_);
    }
    // Only this thread writes the tree, so the batch can be undone in reverse order.
    // A write that would take the file past its limit is left out (507) before it is
    // applied; should the estimate still be passed, the whole batch is undone.
    std::vector<std::vector<json>> before(batch.size());
    std::vector<int> status(batch.size(), 200);
    std::size_t estimate = fileBytes_;
    {
      std::unique_lock lock(treeMutex_);
      ++generation_;
      for (std::size_t w = 0; w < batch.size(); ++w) {
        // Each estimate builds on the writes already applied in this batch. With a limit of 1000
        // and an estimate of 990, a write adding 20 gets 507, while a later one adding 5 still
        // goes in and makes it 995.
        const std::size_t next = sizeAfter(estimate, batch[w]);
        if (next > config_.maxFileBytes) {
          status[w] = 507;
          continue;
        }
        estimate = next;
        for (std::size_t i = 0; i < batch[w].paths.size(); ++i) {
          // The old value is taken just before its own change, so a path written twice in a batch
          // keeps both steps for the undo.
          before[w].push_back(tree_.get(batch[w].paths[i]));
          tree_.setNormalized(batch[w].paths[i], std::move(batch[w].values[i]));
        }
      }
    }
    std::string err, text;
    bool saved = false;
    {
      std::shared_lock lock(treeMutex_);
      // dump() throws on text that is not valid UTF-8. Uncaught, the exception would end the
      // process from this thread; caught, it becomes a failed save and the batch is undone.
      try {
        text = tree_.root().dump();
      } catch (const json::exception& e) {
        err = std::string("cannot encode the database: ") + e.what();
      }
    }
    if (err.empty() && text.size() > config_.maxFileBytes) {
      err = "the file would pass its limit of " + std::to_string(config_.maxFileBytes) + " bytes";
      for (auto& st : status) st = st == 200 ? 507 : st;
    } else if (err.empty()) {
      if (config_.beforeSave) config_.beforeSave();
      // Runs without the tree lock, so reads go on during the flush. The real size then replaces
      // the generous estimate, so its excess does not add up from batch to batch.
      saved = DatabaseTree::saveText(config_.dataFile, text, err);
      if (saved) fileBytes_ = text.size();
    }
    // The text can be as large as the whole file, and clear() alone keeps the memory.
    text.clear();
    text.shrink_to_fit();
    if (!saved) {
      std::unique_lock lock(treeMutex_);
      // Raised a second time: readers may have cached answers from the state that is now being
      // undone.
      ++generation_;
      // If a path went from 1 to 2 to 3, `before` holds 1 and 2; going backwards restores 2, then
      // 1. Writes refused with 507 saved nothing in `before` and are passed over.
      for (std::size_t w = batch.size(); w-- > 0;)
        for (std::size_t i = before[w].size(); i-- > 0;)
          tree_.setNormalized(batch[w].paths[i], std::move(before[w][i]));
      warn("course server: " + std::to_string(batch.size()) + " write(s) could not be saved: " + err);
      // Only writes still at 200 turn into 500, so those refused for size keep their 507.
      for (auto& st : status) st = st == 200 ? 500 : st;
    }
    // Counted before the answers go out, so a caller that has its answer finds its write in
    // commitStats(). Batches that failed count too.
    ++batches_;
    writes_ += static_cast<long>(batch.size());
    for (std::size_t w = 0; w < batch.size(); ++w) batch[w].done(status[w]);
  }
}

void CourseServer::handleData(const std::string& method, const std::vector<std::string>& path,
                              const std::multimap<std::string, std::string>& query, const std::string& body,
                              HttpServer::Reply& reply) {
  if (method == "GET") {
    auto it = query.find("shallow");
    bool shallow = it != query.end() && it->second == "true";
    // Held until the reply is made, because readText() needs the tree and generation_ to stay as
    // they are.
    std::shared_lock lock(treeMutex_);
    if (!loaded_ && !config_.dataFile.empty()) return reply(error(503, "the course database is not loaded"));
    Response answer{200, {}, "application/json"};
    answer.shared = readText(path, shallow);
    return reply(std::move(answer));
  }
  if (!loaded_ && !config_.dataFile.empty()) return reply(error(503, "the course database is not loaded"));
  // Makes the callback for commit(). The answer is built beforehand because the value itself is
  // moved into the write, and `reply` is copied because the callback can outlive this call.
  auto committed = [reply](std::string answer) {
    return [reply, answer = std::move(answer)](int status) {
      if (status == 200) return reply(ok(answer));
      if (status == 507) return reply(error(507, "the course database is full: the write would pass its file's size limit"));
      reply(error(500, "the write could not be saved"));
    };
  };
  // Removing is the same as storing null, so a delete goes through the same queue, undo and size
  // rules as other writes.
  if (method == "DELETE") return commit({{path}, {json(nullptr)}, committed("null")});
  if (body.size() > config_.bodyLimit) return reply(error(413, "the request body is too large"));
  std::string why;
  std::optional<json> parsed;
  {
    // Large bodies are parsed one at a time: a tree costs several times its text.
    std::unique_lock big(bigParse_, std::defer_lock);
    // Bodies up to 1 MiB never take the lock, so a small write does not wait behind a large one.
    if (body.size() > (1u << 20)) big.lock();
    parsed = parseBoundedJson(body, &why, {.maxDepth = DatabaseTree::kMaxDepth, .maxBytes = config_.bodyLimit});
  }
  if (!parsed) return reply(error(400, "invalid data: " + why));
  json value = std::move(*parsed);

  if (method == "PATCH") {
    if (!value.is_object()) return reply(error(400, "invalid data: a PATCH body must be an object"));
    // All children go into a single write: one bad child returns before anything is committed, and
    // the rest are saved or undone together.
    PendingWrite write;
    json answer = json::object();
    for (auto& [k, v] : value.items()) {
      auto p = path;
      // A key may itself be a path: "a/b" in a PATCH on /x stores x/a/b.
      for (auto part : splitRaw(k)) p.emplace_back(part);
      // A key such as "" or "/" has no parts and would overwrite the patched node itself.
      if (p.size() == path.size()) return reply(error(400, "invalid data: empty key in a PATCH body"));
      if (auto e = DatabaseTree::checkPath(p)) return reply(error(400, "invalid data: " + *e));
      json nv = v;
      if (auto e = DatabaseTree::normalize(nv, p.size())) return reply(error(400, "invalid data: " + *e));
      answer[k] = DatabaseTree::withArrays(nv);
      write.paths.push_back(std::move(p));
      write.values.push_back(std::move(nv));
    }
    write.done = committed(answer.dump());
    return commit(std::move(write));
  }

  auto target = path;
  std::string name;
  if (method == "POST") {
    name = keys_.next();
    target.push_back(name);
    // The pushed key makes the path one level deeper than the one handle() checked, so it is
    // checked again.
    if (auto e = DatabaseTree::checkPath(target)) return reply(error(400, "invalid path: " + *e));
  }
  if (auto e = DatabaseTree::normalize(value, target.size())) return reply(error(400, "invalid data: " + *e));
  // Must be built before `value` is moved away below. A PUT answers the normalized value as a
  // later read would show it, not the body as sent.
  std::string answer = method == "POST" ? json{{"name", name}}.dump() : DatabaseTree::withArrays(value).dump();
  commit({{std::move(target)}, {std::move(value)}, committed(std::move(answer))});
}

CourseServer::Text CourseServer::readText(const std::vector<std::string>& path, bool shallow) {
  // Each key with its length in front: keys may hold any character.
  std::string key(shallow ? "s" : "n");
  // {"a","bc"} gives "n1:a2:bc" and {"ab","c"} gives "n2:ab1:c"; without the lengths both would be
  // "nabc".
  for (const auto& part : path) key += std::to_string(part.size()) + ':' + part;
  ReadCache& cache = readCache;
  if (cache.instance != instance_ || cache.generation != generation_) {
    cache.texts.clear();
    cache.bytes = 0;
    cache.instance = instance_;
    cache.generation = generation_;
  }
  if (auto it = cache.texts.find(key); it != cache.texts.end()) return it->second;
  const json* node = shallow ? nullptr : tree_.find(path);
  auto make = [&]() -> std::string {
    if (shallow) return tree_.getShallow(path).dump();
    if (!node) return "null";
    // Dumped in place unless a node keyed 0, 1, 2... reads back as an array.
    return DatabaseTree::holdsArrays(*node) ? DatabaseTree::withArrays(*node).dump() : node->dump();
  };
  // Large answers: one copy per tree version, shared by every connection that sends
  // it. A node known to be large is made once while its other readers wait.
  std::unique_lock lock(largeMutex_);
  if (largeGeneration_ != generation_) {
    large_.clear();
    largeBytes_ = 0;
    largeGeneration_ = generation_;
  }
  if (auto it = large_.find(key); it != large_.end()) return it->second;
  const bool knownLarge = largeKeys_.count(key) > 0;
  // The size is not known yet, so the text is made without the lock and the other readers are not
  // held up by what is probably a small node.
  if (!knownLarge) lock.unlock();
  auto text = std::make_shared<const std::string>(make());
  if (text->size() > kCachedTextLimit) {
    if (!knownLarge) {
      lock.lock();
            // Another thread may have made the same text while the lock was open; its copy is used
            // so that only one is kept. It is of the same generation, since the caller's shared
            // lock keeps writes out.
            if (auto it = large_.find(key); it != large_.end()) return it->second;
      // The set is only a hint about what to make under the lock, so emptying it costs some
      // repeated work and no wrong answers.
      if (largeKeys_.size() > 4096) largeKeys_.clear();
      largeKeys_.insert(key);
    }
    if (largeBytes_ + text->size() > kLargeCacheBytes) {
      // Dropping the cache does not disturb answers being sent, as each holds its own reference to
      // the text.
      large_.clear();
      largeBytes_ = 0;
    }
    largeBytes_ += text->size();
    large_.emplace(std::move(key), text);
    return text;
  }
  // Still locked only when a node once found large has become small; its text goes to the thread's
  // own cache, which needs no lock.
  if (lock.owns_lock()) lock.unlock();
  if (cache.bytes + text->size() + key.size() > kReadCacheBytes) {
    cache.texts.clear();
    cache.bytes = 0;
  }
  cache.bytes += text->size() + key.size();
  cache.texts.emplace(std::move(key), text);
  return text;
}

CourseServer::Response CourseServer::handleFile(const std::string& rawPath) {
  if (config_.staticFolder.empty()) return error(404, "not found");
  fs::path file = config_.staticFolder;
  bool any = false;
  for (auto part : splitRaw(rawPath)) {
    auto seg = percentDecode(part);
    // Tested after decoding, so "%2e%2e" is refused like "..". The length 3 is given because the
    // string contains a null character, where a plain literal would end.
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
  // The type follows the resolved file's extension, not that of a link pointing to it.
  return {200, ss.str(), contentTypeFor(real)};
}

}  // namespace horror
