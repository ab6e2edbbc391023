#include "operator/SecretCodeMaker.h"

#include <algorithm>
#include <utility>

#include "platform/core/Registry.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"

namespace horror {

namespace {
// The replacements, applied one after the other. ASCII bytes never occur inside a
// multi-byte UTF-8 sequence, so byte-wise replacement leaves other text intact.
constexpr std::pair<char, char> kPairs[4] = {{'o', '0'}, {'i', '1'}, {'e', '3'}, {'a', '4'}};
}  // namespace

std::string SecretCodeMaker::displayForm(std::string text) {
  for (auto [from, to] : kPairs) std::replace(text.begin(), text.end(), from, to);
  return text;
}

void SecretCodeMaker::onUpdate() {
  if (secretCode) secretCode->text = displayForm(_if ? _if->text : std::string());
}

HORROR_COMPONENT(SecretCodeMaker) {
  t.field("_if", &SecretCodeMaker::_if).field("secretCode", &SecretCodeMaker::secretCode);
}

}  // namespace horror
