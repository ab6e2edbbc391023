// The phone's anonymous sign-in to a hosted database's identity service, for a
// database whose rules check `auth.uid` (docs/operator.md). The operator names the
// service in the settings (`database_signin_url`, `database_refresh_url` and
// `database_api_key`); nothing of it is compiled in.
//
//   sign up  POST <sign-in address>?key=<api key>   {"returnSecureToken": true}
//            -> {"idToken", "refreshToken", "expiresIn" (seconds), "localId" (the uid)}
//   refresh  POST <refresh address>?key=<api key>   grant_type=refresh_token&refresh_token=...
//            -> {"id_token", "refresh_token", "expires_in", "user_id"}
//
// The phone signs up once; its uid and refresh token are kept (by the caller, in the
// local store, see takeChanged) so that a restarted phone is the same uid. The ID token
// is refreshed when less than `margin` of its life is left. Tokens and the key are never
// logged and never appear in an error message. Thread-safe; token() blocks (it runs on
// the database's worker).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace horror {

class AnonymousSignIn {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  struct Options {
    std::string signInUrl{}, refreshUrl{}, apiKey{};
    bool allowPlainHttp = false;  // as RestDatabase's: else only https or a loopback address
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};
    std::string caBundle{};
    std::chrono::seconds margin{300};
    Clock clock{};  // unset: the steady clock
  };
  struct Kept {
    std::string uid, refreshToken;
  };
  struct Token {
    std::string idToken, uid, error;
    bool unreachable = false;  // no answer came: worth trying again
  };

  explicit AnonymousSignIn(Options options);

  // A sign-in kept from an earlier session; before the first token().
  void restore(Kept kept);
  // The ID token to send, signing up or refreshing first when needed.
  Token token();
  // The sign-in to keep, once each time it changed.
  std::optional<Kept> takeChanged();
  // The text with every token and the key masked.
  std::string scrub(std::string text) const;

 private:
  Token exchange(const std::string& url, const std::string& body, const char* contentType, bool refresh);

  Options options_;
  mutable std::mutex mutex_;
  std::string uid_, refreshToken_, idToken_;
  std::chrono::steady_clock::time_point expires_{};
  bool changed_ = false;
};

}  // namespace horror
