// Addresses of the operator web endpoint below the operator server's base address
// (the setting "operator_base_url"):
//   operator's code display: base + <operator ID without "_admin"> + "/horror_otp_player.php"
//   players' code check:     base + "tarem/horror_otp_player.php"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace horror {

class Settings;

struct OperatorAddress {
  static constexpr const char* kScript = "horror_otp_player.php";
  static constexpr const char* kPlayersFolder = "tarem";
  static constexpr const char* kAdminSuffix = "_admin";

  // The setting "operator_base_url", with a final "/" added when it lacks one.
  static std::string base(const Settings& settings);
  // The operator ID with every "_admin" removed (one left-to-right pass, case-sensitive).
  static std::string withoutAdmin(std::string_view operatorId);
  // The display address, the ID (after "_admin" is removed) percent-encoded as one
  // path segment ("타렘" and "venue.a" are folder names like any other). Nullopt for
  // an ID that would leave its segment even so: "." or "..", or one holding '/' or
  // '\' (servers decode "%2F" back). An empty ID keeps its rule: base + "/" + script.
  static std::optional<std::string> display(const std::string& base, std::string_view operatorId);
  // Every byte but the unreserved ones (letters, digits, - . _ ~) as %XX.
  static std::string encodeSegment(std::string_view text);
  static std::string check(const std::string& base);
};

}  // namespace horror
