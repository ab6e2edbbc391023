#include "operator/OTPCode.h"

#include "operator/OperatorAddress.h"
#include "platform/core/Engine.h"
#include "platform/services/Http.h"
#include "platform/core/Registry.h"
#include "platform/components/ui/Text.h"

namespace horror {

void OTPCode::onStart() { startRoutine(GetOTP()); }

Routine OTPCode::GetOTP() {
  while (true) {
    const std::string id = otpId ? otpId->text : std::string();
    const auto address = OperatorAddress::display(OperatorAddress::base(engine().settings()), id);
    HttpClient* http = engine().service<HttpClient>();
    if (GameObject* r = refused.get()) r->setActive(!address || !http);
    if (GameObject* g = notAuthorised.get(); g && (!address || !http)) g->setActive(false);
    if (!address) {
      url_.clear();
      if (otpCode) otpCode->text.clear();
      if (!refused_ || id != refusedId_)
        engine().log().write("OTPCode: the operator ID is not a venue folder name; no request sent");
      refused_ = true;
      refusedId_ = id;
    } else if (!http) {
      url_.clear();
      if (otpCode) otpCode->text.clear();
      if (!refused_) engine().log().write("OTPCode: no HTTP client; no request sent");
      refused_ = true;
    } else {
      refused_ = false;
      url_ = *address;
      // The part has no field name and holds the literal text "SECRET_CODE".
      auto request = http->postForm(requestAddress(), {FormPart{"", "SECRET_CODE"}});
      const HttpResponse answer = co_await request;
      engine().log().write(url_);  // without the credential
      const bool notOperator = answer.status == 401 || answer.status == 403;
      if (notOperator && !notAuthorised_)
        engine().log().write("OTPCode: not authorised (HTTP " + std::to_string(answer.status) +
                             "): the operator web server wants the setting operator_token");
      notAuthorised_ = notOperator;
      if (GameObject* g = notAuthorised.get()) g->setActive(notOperator);
      if (otpCode) otpCode->text = notOperator ? std::string() : answer.body;
    }
    co_await Wait::seconds(kRefreshSeconds);
  }
}

std::string OTPCode::requestAddress() {
  const std::string token = engine().settings().get("operator_token");
  if (token.empty()) return url_;
  if (!credentialMayTravelTo(url_, engine().settings().get("auth_over_http") == "true")) {
    if (!withheldLogged_)
      engine().log().write(
          "OTPCode: operator_token not sent: over plain http it goes only to this machine "
          "(set auth_over_http = true on a trusted venue network)");
    withheldLogged_ = true;
    return url_;
  }
  return OperatorAddress::withCredential(url_, token);
}

HORROR_COMPONENT(OTPCode) {
  t.field("otpId", &OTPCode::otpId)
      .field("otpCode", &OTPCode::otpCode)
      .field("refused", &OTPCode::refused)
      .field("notAuthorised", &OTPCode::notAuthorised);
}

}  // namespace horror
