// The phone's sensors in the browser, with the units and axes of the native sensor
// interfaces (services/Sensors.h):
//
//   location       navigator.geolocation.watchPosition (high accuracy). start() makes the
//                  status Initializing; the first fix makes it Running; an error makes it
//                  Failed. A refused permission (asked of the Permissions API at start-up,
//                  or answered by watchPosition) also makes isEnabledByUser() false, the
//                  "user has not enabled" path of a phone whose location is switched off.
//   gyroscope      deviceorientation (alpha about z, beta about x', gamma about y''),
//                  as a unit quaternion, identity when the phone lies flat screen up;
//                  supported() once the browser has given one reading.
//   accelerometer  devicemotion's accelerationIncludingGravity, in g and negated, so that a
//                  phone lying flat reads about (0, 0, -1) as natively; (0, 0, -1) until the
//                  first reading.
//
// Some phones give motion and orientation only after a permission asked on a tap
// (DeviceOrientationEvent.requestPermission): while a component reads the gyroscope or
// the accelerometer and the browser has given neither a reading, the page shows its
// sensor button, which asks (again after a refusal, with a line on where to allow it).
// Components take a sensor up when its first reading comes (GyroCamera), so a late
// permission or a reload inside a mission needs nothing more.
//
// The browser calls in between frames, on the main thread, so a reading lands on a
// frame bound, as the native backends' readings do.
#pragma once

#include <memory>

#include "platform/core/Engine.h"
#include "platform/services/Sensors.h"

namespace horror {

// Makes the browser's sensors the engine's (once per engine; the readings live on).
void installBrowserSensors(Engine& engine);
// Shows or hides the page's sensor button (above); once a frame.
void updateSensorButton();

}  // namespace horror
