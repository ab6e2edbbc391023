/*
 * Supplies the ID token of an anonymous identity, from memory while it is fresh and otherwise by
 * one blocking HTTP exchange. token() decides between reusing, refreshing and signing up;
 * exchange() carries out the last two and stores the new uid, tokens and expiry only once the
 * whole answer has checked out. One mutex is held through that exchange, so a second caller waits
 * and can then use its result.
 */
#include "platform/backends/rest/AnonymousSignIn.h"

#include "platform/backends/rest/RestTransfer.h"
#include "platform/core/BoundedJson.h"
#include "platform/services/Http.h"

namespace horror {

namespace {
// The configured address may already have a query: "/v1?a=b" continues with "&key=", "/v1" with
// "?key=".
std::string withKey(const std::string& url, const std::string& key) {
  return url + (url.find('?') == std::string::npos ? '?' : '&') + "key=" + escapeUrlPart(key);
}

// The service's reason: {"error": {"message": "..."}} (or a plain {"error": "..."}).
std::string reasonOf(const std::string& body) {
  auto v = parseBoundedJson(body);
  if (!v || !v->is_object() || !v->contains("error")) return {};
  const auto& e = (*v)["error"];
  std::string m = e.is_string() ? e.get<std::string>()
                  : e.is_object() && e.contains("message") && e["message"].is_string() ? e["message"].get<std::string>()
                                                                                       : std::string();
  return m.size() > 200 ? m.substr(0, 200) + "..." : m;
}

// A missing field, or one that is not a string, reads as empty, which exchange() then refuses.
std::string text(const nlohmann::json& v, const char* key) {
  auto it = v.find(key);
  return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

AnonymousSignIn::AnonymousSignIn(Options options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = [] { return std::chrono::steady_clock::now(); };
}

void AnonymousSignIn::restore(Kept kept) {
  std::lock_guard lock(mutex_);
  uid_ = std::move(kept.uid);
  refreshToken_ = std::move(kept.refreshToken);
  // Without an ID token the next token() refreshes under the restored uid. changed_ is left alone,
  // as the caller already holds this sign-in.
  idToken_.clear();
}

std::optional<AnonymousSignIn::Kept> AnonymousSignIn::takeChanged() {
  std::lock_guard lock(mutex_);
  if (!changed_) return std::nullopt;
  changed_ = false;
  return Kept{uid_, refreshToken_};
}

// Takes no lock: exchange() calls this while token() holds the mutex, which is not recursive, so
// locking here would deadlock.
std::string AnonymousSignIn::scrub(std::string t) const {
  for (const std::string* secret : {&options_.apiKey, &refreshToken_, &idToken_}) {
    if (secret->empty()) continue;
    for (auto pos = t.find(*secret); pos != std::string::npos; pos = t.find(*secret, pos)) t.replace(pos, secret->size(), "***");
  }
  return t;
}

AnonymousSignIn::Token AnonymousSignIn::token() {
  std::lock_guard lock(mutex_);
  // With a margin of 300 s, a token living 3600 s is reused for its first 3300 s and renewed from
  // then on.
  if (!idToken_.empty() && options_.clock() + options_.margin < expires_) return {idToken_, uid_, {}};
  // A failed refresh is returned as an error and not followed by a sign-up, which would replace
  // the uid.
  if (!refreshToken_.empty() && !uid_.empty())
    return exchange(withKey(options_.refreshUrl, options_.apiKey),
                    "grant_type=refresh_token&refresh_token=" + escapeUrlPart(refreshToken_), "application/x-www-form-urlencoded",
                    true);
  return exchange(withKey(options_.signInUrl, options_.apiKey), R"({"returnSecureToken":true})", "application/json", false);
}

AnonymousSignIn::Token AnonymousSignIn::exchange(const std::string& url, const std::string& body, const char* contentType,
                                                 bool refresh) {
  Token out;
  const char* what = refresh ? "the sign-in could not be renewed: " : "the anonymous sign-in failed: ";
  if (options_.signInUrl.empty() || options_.refreshUrl.empty() || options_.apiKey.empty()) {
    out.error = std::string(what) + "database_signin_url, database_refresh_url and database_api_key are all needed";
    return out;
  }
  if (!credentialMayTravelTo(url, options_.allowPlainHttp)) {
    out.error = std::string(what) + "the sign-in goes only over https or to a loopback address";
    return out;
  }
  RestTransfer t;
  t.url = url;
  t.method = "POST";
  t.body = &body;
  t.contentType = contentType;
  t.connectTimeout = options_.connectTimeout;
  t.totalTimeout = options_.totalTimeout;
  t.caBundle = options_.caBundle;
  t.maxAnswerBytes = 64 * 1024;
  RestTransferResult r = performRestTransfer(t);
  if (!r.answered) {
    out.error = scrub(what + (r.error.empty() ? std::string("no answer") : r.error));
    out.unreachable = true;
    return out;
  }
  if (r.status < 200 || r.status > 299) {
    auto m = reasonOf(r.body);
    out.error = scrub(what + std::string("the identity service answered HTTP ") + std::to_string(r.status) +
                      (m.empty() ? "" : ": " + m));
    return out;
  }
  auto v = parseBoundedJson(r.body).value_or(nlohmann::json());
  const std::string idToken = text(v, refresh ? "id_token" : "idToken");
  const std::string refreshToken = text(v, refresh ? "refresh_token" : "refreshToken");
  const std::string uid = text(v, refresh ? "user_id" : "localId");
  long seconds = 0;
  try {
    // stol throws on empty or non-numeric text; seconds then stays 0 and the check below refuses
    // the answer.
    seconds = std::stol(text(v, refresh ? "expires_in" : "expiresIn"));
  } catch (...) {
  }
  if (idToken.empty() || refreshToken.empty() || uid.empty() || seconds <= 0) {
    out.error = std::string(what) + "the identity service's answer lacks the token, its life or the uid";
    return out;
  }
  // The flag stays set until takeChanged() clears it, so a later refresh that brings back the same
  // values does not lose an unsaved change.
  changed_ = changed_ || uid != uid_ || refreshToken != refreshToken_;
  uid_ = uid;
  refreshToken_ = refreshToken;
  idToken_ = idToken;
  expires_ = options_.clock() + std::chrono::seconds(seconds);
  return {idToken_, uid_, {}};
}

}  // namespace horror
