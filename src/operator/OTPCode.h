// The operator's code display: while the screen exists, asks the operator web
// endpoint for the venue's current one-time code and shows it, every 3 seconds
// plus the time of one request. The venue folder comes from the operator ID shown
// on `otpId` (filled by OTPID), read afresh before each request; an ID that cannot
// be a folder of the address sends nothing and shows `refused` instead.
//
// The endpoint shows the code to the operator only: the request carries the
// setting `operator_token` (the operator web server's token) as its `auth`
// parameter, over https or to this machine (or over plain http with
// `auth_over_http` = "true"); it is never logged. An answer 401 or 403 (not the
// operator) empties the code and shows `notAuthorised` until an answer comes back.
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
  ObjectRef notAuthorised;     // shown while the server refuses the display

  // The address of the last request ("" before the first, or when the ID was refused).
  const std::string& url() const { return url_; }

  void onStart() override;

 private:
  Routine GetOTP();
  std::string url_;
  std::string refusedId_;  // the last refused ID, so a refusal is logged once
  bool refused_ = false;
  bool notAuthorised_ = false;
  bool withheldLogged_ = false;
  // The request's address: url_ with the credential, when there is one that may go.
  std::string requestAddress();
};

}  // namespace horror
