// The operator's code display: while the screen exists, asks the operator web
// endpoint for the venue's current one-time code and shows it, every 3 seconds
// plus the time of one request. The venue folder comes from the operator ID shown
// on `otpId` (filled by OTPID), read afresh before each request; an ID that cannot
// be a folder of the address sends nothing and shows `refused` instead.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Text;

class OTPCode : public Component {
 public:
  static constexpr double kRefreshSeconds = 3;

  ComponentRef<Text> otpId;    // the operator ID
  ComponentRef<Text> otpCode;  // where the current code is shown
  ObjectRef refused;           // shown while no request can be sent (an unusable ID, no HTTP client)

  // The address of the last request ("" before the first, or when the ID was refused).
  const std::string& url() const { return url_; }

  void onStart() override;

 private:
  Routine GetOTP();
  std::string url_;
  std::string refusedId_;  // the last refused ID, so a refusal is logged once
  bool refused_ = false;
};

}  // namespace horror
