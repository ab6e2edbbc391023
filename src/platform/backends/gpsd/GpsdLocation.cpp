/*
 * Keeps one worker thread connected to gpsd and publishes the newest usable position. start()
 * launches run(), which loops over incoming reports until stop() raises stop_ and joins the
 * thread. The fix and the error text pass between threads under mutex_, while the status is an
 * atomic that can be read without it.
 */
#include "platform/backends/gpsd/GpsdLocation.h"

#include <cmath>

#if HORROR_HAVE_GPSD
#include <gps.h>
#endif

namespace horror {

GpsdLocation::GpsdLocation(std::string host, std::string port) : host_(std::move(host)), port_(std::move(port)) {}

GpsdLocation::~GpsdLocation() { stop(); }

bool GpsdLocation::available() { return HORROR_HAVE_GPSD != 0; }

void GpsdLocation::start(float, float) {
  // A worker that ended in failure is still joinable, so stop() has to come before another
  // start().
  if (worker_.joinable()) return;  // already started
  stop_ = false;
  status_ = LocationStatus::Initializing;
  worker_ = std::thread([this] { run(); });
}

void GpsdLocation::stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
  // Set after the join, so that the worker cannot overwrite it with Running or Failed.
  status_ = LocationStatus::Stopped;
}

LocationFix GpsdLocation::lastData() const {
  std::lock_guard lock(mutex_);
  return fix_;
}

std::string GpsdLocation::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void GpsdLocation::run() {
#if HORROR_HAVE_GPSD
  gps_data_t data{};
  if (gps_open(host_.c_str(), port_.c_str(), &data) != 0) {
    std::lock_guard lock(mutex_);
    error_ = "gpsd at " + host_ + ":" + port_ + " cannot be reached";
    status_ = LocationStatus::Failed;
    return;
  }
  gps_stream(&data, WATCH_ENABLE | WATCH_JSON, nullptr);
  while (!stop_) {
    // Half-second waits, so that stop() is answered promptly.
    if (!gps_waiting(&data, 500000)) continue;
    if (gps_read(&data, nullptr, 0) == -1) {
      std::lock_guard lock(mutex_);
      error_ = "the connection to gpsd was lost";
      status_ = LocationStatus::Failed;
      break;
    }
    // Reports without a usable position leave the previous fix and status as they were.
    if ((data.set & MODE_SET) && data.fix.mode >= MODE_2D && std::isfinite(data.fix.latitude) &&
        std::isfinite(data.fix.longitude)) {
      {
        std::lock_guard lock(mutex_);
        fix_.latitude = static_cast<float>(data.fix.latitude);
        fix_.longitude = static_cast<float>(data.fix.longitude);
        // A non-finite altitude or accuracy is stored as 0.
        fix_.altitude = std::isfinite(data.fix.altMSL) ? static_cast<float>(data.fix.altMSL) : 0.0f;
        fix_.horizontalAccuracy = std::isfinite(data.fix.eph) ? static_cast<float>(data.fix.eph) : 0.0f;
        fix_.timestamp = static_cast<double>(data.fix.time.tv_sec) + data.fix.time.tv_nsec * 1e-9;
      }
      // Follows the store of the fix, so whoever reads Running finds a position in lastData().
      status_.store(LocationStatus::Running, std::memory_order_release);
    }
  }
  gps_stream(&data, WATCH_DISABLE, nullptr);
  gps_close(&data);
#else
  std::lock_guard lock(mutex_);
  error_ = "this build has no gpsd support (libgps)";
  status_ = LocationStatus::Failed;
#endif
}

}  // namespace horror
