// horror serve [--data DIR] [--port N] [--bind ADDR] [--static DIR] [--settings FILE]
//
// Serves the course database in DIR/course-db.json over the REST protocol of the
// hosted database, and the sample pictures below the image base path. A new
// database is seeded with the sample course. Binds 127.0.0.1 unless --bind says
// otherwise. The settings `server_token` (a token checked on the `auth` parameter)
// and `server_guard_reads` ("true": reads need it too, else only writes) guard it.
// Runs until SIGINT or SIGTERM.
#include "ServeCommand.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "course/CourseSeed.h"
#include "platform/Settings.h"
#include "platform/server/CourseServer.h"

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
};

// Writes the seed as the first state of a new database file (temporary file, then rename).
bool seedNewFile(const std::string& file, const Settings& settings, std::string& error) {
  if (std::filesystem::exists(file)) return true;
  auto seed = CourseSeed::load(CourseSeed::defaultFile(), settings.get("image_base_url"), error);
  if (!seed) return false;
  std::string tmp = file + ".seed-tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << seed->dump(2) << "\n";
    if (!out) {
      error = tmp + ": cannot be written";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) error = file + ": " + ec.message();
  return !ec;
}

int serve(const ServeOptions& o) {
  Settings settings = Settings::load(o.settingsFile);
  std::string dir = o.data.empty() ? Settings::dataDirectory() + "/server" : o.data;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::cerr << dir << ": " << ec.message() << "\n";
    return 2;
  }
  const std::string file = dir + "/course-db.json";
  std::string error;
  if (!seedNewFile(file, settings, error)) std::cerr << "no sample course: " << error << "\n";

  CourseServer::Config config;
  config.dataFile = file;
  config.port = o.port;
  config.bindAddress = o.bind;
  config.token = settings.get("server_token");
  config.tokenMode = settings.get("server_guard_reads") == "true" ? CourseServer::TokenMode::ReadsAndWrites
                                                                 : CourseServer::TokenMode::Writes;
  config.staticFolder = o.staticDir.empty() ? std::string(HORROR_SOURCE_DIR) + "/data/www" : o.staticDir;
  config.log = [](std::string_view line) { std::cerr << line << "\n"; };
  CourseServer server(config);
  if (!server.start(error)) {
    std::cerr << "horror serve: " << error << "\n";
    return 2;
  }
  std::cout << "serving " << file << " on http://" << o.bind << ":" << server.port() << "/"
            << (config.token.empty() ? " (no token)" : " (token required for writes" +
                                                           std::string(config.tokenMode ==
                                                                               CourseServer::TokenMode::ReadsAndWrites
                                                                           ? " and reads)"
                                                                           : ")"))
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
  auto* cmd = app.add_subcommand("serve", "Serve a course database to the phones of a venue (REST, like the hosted one)");
  cmd->add_option("--data", o->data, "Folder of the database (course-db.json); default: the data directory's server/");
  cmd->add_option("--port", o->port, "Port (0 picks a free one)")->check(CLI::Range(0, 65535));
  cmd->add_option("--bind", o->bind, "Address to listen on (default 127.0.0.1; 0.0.0.0 for the venue network)");
  cmd->add_option("--static", o->staticDir, "Folder of files served by path (default: the game's data/www)");
  cmd->add_option("--settings", o->settingsFile, "Settings file (server_token, server_guard_reads, image_base_url)");
  cmd->callback([o] {
    if (int rc = serve(*o); rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace horror
