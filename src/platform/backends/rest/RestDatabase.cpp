/*
 * Turns database reads and writes into HTTP requests queued on one worker, and their answers into
 * snapshots or error texts. read() and writeAs() post a task that first gets an ID token when a
 * sign-in is configured, then calls perform(), which checks the settings and keys, does the
 * transfer and sorts the outcome into ok, refused or unreachable. The caller's continuation runs
 * at the end of the same task, so a slow one delays the requests behind it.
 */
#include "platform/backends/rest/RestDatabase.h"

#include "platform/backends/rest/RestTransfer.h"

#include "platform/core/BoundedJson.h"
#include "platform/services/Http.h"

namespace horror {

namespace {
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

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
  address_ = options_.address;
  while (!address_.empty() && address_.back() == '/') address_.pop_back();
  if (!options_.authToken.empty()) encodedToken_ = escapeUrlPart(options_.authToken);
  // Created last, when the fields its tasks read are already set.
  worker_ = std::make_unique<SerialWorker>();
}

// Queued tasks capture `this`, so the worker must finish before any other member is destroyed.
RestDatabase::~RestDatabase() { worker_.reset(); }

// Checked by perform() on each request: wrong settings surface as an error in the continuation,
// not at construction.
std::string RestDatabase::configError() const {
  if (!startsWith(address_, "https://") && !startsWith(address_, "http://"))
    return "the database address must start with https:// or http://";
  if (!encodedToken_.empty() && !credentialMayTravelTo(address_, options_.allowTokenOverPlainHttp))
    return "the auth token is sent only over https or to a loopback address (auth_over_http is off)";
  return {};
}

// The path {"teams", "a b"} gives "<address>/teams/a%20b.json" and an empty path gives
// "<address>/.json". An ID token takes precedence over the configured token.
std::string RestDatabase::url(const std::vector<std::string>& path, const std::string& idToken) const {
  std::string u = address_;
  if (path.empty()) u += '/';
  for (const auto& k : path) u += '/' + escapeUrlPart(k);
  u += ".json";
  if (!idToken.empty()) {
    u += "?auth=" + escapeUrlPart(idToken);
  } else if (!encodedToken_.empty()) {
    u += "?auth=" + encodedToken_;
  }
  return u;
}

std::string RestDatabase::scrub(std::string text) const {
  // Belt and braces: no message may ever carry the token, whatever produced it.
  for (const std::string* secret : {&options_.authToken, &encodedToken_}) {
    // The token is masked both as configured and as it stands in the URL: "a/b" is also looked for
    // as "a%2Fb". An empty secret is skipped because find() would match it everywhere.
    if (secret->empty()) continue;
    for (auto pos = text.find(*secret); pos != std::string::npos; pos = text.find(*secret, pos))
      text.replace(pos, secret->size(), "***");
  }
  return text;
}

RestDatabase::Answer RestDatabase::perform(const std::vector<std::string>& path, const char* method,
                                           const std::string* body, const std::string& writerSecret,
                                           const std::string& idToken) {
  Answer a;
  if (auto e = configError(); !e.empty()) {
    a.error = e;
    return a;
  }
  // One bad key fails the request before anything is sent.
  for (const auto& k : path) {
    if (!isValidDatabaseKey(k)) {
      a.error = "invalid key in the path: keys are 1 to 768 bytes of UTF-8 without . $ # [ ] / or control characters";
      return a;
    }
  }
  RestTransfer t;
  t.url = url(path, idToken);
  t.method = method;
  t.body = body;
  t.writerSecret = writerSecret;
  t.connectTimeout = options_.connectTimeout;
  t.totalTimeout = options_.totalTimeout;
  t.caBundle = options_.caBundle;
  t.maxAnswerBytes = options_.maxAnswerBytes;
  RestTransferResult r = performRestTransfer(t);
  a.status = r.status;
  a.body = std::move(r.body);
  // Tested before `answered`, which the transfer leaves false here too; otherwise this would count
  // as unreachable. A 200 yields only the nesting message, a 500 also names its status.
  if (r.tooDeep) {
    const bool failed = a.status != 0 && (a.status < 200 || a.status > 299);
    a.error = (failed ? "the database answered HTTP " + std::to_string(a.status) + " and " : std::string()) +
              "the answer nests deeper than " + std::to_string(JsonLimits{}.maxDepth) + " levels";
    a.status = 0;
  } else if (!r.answered) {
    a.error = std::move(r.error);
    a.status = 0;
    // Tells callers that no usable answer came, unlike a refusal by the server, which leaves this
    // false.
    a.unreachable = true;
  } else if (a.status < 200 || a.status > 299) {
    auto m = serverMessage(a.body);
    a.error = "the database answered HTTP " + std::to_string(a.status) + (m.empty() ? "" : ": " + m);
  } else {
    a.ok = true;
  }
  a.error = scrub(std::move(a.error));
  // A non-empty idToken implies that signIn is set, since read() and writeAs() take it from there;
  // a new caller must keep to that.
  if (!idToken.empty()) a.error = options_.signIn->scrub(std::move(a.error));
  return a;
}

void RestDatabase::read(const std::vector<std::string>& path, std::function<void(const DbRead&)> done) {
  // Path and continuation are captured by value, as the task may run after the caller has
  // returned. token() blocks, so it too is called here on the worker.
  worker_->post([this, path, done = std::move(done)] {
    DbRead r;
    std::string key = path.empty() ? std::string() : path.back();
    Answer a;
    if (options_.signIn && options_.signInReads) {
      auto token = options_.signIn->token();
      if (token.idToken.empty()) {
        a.error = token.error;
        a.unreachable = true;  // answered from what is kept, and tried again
      } else {
        a = perform(path, "GET", nullptr, {}, token.idToken);
      }
    } else {
      a = perform(path, "GET", nullptr);
    }
    if (!a.ok) {
      r.error = "database read failed: " + a.error;
      r.unreachable = a.unreachable;
      // A failed read still delivers a snapshot under the requested key, holding null.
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
  // Only the byte limit is overridden; the other limits, depth among them, keep their defaults.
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
  // The empty secret means no team header and no "owner" field.
  writeAs(path, std::move(value), {}, std::move(done));
}

void RestDatabase::writeAs(const std::vector<std::string>& path, json value, const std::string& secret,
                           std::function<void(const DbWrite&)> done) {
  // The lambda is mutable because the captured value may gain an "owner" before it is serialised.
  worker_->post([this, path, value = std::move(value), secret, done = std::move(done)]() mutable {
    DbWrite w;
    AnonymousSignIn::Token token;
    if (options_.signIn) {
      token = options_.signIn->token();
      if (token.idToken.empty()) {
        // Not the database's refusal: the write is kept and goes again once signed in.
        w.error = "database write failed: " + token.error;
        w.unreachable = true;
        if (done) done(w);
        return;
      }
      // Only an object can take the field; a null, which deletes, is sent as it is. An "owner"
      // already in the value is overwritten.
      if (!secret.empty() && value.is_object()) value["owner"] = token.uid;  // the rules' auth.uid
    }
    std::string body;
    try {
      // dump() throws on strings that are not valid UTF-8. The write then fails without being
      // marked unreachable, as sending the same value again could not succeed.
      body = value.dump();
    } catch (const json::exception&) {
      w.error = "database write failed: the value holds text that is not UTF-8";
      if (done) done(w);
      return;
    }
    // Without a sign-in token.idToken is empty, and perform() falls back to the configured token.
    Answer a = perform(path, "PUT", &body, secret, token.idToken);
    if (a.ok) {
      w.ok = true;
    } else {
      w.error = "database write failed: " + a.error;
      w.unreachable = a.unreachable;
      // A server that takes a team's report at most every 2 s answers 429 to one
      // sent sooner (a queue sending what it kept offline): it goes again later.
      if (a.status == 429) w.retryAfter = kRetryAfterTooMany;
    }
    if (done) done(w);
  });
}

// Made on the calling thread without a request, so the key is known before the write that uses it
// is queued.
std::string RestDatabase::pushKey() { return keys_.next(); }

void RestDatabase::drain() { worker_->drain(); }

void RestDatabase::holdUntilDrain(bool on) { worker_->hold(on); }

}  // namespace horror
