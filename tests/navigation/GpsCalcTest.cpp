#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "navigation/DistanceUpdate.h"
#include "navigation/GpsCalc.h"
#include "navigation/VincentyInverse.h"

namespace horror {
namespace {

struct Case {
  const char* what;
  double lat1, lon1, lat2, lon2;
  const char* message;  // band message of the result
};

// The guidance passes the mission point first and the phone second.
TEST(GpsCalc, DistancesAndTheirBands) {
  const Case cases[] = {
      {"same point", 37.5, 127.0, 37.5, 127.0, DistanceUpdate::kArrived},
      {"0.001 deg north", 37.5, 127.0, 37.501, 127.0, DistanceUpdate::kFar},
      {"0.0005 deg north", 37.5, 127.0, 37.5005, 127.0, DistanceUpdate::kApproaching},
      {"0.0002 deg north", 37.5, 127.0, 37.5002, 127.0, DistanceUpdate::kAlmost},
      {"only longitude differs", 37.5, 127.0, 37.5, 127.00005, DistanceUpdate::kArrived},
      {"quarter circle and more", 37.5, 127.0, 0.0, 0.0, DistanceUpdate::kFar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double d = GpsCalc::distance(c.lat1, c.lon1, c.lat2, c.lon2);
    EXPECT_STREQ(DistanceUpdate::bandMessage(d), c.message);
  }
  EXPECT_EQ(GpsCalc::distance(37.5, 127.0, 37.5, 127.0), 0.0);
  EXPECT_EQ(*DistanceUpdate::metresLabel(GpsCalc::distance(37.5, 127.0, 37.5, 127.0)), "0");
  // Along a meridian the single pass is the converged geodesic: about 111 m here.
  const double north = GpsCalc::distance(37.5, 127.0, 37.501, 127.0);
  EXPECT_NEAR(north, *VincentyInverse::distance(37.5, 127.0, 37.501, 127.0), 1e-6);
  EXPECT_EQ(*DistanceUpdate::metresLabel(north), std::to_string(static_cast<long long>(std::floor(float(north)))));
  // Far points: the one-argument arctangent turns the result negative.
  const double far = GpsCalc::distance(37.5, 127.0, 0.0, 0.0);
  EXPECT_LT(far, 0.0);
  EXPECT_EQ(DistanceUpdate::metresLabel(far)->front(), '-');
}

// Band limits belong to the nearer band; the sign does not matter.
TEST(GpsCalc, BandLimits) {
  const struct {
    double d;
    const char* message;
  } cases[] = {
      {80.0001, DistanceUpdate::kFar},       {80.0, DistanceUpdate::kApproaching}, {30.0001, DistanceUpdate::kApproaching},
      {30.0, DistanceUpdate::kAlmost},       {10.0001, DistanceUpdate::kAlmost},   {10.0, DistanceUpdate::kArrived},
      {0.0, DistanceUpdate::kArrived},       {-80.5, DistanceUpdate::kFar},        {-50.0, DistanceUpdate::kApproaching},
      {79.99, DistanceUpdate::kApproaching},
  };
  for (auto& c : cases) EXPECT_STREQ(DistanceUpdate::bandMessage(c.d), c.message) << c.d;
  EXPECT_EQ(DistanceUpdate::bandMessage(std::numeric_limits<double>::quiet_NaN()), nullptr);
}

// The labels round the single-precision value down.
TEST(GpsCalc, MetreLabels) {
  const struct {
    double d;
    const char* label;
  } cases[] = {{79.99, "79"},        {80.0, "80"}, {0.4, "0"}, {-0.4, "-1"}, {-8123456.7, "-8123457"},
               {16777217.0, "16777216"},  // above 2^24 single precision drops the last unit
               {9.9999999, "10"}};        // rounds up to 10.0f before the floor
  for (auto& c : cases) EXPECT_EQ(DistanceUpdate::metresLabel(c.d).value_or("none"), c.label) << c.d;
  EXPECT_FALSE(DistanceUpdate::metresLabel(std::numeric_limits<double>::quiet_NaN()));
}

// Documented difference: the longitude difference is not iterated, so a separation
// along a parallel comes out slightly short of the converged geodesic. Near a band
// limit that can change the label.
TEST(GpsCalc, ComparedWithTheIteratedMethodAlongParallels) {
  const struct {
    double lat, dlon;
  } cases[] = {{37.5, 0.001}, {37.5, 0.01}, {0.0, 0.5}, {60.0, 1.0}, {-33.9, 2.0}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << " / " << c.dlon);
    const double single = GpsCalc::distance(c.lat, 10.0, c.lat, 10.0 + c.dlon);
    const double converged = *VincentyInverse::distance(c.lat, 10.0, c.lat, 10.0 + c.dlon);
    EXPECT_LT(single, converged);
    EXPECT_NEAR(single / converged, 1.0, 4e-3);
  }
  // Searching along 37.5 N for the point where the converged distance passes 80 m:
  // the single pass still reports the nearer band there.
  double lo = 0, hi = 0.002;
  for (int i = 0; i < 80; ++i) {
    const double mid = (lo + hi) / 2;
    (*VincentyInverse::distance(37.5, 127.0, 37.5, 127.0 + mid) > 80.0 ? hi : lo) = mid;
  }
  EXPECT_GT(*VincentyInverse::distance(37.5, 127.0, 37.5, 127.0 + hi), 80.0);
  EXPECT_STREQ(DistanceUpdate::bandMessage(GpsCalc::distance(37.5, 127.0, 37.5, 127.0 + hi)),
               DistanceUpdate::kApproaching);
}

}  // namespace
}  // namespace horror
