#include "platform/backends/rest/RestDatabase.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/core/BoundedJson.h"

namespace horror {

namespace {
std::once_flag curlInit;

// Collects the answer, refusing it as soon as it outgrows the limit or nests too
// deep, so that a hostile answer is never held whole.
struct Sink {
  std::string* body;
  std::size_t limit;
  bool overflow = false;
  JsonDepthScanner depth{};
};

std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  if (sink->body->size() + size * n > sink->limit) {
    sink->overflow = true;
    return 0;
  }
  if (!sink->depth.feed(std::string_view(data, size * n))) return 0;
  sink->body->append(data, size * n);
  return size * n;
}

std::string escape(CURL* c, const std::string& s) {
  char* e = curl_easy_escape(c, s.c_str(), static_cast<int>(s.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

bool loopbackHost(const std::string& address) {
  auto rest = address.substr(address.find("://") + 3);
  auto host = rest.substr(0, rest.find_first_of("/"));
  if (startsWith(host, "[::1]")) return true;
  host = host.substr(0, host.find(':'));
  return host == "localhost" || startsWith(host, "127.");
}

// The message of an error answer, when the body is the usual {"error": "..."}.
std::string serverMessage(const std::string& body) {
  auto parsed = parseBoundedJson(body);
  if (!parsed) return {};
  const json& j = *parsed;
  if (j.is_object() && j.contains("error") && j["error"].is_string()) {
    auto m = j["error"].get<std::string>();
    return m.size() > 200 ? m.substr(0, 200) + "..." : m;
  }
  return {};
}
}  // namespace

RestDatabase::RestDatabase(Options options) : options_(std::move(options)) {
  std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  address_ = options_.address;
  while (!address_.empty() && address_.back() == '/') address_.pop_back();
  curl_ = curl_easy_init();
  if (curl_ && !options_.authToken.empty()) encodedToken_ = escape(static_cast<CURL*>(curl_), options_.authToken);
  worker_ = std::make_unique<SerialWorker>();
}

RestDatabase::~RestDatabase() {
  worker_.reset();
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

std::string RestDatabase::configError() const {
  if (!curl_) return "the HTTP client could not be initialised";
  if (!startsWith(address_, "https://") && !startsWith(address_, "http://"))
    return "the database address must start with https:// or http://";
  if (!encodedToken_.empty() && startsWith(address_, "http://") && !options_.allowTokenOverPlainHttp &&
      !loopbackHost(address_))
    return "the auth token is sent only over https or to a loopback address (allowTokenOverPlainHttp is off)";
  return {};
}

std::string RestDatabase::url(const std::vector<std::string>& path) const {
  std::string u = address_;
  if (path.empty()) u += '/';
  for (const auto& k : path) u += '/' + escape(static_cast<CURL*>(curl_), k);
  u += ".json";
  if (!encodedToken_.empty()) u += "?auth=" + encodedToken_;
  return u;
}

std::string RestDatabase::scrub(std::string text) const {
  // Belt and braces: no message may ever carry the token, whatever produced it.
  for (const std::string* secret : {&options_.authToken, &encodedToken_}) {
    if (secret->empty()) continue;
    for (auto pos = text.find(*secret); pos != std::string::npos; pos = text.find(*secret, pos))
      text.replace(pos, secret->size(), "***");
  }
  return text;
}

RestDatabase::Answer RestDatabase::perform(const std::vector<std::string>& path, const char* method,
                                           const std::string* body) {
  Answer a;
  if (auto e = configError(); !e.empty()) {
    a.error = e;
    return a;
  }
  for (const auto& k : path) {
    if (!isValidDatabaseKey(k)) {
      a.error = "invalid key in the path: keys are 1 to 768 bytes of UTF-8 without . $ # [ ] / or control characters";
      return a;
    }
  }
  auto* c = static_cast<CURL*>(curl_);
  curl_easy_reset(c);
  std::string target = url(path);
  char errbuf[CURL_ERROR_SIZE] = {0};
  Sink sink{&a.body, options_.maxAnswerBytes};
  curl_easy_setopt(c, CURLOPT_URL, target.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caBundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options_.caBundle.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeout.count()));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // An answer that announces its size is refused before any of it is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxAnswerBytes));
  curl_slist* headers = nullptr;
  if (body) {
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  CURLcode rc = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  if (headers) curl_slist_free_all(headers);

  if (rc != CURLE_OK) {
    if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
      a.error = "the answer is larger than " + std::to_string(options_.maxAnswerBytes) + " bytes";
    } else if (sink.depth.tooDeep()) {
      const bool failed = a.status != 0 && (a.status < 200 || a.status > 299);
      a.error = (failed ? "the database answered HTTP " + std::to_string(a.status) + " and " : std::string()) +
                "the answer nests deeper than " + std::to_string(JsonLimits{}.maxDepth) + " levels";
    } else {
      a.error = std::string("no answer from the database: ") + (errbuf[0] ? errbuf : curl_easy_strerror(rc));
    }
    a.status = 0;
  } else if (a.status < 200 || a.status > 299) {
    auto m = serverMessage(a.body);
    a.error = "the database answered HTTP " + std::to_string(a.status) + (m.empty() ? "" : ": " + m);
  } else {
    a.ok = true;
  }
  a.error = scrub(std::move(a.error));
  return a;
}

void RestDatabase::read(const std::vector<std::string>& path, std::function<void(const DbRead&)> done) {
  worker_->post([this, path, done = std::move(done)] {
    DbRead r;
    std::string key = path.empty() ? std::string() : path.back();
    Answer a = perform(path, "GET", nullptr);
    if (!a.ok) {
      r.error = "database read failed: " + a.error;
      r.snapshot = DataSnapshot(key, nullptr);
    } else {
      r = readAnswer(key, a.body, options_.maxAnswerBytes);
    }
    if (done) done(r);
  });
}

DbRead RestDatabase::readAnswer(const std::string& key, const std::string& body, std::size_t maxBytes) {
  DbRead r;
  std::string why;
  auto value = parseBoundedJson(body, &why, {.maxBytes = maxBytes});
  if (!value) {
    r.error = "database read failed: the answer is refused: " + why;
    r.snapshot = DataSnapshot(key, nullptr);
    return r;
  }
  r.ok = true;
  r.snapshot = DataSnapshot(key, std::move(*value));
  return r;
}

void RestDatabase::write(const std::vector<std::string>& path, json value, std::function<void(const DbWrite&)> done) {
  worker_->post([this, path, value = std::move(value), done = std::move(done)] {
    DbWrite w;
    std::string body;
    try {
      body = value.dump();
    } catch (const json::exception&) {
      w.error = "database write failed: the value holds text that is not UTF-8";
      if (done) done(w);
      return;
    }
    Answer a = perform(path, "PUT", &body);
    if (a.ok) {
      w.ok = true;
    } else {
      w.error = "database write failed: " + a.error;
    }
    if (done) done(w);
  });
}

std::string RestDatabase::pushKey() { return keys_.next(); }

void RestDatabase::drain() { worker_->drain(); }

void RestDatabase::holdUntilDrain(bool on) { worker_->hold(on); }

}  // namespace horror
