// The converged geodesic distance on the WGS-84 ellipsoid (Vincenty's inverse method,
// iterated until the longitude on the auxiliary sphere settles). The guidance does not
// use it: it is the reference the single-pass distance is compared with.
#pragma once

#include <optional>

namespace horror {

struct VincentyInverse {
  // Degrees in, metres out; nothing when the iteration does not converge (nearly
  // antipodal points).
  static std::optional<double> distance(double lat1, double lon1, double lat2, double lon2, int maxIterations = 200);
};

}  // namespace horror
