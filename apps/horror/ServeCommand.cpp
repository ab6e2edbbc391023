// horror serve [--data DIR] [--port N] [--bind ADDR] [--static DIR] [--settings FILE] [--tls-cert FILE --tls-key FILE]
//
// Serves the course database in DIR/course-db.json over the REST protocol of the
// hosted database, and the sample pictures below the image base path. A new
// database is seeded with the sample course. Binds 127.0.0.1 unless --bind says
// otherwise. The settings `server_token` (a token checked on the `auth` parameter)
// and `server_guard_reads` ("true": reads need it too, else only writes) guard it.
// Bound to an address other than loopback without `server_token`, it guards writes
// with a token of its own: made at the first such start, kept in DIR/server-token
// (readable by the owner only) and given to the operator phones as their setting
// `database_auth`. The request log goes to DIR/requests.log (rotated at 16 MB).
//
// It also serves the operator one-time-code endpoint: POST <base>/<venue>/horror_otp_player.php,
// where <base> is the path of the setting `operator_base_url` (normally "/"). The
// per-venue secrets come from --otp-secrets FILE, else the setting
// `otp_secrets_file`, else the setting `otp_secret` (the same `venue = BASE32`
// text), else the environment variable HORROR_OTP_SECRETS, else a secret of the
// players' venue "tarem" that the server made at its first start and keeps in
// DIR/otp-secrets (readable by the owner only; the operator's phone fetches the
// codes, so no one needs to know it). Secrets are never logged. The setting
// `otp_display_clients` (addresses separated by commas) limits further who may fetch
// the current code: only the operator may (the server token; with none set, anyone
// on a loopback bind and no one elsewhere).
// The operator's page is /operator (docs/operator.md), behind the server token.
// With --tls-cert and --tls-key it serves HTTPS only (phones give a page their
// location, motion and camera only over https; docs/web.md for a venue's certificate).
// Runs until SIGINT or SIGTERM.
#include "ServeCommand.h"
#include "platform/core/DataFolder.h"

#include "CommandLine.h"
#include "FolderLock.h"
#include "KeptSecret.h"
#include "WebPage.h"

#include <charconv>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "course/CourseSeed.h"
#include "course/PictureAddress.h"
#include "platform/services/Log.h"
#include "platform/services/Settings.h"
#include "platform/backends/otp/OtpEndpoint.h"
#include "platform/backends/otp/OtpSecrets.h"
#include "platform/backends/otp/Totp.h"
#include "platform/backends/server/CourseServer.h"
#include "platform/backends/server/OperatorPage.h"
#include "platform/backends/server/RequestLog.h"
#include "platform/backends/server/ServerToken.h"
#include "platform/backends/server/TeamWrites.h"

#include <fcntl.h>
#include <unistd.h>

namespace horror {

namespace {
std::atomic<bool> stopRequested{false};
extern "C" void onStopSignal(int) { stopRequested.store(true); }

struct ServeOptions {
  std::string data;
  int port = 8377;
  std::string bind = "127.0.0.1";
  std::string staticDir;
  std::string settingsFile;
  std::string otpSecrets;
  std::string page;
  std::string tlsCert, tlsKey;
};

// The path part of an address ("http://host:1/otp/" -> "/otp"), "" for the root.
std::string pathOf(const std::string& url) {
  auto scheme = url.find("://");
  auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (slash == std::string::npos) return {};
  std::string path = url.substr(slash, url.find_first_of("?#", slash) - slash);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

constexpr std::size_t kMinTokenLength = 16;

// A whole-number setting; false with `error` set when it is there but no number.
bool settingNumber(const Settings& settings, const char* name, std::size_t& value, std::string& error) {
  const std::string text = settings.get(name);
  if (text.empty()) return true;
  try {
    std::size_t used = 0;
    const unsigned long long v = std::stoull(text, &used);
    if (used == text.size() && v > 0) {
      value = static_cast<std::size_t>(v);
      return true;
    }
  } catch (...) {
  }
  error = std::string("the setting ") + name + " is not a whole number above 0: " + text;
  return false;
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, ',')) {
    auto b = item.find_first_not_of(" \t"), e = item.find_last_not_of(" \t");
    if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
  }
  return out;
}

// Writes the seed as the first state of a new database file, as every later write
// is written: readable by the owner only, flushed, then renamed into place.
bool seedNewFile(const std::string& file, const Settings& settings, std::string& error) {
  if (std::filesystem::exists(file)) return true;
  auto seed = CourseSeed::load(CourseSeed::defaultFile(), PictureAddress::writeBase(settings), error);
  if (!seed) return false;
  return DatabaseTree::saveFile(file, *seed, error);
}

// The write token of a server on the venue network that was given none (32 random
// bytes, hex), kept in `file`.
std::optional<std::string> venueToken(const std::string& file, bool& made, std::string& error) {
  auto text = keptSecret(file, [] {
    static const char* hex = "0123456789abcdef";
    std::string token;
    for (std::uint8_t b : randomBytes(32)) {
      token += hex[b >> 4];
      token += hex[b & 15];
    }
    return token.empty() ? token : token + "\n";
  }, made, error);
  if (!text) return std::nullopt;
  std::string token = text->substr(0, text->find('\n'));
  if (token.size() >= 32) return token;
  error = file + " does not hold a token: remove it to have a new one made";
  return std::nullopt;
}

std::optional<OtpSecrets> loadSecrets(const ServeOptions& o, const Settings& settings, const std::string& dir, Log& log,
                                      std::string& error) {
  std::string file = o.otpSecrets.empty() ? settings.get("otp_secrets_file") : o.otpSecrets;
  if (file.empty() && !settings.get("otp_secret").empty()) {
    auto s = OtpSecrets::parse(settings.get("otp_secret"), &error);
    if (s) log.write("otp secrets: " + std::to_string(s->venues().size()) + " venue(s) from the setting otp_secret");
    return s;
  }
  const char* env = std::getenv(OtpSecrets::kEnvironmentVariable);
  if (!file.empty() || (env && *env)) return OtpSecrets::load(file, log, &error);
  const std::string kept = dir + "/otp-secrets";
  bool made = false;
  auto text = keptSecret(kept, [] {
    const auto key = randomBytes(20);
    return key.empty() ? std::string() : std::string(OtpSecrets::kPlayersVenue) + " = " + Totp::encodeBase32(key) + "\n";
  }, made, error);
  if (!text) return std::nullopt;
  auto s = OtpSecrets::parse(*text, &error);
  if (!s) error = kept + ": " + error;
  else log.write("otp secrets: " + std::to_string(s->venues().size()) + " venue(s) from " + kept +
                 (made ? " (made now)" : ""));
  return s;
}

// POST <base>/<venue>/horror_otp_player.php, answered by the endpoint.
CourseServer::Route otpRoute(OtpEndpoint& otp, const std::string& base) {
  CourseServer::Route route;
  route.matches = [base](const std::string& method, const std::string& path) {
    return method == "POST" && OtpEndpoint::venueIn(path, base).has_value();
  };
  route.handle = [&otp, base](const ServerRequest& request) {
    const std::string venue = percentDecode(OtpEndpoint::venueIn(request.path, base).value_or("")).value_or("");
    OtpRequest r{venue, request.contentType, request.body, request.client, otp.now()};
    const auto credential = ServerToken::fromRequest(request);
    if (credential) r.credential = *credential;
    OtpReply reply = otp.handle(r);
    return CourseServer::Response{
        reply.status, std::move(reply.body), "text/plain; charset=utf-8", {{"Cache-Control", "no-store"}}};
  };
  route.bodyLimit = OtpEndpointOptions{}.maxBodyBytes;
  return route;
}

// The operator page's event settings: operator_quiet_after and operator_lost_after
// (minutes), operator_trail (positions kept per team), operator_message_minutes.
bool eventSettings(const Settings& settings, EventDesk::Settings& out, std::string& error) {
  const struct {
    const char* key;
    int* value;
    int low, high;
  } keys[] = {{"operator_quiet_after", &out.quietAfterMinutes, 1, 600},
              {"operator_lost_after", &out.lostAfterMinutes, 1, 1440},
              {"operator_trail", &out.trailLength, 0, 1000},
              {"operator_message_minutes", &out.messageMinutes, 1, 1440}};
  for (const auto& k : keys) {
    const std::string text = settings.get(k.key);
    if (text.empty()) continue;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < k.low || v > k.high) {
      error = std::string(k.key) + " must be a whole number from " + std::to_string(k.low) + " to " + std::to_string(k.high);
      return false;
    }
    *k.value = v;
  }
  if (out.lostAfterMinutes <= out.quietAfterMinutes) {
    error = "operator_lost_after must be longer than operator_quiet_after";
    return false;
  }
  return true;
}

int serve(const ServeOptions& o) {
  Settings settings = Settings::load(o.settingsFile);
  std::string dir = o.data.empty() ? Settings::dataDirectory() + "/server" : o.data;
  std::error_code ec;
  // What was made new is said on the one "serving" line (readers take the port from it).
  std::string made;
  if (std::filesystem::create_directories(dir, ec)) made = "; a new data folder";
  if (ec) {
    std::cerr << dir << ": " << ec.message() << "\n";
    return 2;
  }
  const std::string file = dir + "/course-db.json";
  std::string error, held;
  auto folderLock = FolderLock::take(dir, "horror serve (pid " + std::to_string(::getpid()) + ", starting)", held, error);
  if (!folderLock) {
    std::cerr << "horror serve: " << (held.empty() ? error : dir + " is in use by " + held) << "\n";
    return 2;
  }
  std::size_t maxFileBytes = DatabaseTree::kFileLimit, maxTeams = 500, teamBytes = 64u << 20;
  for (auto [name, target] : {std::pair{"max_file_bytes", &maxFileBytes}, std::pair{"max_teams_per_course", &maxTeams},
                              std::pair{"team_data_bytes", &teamBytes}}) {
    if (!settingNumber(settings, name, *target, error)) {
      std::cerr << "horror serve: " << error << "\n";
      return 2;
    }
  }
  const bool fresh = !std::filesystem::exists(file, ec);
  if (!seedNewFile(file, settings, error))
    std::cerr << "no sample course: " << error << "\n";
  else if (fresh)
    made += made.empty() ? "; a new database with the sample course" : " and database with the sample course";

  auto otpLog = std::make_shared<Log>();
  auto secrets = loadSecrets(o, settings, dir, *otpLog, error);
  if (!secrets) {
    std::cerr << "horror serve: one-time-code secrets: " << error << "\n";
    return 2;
  }
  CourseServer::Config config;
  const std::filesystem::path page = o.page.empty() ? defaultWebPageFolder() : std::filesystem::path(o.page);
  std::string pageNote;
  if (auto route = webPageRoute(page, pageNote)) config.routes.push_back(std::move(*route));
  config.dataFile = file;
  config.port = o.port;
  config.bindAddress = o.bind;
  config.tlsCert = o.tlsCert;
  config.tlsKey = o.tlsKey;
  config.token = settings.get("server_token");
  if (!config.token.empty() && config.token.size() < kMinTokenLength) {
    std::cerr << "horror serve: server_token is shorter than " << kMinTokenLength
              << " characters, short enough to be guessed; choose a longer one (or leave it unset: on a venue "
                 "address the server then makes one of 64)\n";
    return 2;
  }
  config.maxFileBytes = maxFileBytes;
  bool madeToken = false;
  if (config.token.empty() && !ServerToken::isLoopback(o.bind)) {
    auto token = venueToken(dir + "/server-token", madeToken, error);
    if (!token) {
      std::cerr << "horror serve: " << error << "\n";
      return 2;
    }
    config.token = *token;
  }

  OtpEndpointOptions otpOptions;
  otpOptions.displayClients = splitList(settings.get("otp_display_clients"));
  otpOptions.operatorToken = ServerToken(config.token, o.bind);  // the display is the operator's
  OtpEndpoint otp(std::move(*secrets), *otpLog, otpOptions);
  const std::string otpBase = pathOf(settings.get("operator_base_url"));
  config.routes.push_back(otpRoute(otp, otpBase));
  config.tokenMode = settings.get("server_guard_reads") == "true" ? CourseServer::TokenMode::ReadsAndWrites
                                                                  : CourseServer::TokenMode::Writes;
  // The operator's page and the phones' team reports reach the tree through the
  // database's own handling, which exists once the server below is made.
  CourseServer* database = nullptr;
  OperatorPage::Config pageConfig;
  pageConfig.token = config.token;
  pageConfig.pageFile = (DataFolder::get().data() / "operator" / "operator.html").string();
  pageConfig.database = [&database](const std::string& method, const std::string& path,
                                    const std::multimap<std::string, std::string>& query, const std::string& body) {
    return database->handle(method, path, query, body);
  };
  pageConfig.sessionFile = dir + "/operator-sessions";
  if (!eventSettings(settings, pageConfig.event, error)) {
    std::cerr << "horror serve: " << error << "\n";
    return 2;
  }
  OperatorPage operatorPage(pageConfig);
  for (auto& route : operatorPage.routes()) config.routes.push_back(std::move(route));
  TeamWrites teamWrites({.maxTeamsPerCourse = maxTeams, .budgetBytes = teamBytes}, operatorPage.teamHooks());
  config.routes.push_back(teamWrites.route());
  config.staticFolder = o.staticDir.empty() ? (DataFolder::get().data() / "www").string() : o.staticDir;
  RequestLog requestLog({.file = dir + "/requests.log"});
  if (!requestLog.error().empty()) std::cerr << "horror serve: no request log: " << requestLog.error() << "\n";
  config.log = [&requestLog](std::string_view line) { requestLog.write(line); };
  config.warn = [](std::string_view line) { std::cerr << line << "\n"; };
  CourseServer server(config);
  database = &server;
  if (!server.load(error)) {
    std::cerr << "horror serve: " << error << "\n";
    return 2;
  }
  teamWrites.attach(server);
  if (!server.start(error)) {
    std::cerr << "horror serve: " << error << "\n";
    return 2;
  }
  std::cout << "serving " << file << " on " << (o.tlsCert.empty() ? "http" : "https") << "://" << o.bind << ":" << server.port() << "/"
            << (config.token.empty()
                    ? " (no token)"
                    : " (token required for writes" +
                          std::string(config.tokenMode == CourseServer::TokenMode::ReadsAndWrites ? " and reads)"
                                                                                                  : ")"))
            << made << (pageNote.empty() ? "; the web page at /" : "; " + pageNote) << std::endl;
  folderLock->describe("horror serve (pid " + std::to_string(::getpid()) + ", " + (o.tlsCert.empty() ? "http" : "https") +
                       "://" + o.bind + ":" + std::to_string(server.port()) + "/)");
  if (madeToken)
    std::cout << "writes need a token, made for this server and kept in " << dir
              << "/server-token (readable by you only);\n"
                 "give it to the operator phones as their settings database_auth and operator_token (horror settings, or the settings "
                 "file), and set server_token to choose your own"
              << std::endl;
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  while (!stopRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.stop();
  return 0;
}
}  // namespace

void addServeCommand(CLI::App& app) {
  auto o = std::make_shared<ServeOptions>();
  auto* cmd =
      app.add_subcommand("serve", "Serve a course database to the phones of a venue (REST, like the hosted one)");
  cmd->add_option("--data", o->data, "Folder of the database (course-db.json); default: the data directory's server/");
  cmd->add_option("--port", o->port, "Port, 1-65535 (0 picks a free one)")->check(portNumber());
  cmd->add_option("--bind", o->bind, "Address to listen on (default 127.0.0.1; 0.0.0.0 for the venue network)");
  cmd->add_option("--static", o->staticDir, "Folder of files served by path (default: the game's data/www)");
  cmd->add_option("--settings", o->settingsFile,
                  "Settings file (server_token, server_guard_reads, image_base_url, operator_base_url, otp_...)")
      ->check(existingFile());
  cmd->add_option("--page", o->page, "Folder of the web build's page, served at / (default: the data folder's web/, or build/web/apps/web/page in a source tree)");
  cmd->add_option("--otp-secrets", o->otpSecrets, "File of one-time-code secrets, one `venue = BASE32` per line");
  // Phones give a page location, motion and the camera only over https (docs/web.md).
  auto* cert = cmd->add_option("--tls-cert", o->tlsCert, "Serve HTTPS with this certificate chain (PEM)")
                   ->check(CLI::ExistingFile);
  auto* key = cmd->add_option("--tls-key", o->tlsKey, "The certificate's private key (PEM)")->check(CLI::ExistingFile);
  cert->needs(key);
  key->needs(cert);
  cmd->callback([o] {
    if (int rc = serve(*o); rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace horror
