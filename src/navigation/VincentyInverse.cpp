/*
 * Solves the inverse geodesic problem by repeating the auxiliary-sphere step with an improving
 * longitude difference, and computes the length once that difference settles. It has no state and
 * signals failure through an empty optional.
 */
#include "navigation/VincentyInverse.h"

#include <cmath>
#include <numbers>

namespace horror {

std::optional<double> VincentyInverse::distance(double lat1, double lon1, double lat2, double lon2,
                                                int maxIterations) {
  constexpr double a = 6378137.0;
  constexpr double f = 1 / 298.257223563;
  constexpr double b = (1 - f) * a;
  constexpr double deg = std::numbers::pi / 180.0;
  if (lat1 == lat2 && lon1 == lon2) return 0.0;

  const double L = (lon2 - lon1) * deg;
  const double U1 = std::atan((1 - f) * std::tan(lat1 * deg));
  const double U2 = std::atan((1 - f) * std::tan(lat2 * deg));
  const double sinU1 = std::sin(U1), cosU1 = std::cos(U1), sinU2 = std::sin(U2), cosU2 = std::cos(U2);

  double lambda = L, sinSigma = 0, cosSigma = 0, sigma = 0, cosSqAlpha = 0, cos2SigmaM = 0;
  for (int i = 0; i < maxIterations; ++i) {
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    const double x = cosU2 * sinLambda, y = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
    sinSigma = std::sqrt(x * x + y * y);
    // Returns before the division by sinSigma below.
    if (sinSigma == 0) return 0.0;
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    // The two-argument form covers 0 to pi, so points more than a quarter circle apart keep a
    // positive distance.
    sigma = std::atan2(sinSigma, cosSigma);
    const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
    cosSqAlpha = 1 - sinAlpha * sinAlpha;
    // Along the equator sinAlpha is 1 or -1 and cosSqAlpha becomes 0; the term is then set to 0 to
    // avoid dividing by it.
    cos2SigmaM = cosSqAlpha == 0 ? 0 : cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha;
    const double C = f / 16 * cosSqAlpha * (4 + f * (4 - 3 * cosSqAlpha));
    const double previous = lambda;
    // The correction is added to the original L each time, not to the previous lambda, so
    // corrections do not pile up.
    lambda = L + (1 - C) * f * sinAlpha *
                     (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
    // The tolerance is in radians; 1e-12 of the equatorial radius is about 6 micrometres. The
    // length uses the angles from before this last, negligible update.
    if (std::fabs(lambda - previous) < 1e-12) {
      const double uSq = cosSqAlpha * (a * a - b * b) / (b * b);
      const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
      const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
      const double c2 = cos2SigmaM * cos2SigmaM;
      const double deltaSigma =
          B * sinSigma *
          (cos2SigmaM + B / 4 * (cosSigma * (-1 + 2 * c2) - B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * c2)));
      return b * A * (sigma - deltaSigma);
    }
  }
  // Also the answer for two different points when maxIterations is zero or less.
  return std::nullopt;
}

}  // namespace horror
