/*
 * Builds the numbered rules from a fixed table and puts them into the guide control once, at
 * start.
 */
#include "progress/GuideText.h"

#include "platform/core/Registry.h"
#include "platform/components/ui/Text.h"

namespace horror {

namespace {
// text() loops to a literal 8, so the table size and that bound must change together.
constexpr const char* kRules[8] = {
    "이번 컨셉은 다소 무서울 수 있으니 주의해서 플레이 해주시길 권장합니다.",
    "플레이 시간은 점수에 포함되지 않으므로, 서두르거나 뛰지 말고 안전에 유의하세요.",
    "위험한 장소에는 QR기자재가 설치되어 있지 않습니다.(새로운 길 개척 금지)",
    "스마트폰만 보고 걷거나 뛰지 마세요.",
    "미션수행중 기기파손을 주의해주세요.(호러물에 놀라 폰을 떨어뜨리지 않도록 조심)",
    "높은 점수를 얻기 위해서는 팀원들과 함께 미션을 해결해주세요.",
    "다른 플레이어(팀)을 방해하거나 피해가 가지 않도록 주의해서 즐겨주세요.",
    "미션(문제)가 어렵다고 느껴지면 언제든지 담당선생님에게 도움을 요청하세요.",
};
}  // namespace

std::string GuideText::text() {
  std::string out;
  for (int i = 0; i < 8; ++i) {
    // The separator precedes each rule but the first, so the text has no blank line at either end.
    if (i > 0) out += "\n\n";
    out += std::to_string(i + 1) + ".<indent=2%> " + kRules[i] + "</indent>";
  }
  return out;
}

void GuideText::onStart() {
  if (guide) guide->text = text();
}

HORROR_COMPONENT(GuideText) { t.field("guide", &GuideText::guide); }

}  // namespace horror
