/*
 * Answers one-time-code requests over HTTP, either showing a venue's current code or checking one
 * that was entered. The route set up by mount() turns each request into an OtpRequest, and
 * handle() validates it step by step and picks the branch by whether the form part has a name.
 * Entered codes go through check(), which keeps the throttling and replay state under mutex_;
 * logLine() guards its own counters with logMutex_, so the two locks are not held together.
 */
#include "platform/backends/otp/OtpEndpoint.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

#include "platform/services/Log.h"
#include "platform/backends/otp/Multipart.h"
#include "platform/backends/otp/RawBody.h"

namespace horror {

namespace {

// Client addresses come from the network (or a caller); keep log lines one line.
std::string printable(std::string_view s) {
  // Cuts the text to 64 bytes and turns control characters into '?', so a line break in an address
  // cannot start a forged log line.
  std::string out;
  for (char c : s.substr(0, 64)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return out;
}

std::string regexEscape(const std::string& s) {
  static const std::string special = R"(\^$.|?*+()[]{}/)";
  std::string out;
  for (char c : s) {
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

OtpEndpoint::OtpEndpoint(OtpSecrets secrets, Log& log, OtpEndpointOptions options)
    : options_(std::move(options)), log_(log) {
  // find() cannot give null here, since each name comes from venues(). The map is filled only in
  // this constructor, which is why handle() reads it without a lock.
  for (const auto& venue : secrets.venues()) totps_.emplace(venue, Totp(*secrets.find(venue), options_.totp));
}

std::int64_t OtpEndpoint::now() const {
  if (options_.now) return options_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void OtpEndpoint::logLine(std::string_view what, std::string_view venue, std::string_view client,
                          std::string_view outcome, std::optional<std::int64_t> refusedAt) {
  if (refusedAt) {
    // A guessing run must not fill the log: the first lines of each window, then a count.
    std::lock_guard lock(logMutex_);
    // Log windows are fixed slices of time: with 60 s, second 125 falls in window 2. The floor of
    // 1 avoids a division by zero. The count of unlogged lines is written only when a refusal
    // arrives in another window.
    const std::int64_t window = *refusedAt / std::max<std::int64_t>(1, options_.throttleWindowSeconds);
    if (window != logWindow_) {
      if (unlogged_ > 0)
        log_.write("otp: " + std::to_string(unlogged_) + " more refused checks were not logged in the last window");
      logWindow_ = window;
      refusalLines_ = unlogged_ = 0;
    }
    if (refusalLines_ >= options_.maxRefusalLinesPerWindow) {
      ++unlogged_;
      return;
    }
    ++refusalLines_;
  }
  std::string line = "otp ";
  line += what;
  line += " venue=";
  line += venue;
  line += " client=";
  line += printable(client);
  line += ": ";
  line += outcome;
  log_.write(line);
}

OtpEndpoint::Outcome OtpEndpoint::check(const std::string& venue, const Totp& totp, std::string_view code,
                                        std::string_view client, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // The throttle window slides with each check: at now = 1000 with 60 s, attempts up to 940 are
  // dropped and one at 941 still counts.
  const std::int64_t windowStart = now - options_.throttleWindowSeconds;
  auto& wrong = wrongTimes_[std::string(client)];
  while (!wrong.empty() && wrong.front() <= windowStart) wrong.pop_front();

  // Forget clients with no recent wrong attempts, now and then, so that the
  // table cannot grow with every address ever seen.
  if (++checksSinceSweep_ >= 1024) {
    checksSinceSweep_ = 0;
    for (auto it = wrongTimes_.begin(); it != wrongTimes_.end();) {
      // The current client's entry must survive the sweep even when empty, because `wrong` refers
      // to it and is used below. Erasing other entries of an unordered_map leaves that reference
      // valid.
      if (&it->second != &wrong && (it->second.empty() || it->second.back() <= windowStart))
        it = wrongTimes_.erase(it);
      else
        ++it;
    }
  }

  auto& venueWrong = venueWrongTimes_[venue];
  while (!venueWrong.empty() && venueWrong.front() <= windowStart) venueWrong.pop_front();
  // This comes before the code is looked at, so even a correct code is refused while throttled.
  // With a limit of 5, the sixth attempt in the window stops here. Throttled attempts are not
  // recorded, so repeating them does not prolong the block.
  if (static_cast<int>(wrong.size()) >= options_.maxWrongPerWindow ||
      static_cast<int>(venueWrong.size()) >= options_.maxWrongPerVenuePerWindow)
    return Outcome::Throttled;

  const auto step = totp.matchStep(code, now);
  if (!step) {
    // A wrong code counts against both the address and the venue; replayed codes count against
    // neither.
    wrong.push_back(now);
    venueWrong.push_back(now);
    return Outcome::Wrong;
  }
  // The first accepted code of a venue just stores its step. After that the step must grow: once
  // 101 is accepted, codes of steps 100 and 101 are Replayed and 102 passes. Doing this under the
  // same lock as the match keeps two simultaneous requests from both using one code.
  auto [it, fresh] = lastAcceptedStep_.try_emplace(venue, *step);
  if (!fresh) {
    if (*step <= it->second) return Outcome::Replayed;
    it->second = *step;
  }
  return Outcome::Accepted;
}

OtpReply OtpEndpoint::handle(const OtpRequest& request) {
  // An invalid name gets the same 404 as an unconfigured one, and is never looked up.
  auto venueIt = OtpSecrets::isValidVenue(request.venue) ? totps_.find(request.venue) : totps_.end();
  if (venueIt == totps_.end()) return {404, "unknown venue"};
  const std::string& venue = venueIt->first;
  if (request.body.size() > options_.maxBodyBytes) return {413, "request body too large"};

  auto form = Multipart::parse(request.contentType, request.body, 4);
  if (!form.ok()) return {400, "bad request: " + form.error};
  if (form.parts.size() != 1) return {400, "bad request: expected exactly one form part"};
  const MultipartPart& part = form.parts.front();
  if (part.filename) return {400, "bad request: file parts are not accepted"};

  // A part with an empty name is treated like one with no name, as a display request. The
  // credential is tested before the client list, so a caller without it gets 401 whatever its
  // address.
  if (!part.name || part.name->empty()) {
    if (part.value != kField) return {400, "bad request: unexpected unnamed part"};
    if (!options_.operatorToken.admits(request.credential)) {
      logLine("display", venue, request.clientAddress,
              request.credential ? "refused (wrong credential)" : "refused (no credential)");
      return {401, "not authorised"};
    }
    const auto& allowed = options_.displayClients;
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), request.clientAddress) == allowed.end()) {
      logLine("display", venue, request.clientAddress, "refused (client not allowed)");
      return {403, "forbidden"};
    }
    return {200, venueIt->second.codeAt(request.now)};
  }

  if (*part.name != kField) return {400, "bad request: unexpected field"};
  switch (check(venue, venueIt->second, part.value, request.clientAddress, request.now)) {
    case Outcome::Accepted:
      logLine("check", venue, request.clientAddress, "accepted");
      return {200, "success"};
    case Outcome::Wrong:
      // Passing the time puts this line under the refusal cap in logLine(). Accepted and replayed
      // checks pass none and are logged each time.
      logLine("check", venue, request.clientAddress, "refused (wrong code)", request.now);
      return {200, "fail"};
    case Outcome::Replayed:
      logLine("check", venue, request.clientAddress, "refused (code already used)");
      return {200, "refused"};
    case Outcome::Throttled:
      logLine("check", venue, request.clientAddress, "throttled", request.now);
      return {429, "throttled"};
  }
  return {500, "internal error"};
}

std::optional<std::string> OtpEndpoint::venueIn(std::string_view path, std::string_view basePath) {
  while (!basePath.empty() && basePath.back() == '/') basePath.remove_suffix(1);
  const std::string prefix = (basePath.empty() || basePath.front() == '/' ? "" : "/") + std::string(basePath) + "/";
  const std::string suffix = std::string("/") + kScript;
  // The length test comes first so that prefix and suffix cannot overlap and the venue has at
  // least one character. With base "/otp", the path "/otp/tarem/horror_otp_player.php" gives
  // "tarem".
  if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
    return std::nullopt;
  std::string_view venue = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  if (venue.empty() || venue.find('/') != std::string_view::npos) return std::nullopt;
  return std::string(venue);
}

void OtpEndpoint::mount(httplib::Server& server, const std::string& basePath) {
  std::string base = basePath;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (!base.empty() && base.front() != '/') base.insert(base.begin(), '/');
  // Escaping the base makes a '.' in it match literally and keeps its parentheses from adding
  // groups, so the venue stays matches[1].
  const std::string pattern = regexEscape(base) + R"(/([^/]+)/horror_otp_player\.php)";
  // A plain prefix/suffix test (the route's regex would cost as much again per request);
  // the route itself still decides which requests reach the handler.
  const std::string suffix = std::string("/") + kScript;
  // The lambda copies `base` and `suffix` because it runs long after mount() has returned.
  keepRawBody(server, [base, suffix](const httplib::Request& req) {
    const std::string& p = req.path;
    return req.method == "POST" && p.size() > base.size() + suffix.size() && p.compare(0, base.size(), base) == 0 &&
           p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0;
  });
  server.Post(pattern, [this](const httplib::Request& req, httplib::Response& res) {
    const std::string venue = req.matches[1];
    // The Content-Type header was replaced before the body was read, so the original, with its
    // boundary, has to come from rawContentType().
    const std::string type = rawContentType(req);
    const auto credential = ServerToken::fromParts(req.params, req.get_header_value("Authorization"));
    // OtpRequest holds only views, so the venue, type and credential stay in locals that live
    // until handle() has returned.
    OtpRequest request{venue, type, req.body, req.remote_addr, now()};
    if (credential) request.credential = *credential;
    OtpReply reply = handle(request);
    res.status = reply.status;
    // The body may be a currently valid code, which no cache should keep.
    res.set_header("Cache-Control", "no-store");
    res.set_content(reply.body, "text/plain; charset=utf-8");
  });
}

}  // namespace horror
