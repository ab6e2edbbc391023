#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/backends/gpsd/GpsdLocation.h"

namespace horror {
namespace {

bool onPath(const char* program) {
  const std::string cmd = std::string("command -v ") + program + " > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A port nothing listens on now, from the kernel: a fixed pick from the ephemeral
// range can be taken by any client socket on a busy machine.
int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// Polls (bounded: `tenths` tenths of a second) until the status is no longer initializing.
LocationStatus settle(GpsdLocation& loc, LocationStatus until, int tenths = 300) {
  for (int i = 0; i < tenths && loc.status() != until && loc.status() != LocationStatus::Failed; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return loc.status();
}

// gpsfake runs its own gpsd on a private port and feeds it the walk's NMEA log.
class Gpsfake : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GpsdLocation::available()) GTEST_SKIP() << "built without libgps";
    if (!onPath("gpsfake") || (!onPath("gpsd") && !std::filesystem::exists("/usr/sbin/gpsd")))
      GTEST_SKIP() << "gpsd / gpsfake not installed (scripts/setup.sh installs them)";
    port = std::to_string(freePort());
    ASSERT_NE(port, "0");
    const std::string log = std::string(HORROR_TEST_DIR) + "/navigation/data/walk.nmea";
    child = fork();
    if (child == 0) {
      setpgid(0, 0);
      setenv("PATH", (std::string(getenv("PATH") ? getenv("PATH") : "") + ":/usr/sbin").c_str(), 1);
      execlp("gpsfake", "gpsfake", "-q", "-c", "0.2", "-P", port.c_str(), log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(child, 0);
    setpgid(child, child);  // also from here: a TearDown before the child's own call still finds the group
  }
  void TearDown() override {
    if (child <= 0) return;
    kill(-child, SIGTERM);  // gpsfake and the gpsd it started
    // gpsfake does not always end on SIGTERM; the teardown must not hang on it.
    for (int i = 0; i < 50; ++i) {
      if (waitpid(child, nullptr, WNOHANG) == child) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  pid_t child = -1;
  std::string port;
};

TEST_F(Gpsfake, ReportsTheReplayedFixes) {
  // gpsd needs a moment to listen: reconnect until it answers. The log repeats a
  // fix every few seconds, so an attempt that has none after 5 s will not get one;
  // all attempts together stay within a minute.
  for (int attempt = 0; attempt < 10; ++attempt) {
    GpsdLocation loc("localhost", port);
    loc.start(0.1f, 0.1f);
    if (settle(loc, LocationStatus::Running, 50) != LocationStatus::Running) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      continue;
    }
    const LocationFix fix = loc.lastData();
    EXPECT_NEAR(fix.latitude, 37.499, 0.0011);
    EXPECT_NEAR(fix.longitude, 127.0, 1e-4);
    loc.stop();
    EXPECT_EQ(loc.status(), LocationStatus::Stopped);
    return;
  }
  FAIL() << "no fix from gpsfake on port " << port;
}

TEST(GpsdLocation, FailsWhenGpsdCannotBeReached) {
  GpsdLocation loc("localhost", "1");  // nothing listens on port 1
  loc.start(0.1f, 0.1f);
  EXPECT_EQ(settle(loc, LocationStatus::Failed), LocationStatus::Failed);
  EXPECT_FALSE(loc.error().empty());
}

}  // namespace
}  // namespace horror
