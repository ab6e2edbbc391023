// Track files (GPX or NMEA) as `horror play --track` reads them.
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>

#include "platform/backends/track/Track.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (auto r : {horror::Track::parseGpx(text), horror::Track::parseNmea(text)}) {
    if (auto* t = std::get_if<horror::Track>(&r)) {
      auto p = t->at(t->duration() / 2);
      if (!std::isfinite(p.latitude) || !std::isfinite(p.longitude)) __builtin_trap();
    }
  }
  return 0;
}
