/*
 * Registers the location options and queues a step that gives each new engine the simulated AR
 * tracker and QR reader, then at most one location source. Parsing fills a shared Choice first;
 * the step reads it later, when the host builds an engine, so a rebuilt engine gets the same
 * choice.
 */
#include "NavigationOptions.h"

#include "CommandLine.h"

#include <memory>

#include "platform/simulated/SimulatedArTracker.h"
#include "platform/simulated/SimulatedQrReader.h"
#include "platform/backends/gpsd/GpsdLocation.h"
#include "platform/backends/track/TrackReplayLocation.h"

namespace horror {

namespace {
struct Choice {
  std::string track;
  double trackSpeed = 1.0;
  std::string gpsd;  // "HOST:PORT", "HOST", or empty
  bool useGpsd = false;
};
}  // namespace

void addNavigationOptions(CLI::App& play, HostOptions& host) {
  // Shared ownership, because the parser writes into these fields after this function has returned
  // and the queued step reads them later still.
  auto choice = std::make_shared<Choice>();
  auto* track = play.add_option("--track", choice->track, "Replay a walked track (GPX or NMEA file) as the location")
                    ->check(CLI::ExistingFile);
  play.add_option("--track-speed", choice->trackSpeed, "Track seconds per clock second (default 1)")
      ->check(aboveZero());
  auto* gpsd = play.add_option("--gpsd", choice->gpsd, "Read the location from gpsd (HOST[:PORT], default localhost)")
                   ->expected(0, 1);
  gpsd->excludes(track);
  host.configure.push_back([choice, gpsd](Engine& engine) {
    installSimulatedArTracker(engine);
    installSimulatedQrReader(engine);
    if (!choice->track.empty()) {
      auto replay =
          std::make_shared<TrackReplayLocation>(TrackReplayLocation::fromFile(choice->track, choice->trackSpeed));
      if (!replay->error().empty()) engine.log().write("track: " + replay->error());
      engine.setLocation(replay);
    } else if (gpsd->count() > 0) {
      // The option may stand without a value, so count() tells whether it was given, not the text.
      // "venue:3000" gives host venue and port 3000; a bare --gpsd gives localhost and 2947.
      std::string hostName = choice->gpsd.empty() ? "localhost" : choice->gpsd, port = "2947";
      if (auto colon = hostName.rfind(':'); colon != std::string::npos) {
        port = hostName.substr(colon + 1);
        hostName = hostName.substr(0, colon);
      }
      if (!GpsdLocation::available()) engine.log().write("gpsd: this build has no libgps");
      engine.setLocation(std::make_shared<GpsdLocation>(hostName, port));
    }
  });
}

}  // namespace horror
