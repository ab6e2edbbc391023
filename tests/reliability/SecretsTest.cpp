// Secrets stay where they belong: every play script is run with distinctive secret
// settings and all of its logs captured (those of the `horror serve` that the served
// scripts play against too); no secret (players' secret codes, operator
// codes, the master key, the one-time-code secret, auth tokens) may appear in a log
// line, in a process argument, or in the local store other than under the keys
// that must hold it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <httplib.h>

#include "support/HorrorProcess.h"
#include "Figures.h"
#include "course/CourseSeed.h"
#include "platform/services/Database.h"
#include "platform/backends/otp/OtpSecrets.h"
#include "platform/backends/otp/Totp.h"

namespace horror::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rows of the store file other than the keys where a players' code must live.
std::vector<std::string> storeRowsOutsideCodeKeys(const fs::path& file) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, CAST(value AS TEXT) FROM kv WHERE key NOT IN ('secret_code', 'secretcode')",
                           -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        auto text = [&](int i) {
          auto* t = sqlite3_column_text(st, i);
          return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        rows.push_back(text(0) + "=" + text(1));
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

TEST(Secrets, NoSecretInLogsArgumentsOrTheLocalStore) {
  const fs::path tests = HORROR_TEST_DIR;
  const fs::path work = fs::temp_directory_path() / ("horror-secrets-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);

  // Distinctive values, so a match can only be a leak.
  const std::vector<std::pair<std::string, std::string>> settingSecrets = {
      {"master_key", "mk-7Qz3LeakCanary"},
      {"otp_secret", "JBSWY3DPEHPK3PXPJBSWY3DP"},
      {"server_token", "tok-9Vb2LeakCanary"},
      {"database_auth", "auth-4Hx8LeakCanary"},
  };
  std::vector<std::string> secrets;
  {
    std::ofstream settings(work / "settings.conf");
    for (auto& [k, v] : settingSecrets) {
      settings << k << " = " << v << "\n";
      secrets.push_back(v);
    }
  }
  // Players' and operators' codes of the course the scripts play.
  std::string error;
  auto seed = CourseSeed::load(CourseSeed::defaultFile(), "http://pics.test/", error);
  ASSERT_TRUE(seed) << error;
  std::vector<std::string> codes;
  for (const char* index : {"secret_code", "admin_secret_code"})
    for (auto& [code, _] : (*seed)[index].items()) codes.push_back(code);
  ASSERT_FALSE(codes.empty());
  secrets.insert(secrets.end(), codes.begin(), codes.end());

  // The scripts that play against `horror serve` (the one-time-code endpoint) get one
  // of their own, with a secret of its own, and its log is scanned too; they expect
  // the master key "e2e-master-key", which then counts as a secret as well.
  const std::string servedMasterKey = "e2e-master-key";
  secrets.push_back(servedMasterKey);
  const std::string otpSecret = "KRSXG5CTMVRXEZLUJBSWY3DP";
  secrets.push_back(otpSecret);

  int scripts = 0, lines = 0, leaks = 0;
  // Component scripts play on the test scenes first; the game's play-throughs on the game's scenes only.
  struct Suite {
    fs::path folder;
    std::vector<fs::path> scenes;
    bool served = false;
  };
  const std::vector<Suite> suites = {
      {tests / "e2e", {tests / "scenes", tests.parent_path() / "scenes"}},
      {tests / "e2e" / "game", {tests.parent_path() / "scenes"}},
      {tests / "e2e" / "served", {tests / "scenes", tests.parent_path() / "scenes"}, true},
      {tests / "e2e" / "game" / "served", {tests.parent_path() / "scenes"}, true}};
  std::vector<std::pair<fs::directory_entry, const Suite*>> entries;
  for (auto& suite : suites)
    for (auto& e : fs::directory_iterator(suite.folder)) entries.emplace_back(e, &suite);
  for (auto& [entry, suite] : entries) {
    if (entry.path().extension() != ".script") continue;
    const std::string name = entry.path().parent_path().filename().string() + "." + entry.path().stem().string();
    SCOPED_TRACE(name);
    const fs::path dir = work / name;
    fs::create_directories(dir / "data");
    const fs::path store = dir / "store.sqlite", log = dir / "debug.log", out = dir / "out.txt",
                   serveLog = dir / "serve.log";
    fs::path settings = work / "settings.conf";
    std::unique_ptr<ServeProcess> server;
    if (suite->served) {
      {
        std::ofstream conf(dir / "serve.conf");
        conf << "otp_secret = tarem = " << otpSecret << "\n"
             << "server_token = " << settingSecrets[2].second << "\n";
      }
      server = std::make_unique<ServeProcess>(dir / "server", (dir / "serve.conf").string(), serveLog.string());
      ASSERT_GT(server->port(), 0) << "horror serve did not start";
      settings = dir / "settings.conf";
      std::ofstream conf(settings);
      for (auto& [k, v] : settingSecrets)
        if (k != "master_key") conf << k << " = " << v << "\n";
      conf << "master_key = " << servedMasterKey << "\n"
           << "operator_base_url = " << server->address() << "\n";
      // The operator's screen shows the code with the server's token (but for the
      // scripts that play without it, as run_served.sh plays them).
      if (entry.path().stem().string().find("without_token") == std::string::npos)
        conf << "operator_token = " << settingSecrets[2].second << "\n";
    }
    std::vector<std::string> args = {
        HORROR_BINARY,     "play",    "--headless",   "--verbose", "--script",  entry.path().string(), "--settings",
        settings.string(), "--store", store.string(), "--log",     log.string()};
    for (auto& p : suite->scenes) {
      args.push_back("--scenes");
      args.push_back(p.string());
    }
    for (auto& a : args)
      for (auto& s : secrets) EXPECT_EQ(a.find(s), std::string::npos) << "a process argument carries a secret";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(out);
    ++scripts;

    // Codes are typed in any case; compare lower-cased.
    auto lower = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    for (auto& s : secrets) s = lower(s);
    server.reset();  // stops it, so that its log is complete
    const fs::path requestLog = dir / "server" / "requests.log";
    const std::string logs = lower(slurp(out) + slurp(log) + (fs::exists(serveLog) ? slurp(serveLog) : "") +
                                   (fs::exists(requestLog) ? slurp(requestLog) : ""));
    std::istringstream in(logs);
    for (std::string line; std::getline(in, line);) {
      ++lines;
      for (auto& s : secrets)
        if (line.find(s) != std::string::npos) {
          ++leaks;
          ADD_FAILURE() << "log line carries a secret: " << line;
        }
    }
    if (fs::exists(store)) {
      for (auto row : storeRowsOutsideCodeKeys(store))
        for (auto& s : secrets)
          if (lower(row).find(s) != std::string::npos) {
            ++leaks;
            ADD_FAILURE() << "store row carries a secret: " << row;
          }
    }
  }
  EXPECT_GT(scripts, 0);
  fs::remove_all(work);
  recordFigure("secrets", "play scripts run with secrets set; log lines, arguments and store rows scanned",
               std::to_string(scripts) + " scripts, " + std::to_string(lines) + " log lines, " + std::to_string(leaks) +
                   " leaks",
               "0 leaks");
}

// No one-time-code secret is built in: a server given none makes a random one for
// the players' venue, keeps it owner-only, never prints it, and keeps it across
// restarts. The display answers the code an authenticator computes from it.
TEST(Secrets, AServerGivenNoOneTimeCodeSecretMakesItsOwn) {
  const fs::path dir = fs::temp_directory_path() / ("horror-otp-made-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const char* env = std::getenv(OtpSecrets::kEnvironmentVariable);
  const std::string saved = env ? env : "";
  unsetenv(OtpSecrets::kEnvironmentVariable);
  const fs::path log = dir / "serve.log";
  std::string printed, secret;
  for (int start = 0; start < 2; ++start) {
    ServeProcess serve(dir, {}, log.string());
    ASSERT_GT(serve.port(), 0);
    struct stat st {};
    ASSERT_EQ(stat((dir / "otp-secrets").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto secrets = OtpSecrets::loadFile((dir / "otp-secrets").string());
    ASSERT_TRUE(secrets);
    ASSERT_EQ(secrets->venues(), std::vector<std::string>{"tarem"});
    const std::string text = slurp(dir / "otp-secrets");
    const std::string kept = text.substr(text.find("= ") + 2, text.find('\n') - text.find("= ") - 2);  // "tarem = KEY\n"
    if (start == 0) secret = kept;
    EXPECT_EQ(kept, secret) << "a restart made a new secret";

    httplib::Client client("127.0.0.1", serve.port());
    const auto before = std::time(nullptr);
    auto shown = client.Post("/tarem/horror_otp_player.php", httplib::MultipartFormDataItems{{"", "SECRET_CODE", "", ""}});
    const auto after = std::time(nullptr);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->status, 200) << shown->body;
    const auto totp = Totp::fromBase32(secret);
    ASSERT_TRUE(totp);
    EXPECT_TRUE(shown->body == totp->codeAt(before) || shown->body == totp->codeAt(after)) << "not the kept secret's code";
    printed += serve.stop(SIGTERM);
  }
  printed += slurp(log);
  EXPECT_NE(printed.find("otp-secrets"), std::string::npos) << "the server should say where its secret is kept";
  EXPECT_EQ(printed.find(secret), std::string::npos) << "the secret was printed";
  if (!saved.empty()) setenv(OtpSecrets::kEnvironmentVariable, saved.c_str(), 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace horror::test
