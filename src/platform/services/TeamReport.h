// The team report: the node teams/<package key>/<team id> that a phone writes for
// the operator's page, and the write secret that lets only its team rewrite it.
// The fields below are the only ones a phone may send (docs/operator.md):
//
//   name     text, at most kNameBytes bytes of UTF-8, no control characters
//   stage    integer 0-5 (5: the run is over)
//   order    text "a,b,c,d,e": the run's mission numbers (0-5 each)
//   score    integer, at most the course's points total (`maxScore`), at least -1,000,000
//   lives    integer 0-3
//   scene    text, at most 64 bytes (the active scene's name)
//   start    integer, epoch milliseconds; finish, updated (optional) the same
//   fix      (optional) {lat -90..90, lon -180..180, accuracy >= 0 metres, time ms}
//   missions (optional) {"m1".."m5": {points integer, hearts integer 0-1000,
//            seconds number >= 0, done boolean}}
//
// Whatever the server adds of its own lies outside these names, so a phone cannot set it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace horror {

struct TeamReport {
  static constexpr std::size_t kMaxBytes = 8 * 1024;  // a node's text as sent
  static constexpr std::size_t kNameBytes = 60;
  static constexpr std::size_t kSceneBytes = 64;
  // The header that carries the team's write secret on each report.
  static constexpr const char* kSecretHeader = "X-Horror-Team-Secret";
  // Where the server keeps the secrets' SHA-256 (hex), team_keys/<course>/<team id>:
  // outside the node, read by the operator only.
  static constexpr const char* kKeysFolder = "team_keys";
  static constexpr const char* kTeamsFolder = "teams";

  // Why `node` is no team report, or nullopt when it is one. `maxScore`: the highest
  // score the course allows (the sum of its missions' points).
  static std::optional<std::string> check(const nlohmann::json& node, std::int64_t maxScore);
  // A team id as the phones make it: a push key, 20 characters of the push alphabet.
  static bool isTeamId(std::string_view id);
  // A write secret: 32 to 128 characters of A-Z a-z 0-9 - _.
  static bool isSecret(std::string_view secret);
  // A new secret: 32 random bytes as 64 hex digits; empty when no randomness is to be had.
  static std::string makeSecret();
};

}  // namespace horror
