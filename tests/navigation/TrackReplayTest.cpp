/*
 * Checks that recorded walks load from GPX and NMEA into the same track, that unusable input
 * yields a message instead of a track, and that the replay turns sample times into positions. The
 * parsing tests look at Track directly, the replay tests pass clock values to sample(), and the
 * last one runs the whole program on both recordings.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "navigation/GpsCalc.h"
#include "platform/backends/track/Track.h"
#include "platform/backends/track/TrackReplayLocation.h"

namespace horror {
namespace {

const std::string kData = std::string(HORROR_TEST_DIR) + "/navigation/data/";

// A load error is recorded as a failure and an empty track returned, so the caller goes on. It
// must assert the number of points before it indexes any.
Track loaded(const std::string& file) {
  auto r = Track::load(kData + file);
  if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << *e;
  return std::holds_alternative<Track>(r) ? std::get<Track>(r) : Track{};
}

TEST(Track, GpxAndNmeaOfOneWalkAgree) {
  Track gpx = loaded("walk.gpx"), nmea = loaded("walk.nmea");
  ASSERT_EQ(gpx.points.size(), 11u);
  ASSERT_EQ(nmea.points.size(), gpx.points.size());  // RMC and GGA of one epoch count once
  for (std::size_t i = 0; i < gpx.points.size(); ++i) {
    // Times count from the start of the track, one point every ten seconds, so the eleven points
    // end at 100.
    EXPECT_DOUBLE_EQ(gpx.points[i].time, 10.0 * static_cast<double>(i));
    EXPECT_DOUBLE_EQ(nmea.points[i].time, gpx.points[i].time);
    // A millionth of a degree of latitude is about 11 cm.
    EXPECT_NEAR(nmea.points[i].latitude, gpx.points[i].latitude, 1e-6);
    EXPECT_NEAR(nmea.points[i].longitude, gpx.points[i].longitude, 1e-6);
  }
  const TrackPoint mid = gpx.at(15);  // half-way between the second and third point
  EXPECT_NEAR(mid.latitude, (gpx.points[1].latitude + gpx.points[2].latitude) / 2, 1e-9);
  // A time past the end gives the last point; nothing is extrapolated.
  EXPECT_EQ(gpx.at(1e9).latitude, gpx.points.back().latitude);
}

TEST(Track, BadInputIsRefusedWithAMessage) {
  const struct {
    const char* what;
    bool gpx;
    const char* text;
  } cases[] = {
      {"empty GPX", true, "<gpx></gpx>"},
      {"latitude out of range", true, R"(<gpx><trk><trkpt lat="91" lon="0"/></trk></gpx>)"},
      {"not a number", true, R"(<gpx><trkpt lat="x" lon="0"/></gpx>)"},
      {"bad checksum only", false, "$GPRMC,090000.00,A,3729.8920,N,12700.0000,E,0.5,0.0,010524,,,A*00\n"},
      {"no fix", false, "$GPGGA,090000.00,3729.8920,N,12700.0000,E,0,00,,,M,,M,,*5C\n"},
      {"noise", false, "hello\n$\n$GP*\n"},
  };
  for (auto& c : cases) {
    // Both parsers return either a track or a message, so holding a string means the input was
    // refused.
    auto r = c.gpx ? Track::parseGpx(c.text) : Track::parseNmea(c.text);
    EXPECT_TRUE(std::holds_alternative<std::string>(r)) << c.what;
  }
  // A file that cannot be read still gives a usable object: it carries the message and reports the
  // failure through its status once started.
  auto missing = TrackReplayLocation::fromFile(kData + "missing.gpx");
  EXPECT_NE(missing.error().find("cannot be read"), std::string::npos);
  missing.start(0.1f, 0.1f);
  EXPECT_EQ(missing.status(), LocationStatus::Failed);
}

TEST(TrackReplay, PlaysTheWalkAtTheChosenSpeed) {
  TrackReplayLocation replay = TrackReplayLocation::fromFile(kData + "walk.gpx", 10.0);
  EXPECT_EQ(replay.status(), LocationStatus::Stopped);
  // Sampling before start() must not begin the playback: the status after start() is still
  // Initializing.
  replay.sample(5.0);
  replay.start(0.1f, 0.1f);
  EXPECT_EQ(replay.status(), LocationStatus::Initializing);
  // The first sample after start() sets the origin, so clock time 5.0 is track time 0, the first
  // point.
  replay.sample(5.0);
  EXPECT_EQ(replay.status(), LocationStatus::Running);
  EXPECT_FLOAT_EQ(replay.lastData().latitude, static_cast<float>(37.5 - 0.0018));
  replay.sample(6.0);  // ten track seconds later: the second point
  EXPECT_FLOAT_EQ(replay.lastData().latitude, static_cast<float>(37.5 - 0.0016));
  // (100 - 5) * 10 is 950 track seconds, far past the end, so the replay rests on the last point.
  // That is exactly the target, hence a distance of exactly 0.
  replay.sample(100.0);
  EXPECT_EQ(GpsCalc::distance(37.5, 127.0, replay.lastData().latitude, replay.lastData().longitude), 0.0);
}

// The operator's rehearsal: `horror play --track FILE` drives the guidance to the AR band.
TEST(TrackReplay, RehearsalFromTheCommandLine) {
  for (const char* file : {"walk.gpx", "walk.nmea"}) {
    const std::string cmd = std::string(HORROR_BINARY) + " play --headless --track " + kData + file +
                            " --track-speed 10 --script " + kData + "track_walk.script --scenes " + HORROR_TEST_DIR +
                            "/scenes --scenes " + HORROR_SOURCE_DIR + "/scenes > /dev/null";
    // Zero means that the program ran and exited with success. Only standard output is discarded,
    // so its error output still shows up in the test log.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
}

}  // namespace
}  // namespace horror
