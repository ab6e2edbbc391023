// The game's distance between two points: Vincenty's ellipsoidal inverse formula
// evaluated in a single pass (the longitude difference is not iterated). This is the
// game's own definition of the distance and its bands, so it is kept exactly as the
// guidance has always computed it, including its sign for far points.
#pragma once

namespace horror {

struct GpsCalc {
  // Latitudes and longitudes in decimal degrees; answers metres. Points more than a
  // quarter of a great circle apart come out negative.
  static double distance(double P1_latitude, double P1_longitude, double P2_latitude, double P2_longitude);
};

}  // namespace horror
