// The operator one-time-code endpoint: POST <base>/<venue>/horror_otp_player.php
// with a multipart/form-data body of one text part.
//
//   part without a name, content "SECRET_CODE"  -> 200, the venue's current code,
//        to the operator only (the server token as `auth` or a Bearer header,
//        see ServerToken), else 401 "not authorised" and no code
//   part named "SECRET_CODE", content a code    -> 200 "success" when the code is
//        that of the current step or one step either side and not used before;
//        200 "fail" when wrong; 200 "refused" when already accepted once;
//        429 "throttled" (no check made) after too many wrong codes, from the
//        address or at the venue in total
//
// Other answers: 404 "unknown venue", 400 "bad request: <reason>" for a malformed
// or unexpected body, 413 for an oversized one, 403 for a display request from a
// client outside `displayClients`. Every check, and every refused display, logs one
// line naming venue and client, never a code, a credential or a secret.
//
// Replay: per venue, the newest accepted step is remembered and only codes of a
// later step are accepted, so a code (and any older one) works exactly once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/backends/otp/OtpSecrets.h"
#include "platform/backends/otp/Totp.h"
#include "platform/backends/server/ServerToken.h"

namespace httplib {
class Server;
}

namespace horror {

class Log;

struct OtpEndpointOptions {
  TotpOptions totp;                       // 6 digits, 30 s steps, one step of tolerance
  int maxWrongPerWindow = 5;              // wrong codes per client address per window...
  std::int64_t throttleWindowSeconds = 60;  // ...after which checks are refused unexamined
  // Wrong codes per venue per window, from all addresses together: beyond, every check
  // of the venue is refused unexamined until the window has passed (many addresses
  // guessing at once get no more tries than this).
  int maxWrongPerVenuePerWindow = 30;
  // Refused checks logged per window; the rest are counted in one line afterwards.
  int maxRefusalLinesPerWindow = 20;
  // Who may fetch the current code: the operator. The default (no token, bound to
  // loopback) admits every request, as `horror serve` does on a laptop rehearsal.
  ServerToken operatorToken{{}, "127.0.0.1"};
  // Client addresses allowed to fetch the current code (exact match); empty = any.
  // A filter on top of the operator's credential.
  std::vector<std::string> displayClients;
  std::size_t maxBodyBytes = 16 * 1024;
  std::function<std::int64_t()> now;      // Unix seconds; empty = the system clock
};

struct OtpRequest {
  std::string_view venue;        // the folder of the request path
  std::string_view contentType;  // the request's Content-Type header
  std::string_view body;
  std::string_view clientAddress;
  std::int64_t now = 0;          // Unix seconds
  std::optional<std::string_view> credential{};  // the operator's, when one was sent
};

struct OtpReply {
  int status = 200;
  std::string body;
};

class OtpEndpoint {
 public:
  static constexpr const char* kScript = "horror_otp_player.php";
  static constexpr const char* kField = "SECRET_CODE";

  OtpEndpoint(OtpSecrets secrets, Log& log, OtpEndpointOptions options = {});
  OtpEndpoint(const OtpEndpoint&) = delete;
  OtpEndpoint& operator=(const OtpEndpoint&) = delete;

  // Thread-safe; the only state it keeps is replay and throttling bookkeeping.
  OtpReply handle(const OtpRequest& request);

  // Serves POST <basePath>/<venue>/horror_otp_player.php on `server` (basePath
  // "" or like "/otp"), with the clock of the options. Installs the server's
  // pre-routing handler (see RawBody.h) so that bodies reach handle() unparsed.
  // The endpoint must outlive the server's use of it.
  void mount(httplib::Server& server, const std::string& basePath = {});

  std::int64_t now() const;

  // The venue segment of a request path "<basePath>/<venue>/horror_otp_player.php"
  // (basePath "" or like "/otp"), as it stands in the path; nullopt for any other path.
  static std::optional<std::string> venueIn(std::string_view path, std::string_view basePath);

 private:
  enum class Outcome { Accepted, Wrong, Replayed, Throttled };
  Outcome check(const std::string& venue, const Totp& totp, std::string_view code, std::string_view client,
                std::int64_t now);
  // A refusal (its time given) may be one of a guessing run: at most maxRefusalLinesPerWindow lines a window.
  void logLine(std::string_view what, std::string_view venue, std::string_view client, std::string_view outcome,
               std::optional<std::int64_t> refusedAt = std::nullopt);

  OtpEndpointOptions options_;
  Log& log_;
  std::map<std::string, Totp, std::less<>> totps_;

  std::mutex mutex_;
  std::map<std::string, std::int64_t, std::less<>> lastAcceptedStep_;
  std::unordered_map<std::string, std::deque<std::int64_t>> wrongTimes_;  // per client address
  std::map<std::string, std::deque<std::int64_t>, std::less<>> venueWrongTimes_;
  std::mutex logMutex_;
  std::int64_t logWindow_ = 0;
  int refusalLines_ = 0, unlogged_ = 0;
  std::uint64_t checksSinceSweep_ = 0;
};

}  // namespace horror
