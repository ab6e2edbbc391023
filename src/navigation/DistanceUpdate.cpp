/*
 * Each frame takes the target from TargetGPS and the position from GPS, has GpsCalc measure
 * between them, and turns the result into a number label and a band message. Both singletons must
 * exist, otherwise the texts keep their last content.
 */
#include "navigation/DistanceUpdate.h"

#include <cmath>

#include "navigation/GPS.h"
#include "navigation/GpsCalc.h"
#include "navigation/TargetGPS.h"
#include "platform/core/Registry.h"
#include "platform/components/ui/Text.h"

namespace horror {

// 12.9 gives "12", while a negative -12.1 gives "-13", because floor goes towards minus infinity.
std::optional<std::string> DistanceUpdate::metresLabel(double metres) {
  if (std::isnan(metres)) return std::nullopt;
  const float single = static_cast<float>(metres);
  const double whole = std::floor(static_cast<double>(single));
  // Beyond the range of a 64-bit integer only infinities are possible here; show the
  // nearest representable whole number rather than overflow.
  constexpr double kMax = 9.2e18;
  if (whole >= kMax) return std::to_string(static_cast<long long>(kMax));
  if (whole <= -kMax) return std::to_string(static_cast<long long>(-kMax));
  return std::to_string(static_cast<long long>(whole));
}

const char* DistanceUpdate::bandMessage(double d) {
  if (std::isnan(d)) return nullptr;
  // Far points come out of GpsCalc negative, so the band is chosen by magnitude. Limits belong to
  // the nearer band: exactly 80 is kApproaching, 30 is kAlmost and 10 is kArrived.
  const double m = std::fabs(d);
  if (m > 80) return kFar;
  if (m > 30) return kApproaching;
  if (m > 10) return kAlmost;
  return kArrived;
}

void DistanceUpdate::onUpdate() {
  if (!GPS::Instance || !TargetGPS::Instance) return;
  if (GPS::Instance->searching()) {
    if (coordinate) coordinate->text = kSearching;
    // Leaves distanceText untouched while searching.
    return;
  }
  const double d = GpsCalc::distance(TargetGPS::Instance->targetLat, TargetGPS::Instance->targetLon,
                                     GPS::Instance->latitude, GPS::Instance->longitude);
  if (auto label = metresLabel(d); label && coordinate) coordinate->text = *label;
  if (const char* message = bandMessage(d); message && distanceText) distanceText->text = message;
}

HORROR_COMPONENT(DistanceUpdate) {
  t.field("coordinate", &DistanceUpdate::coordinate).field("distanceText", &DistanceUpdate::distanceText);
}

}  // namespace horror
