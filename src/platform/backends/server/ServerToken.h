// The operator's credential on `horror serve`: the server token. It guards the
// writes, the reads of the code indexes and of the root, and the one-time-code
// display. Where no token is set, a server bound to a loopback address treats
// every request as the operator's (a laptop-only rehearsal: only this machine can
// reach it); a server on any other address admits no request as the operator's.
//
// Requests carry the credential as the `auth` query parameter or an
// `Authorization: Bearer` header. It is compared in constant time and never logged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace horror {

struct ServerRequest;

class ServerToken {
 public:
  ServerToken(std::string token, std::string bindAddress);

  // Whether `credential` (nullopt: none was sent) is the operator's.
  bool admits(std::optional<std::string_view> credential) const;
  // Whether it equals the token; false when no token is set.
  bool matches(std::optional<std::string_view> credential) const;
  bool empty() const { return token_.empty(); }

  // "127.0.0.1" (any of 127.0.0.0/8), "::1", "localhost".
  static bool isLoopback(std::string_view bindAddress);
  // The `auth` query parameter, else the `Authorization: Bearer` header.
  static std::optional<std::string> fromRequest(const ServerRequest& request);

 private:
  std::string token_;
  std::string digest_;  // SHA-256 of the token
  bool loopback_ = false;
};

}  // namespace horror
