/*
 * Polls the operator endpoint for as long as the component's routine runs. Each round builds the
 * address from the ID on the label, then either sends one request and shows the body of its
 * answer, or clears the address and the label. Both paths end in the same wait, so a refused round
 * is tried again too.
 */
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
    if (!address) {
      url_.clear();
      if (otpCode) otpCode->text.clear();
      // Logs when a refusal begins or the refused ID changes, so a standing refusal does not add a
      // line every round.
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
      auto request = http->postForm(url_, {FormPart{"", "SECRET_CODE"}});
      // Suspends until the answer arrives, so one routine has at most one request open.
      const HttpResponse answer = co_await request;
      engine().log().write(url_);
      if (otpCode) otpCode->text = answer.body;
    }
    co_await Wait::seconds(kRefreshSeconds);
  }
}

HORROR_COMPONENT(OTPCode) {
  t.field("otpId", &OTPCode::otpId).field("otpCode", &OTPCode::otpCode).field("refused", &OTPCode::refused);
}

}  // namespace horror
