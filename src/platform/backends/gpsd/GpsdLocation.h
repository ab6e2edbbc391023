// A location source reading a GPS receiver through gpsd (libgps), for Linux
// machines. The service connects when it is started: it is initializing until the
// first 2D or 3D fix, running from then on, and failed when gpsd cannot be reached
// (or its connection drops). Fixes arrive on a worker thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/services/Sensors.h"

namespace horror {

class GpsdLocation : public LocationService {
 public:
  // host and port of gpsd (default "localhost", "2947").
  GpsdLocation(std::string host = "localhost", std::string port = "2947");
  ~GpsdLocation() override;
  GpsdLocation(const GpsdLocation&) = delete;
  GpsdLocation& operator=(const GpsdLocation&) = delete;

  // Whether this build has libgps.
  static bool available();

  bool isEnabledByUser() const override { return true; }
  LocationStatus status() const override { return status_.load(std::memory_order_acquire); }
  void start(float desiredAccuracy, float updateDistance) override;
  void stop() override;
  LocationFix lastData() const override;
  std::string error() const;

 private:
  void run();
  std::string host_, port_;
  std::atomic<LocationStatus> status_{LocationStatus::Stopped};
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;  // guards fix_ and error_
  LocationFix fix_;
  std::string error_;
  std::thread worker_;
};

}  // namespace horror
