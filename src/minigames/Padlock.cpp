/*
 * Collects digits into four slots and judges them when the last slot fills. A match sets
 * "isPadlock" and runs the "Padlock" block; a mismatch goes through ClearNumbers, which empties
 * the slots and runs "CloseUI".
 */
#include "minigames/Padlock.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace horror {

void Padlock::onCreate() {
  // Zero is refused as a digit because it marks an empty slot in `numbers`.
  bool ok = combination.size() == 4 &&
            std::all_of(combination.begin(), combination.end(), [](int d) { return d >= 1 && d <= 9; });
  if (!ok) {
    engine().log().write("Padlock: the combination must be four digits from 1 to 9; using 3 8 1 5");
    combination = {3, 8, 1, 5};
  }
  numbers.resize(4, 0);
}

void Padlock::AddNumbers(int digit) {
  for (auto& slot : numbers)
    if (slot == 0) {
      slot = digit;
      break;
    }
  // Slots fill from the left, so a nonzero fourth one means a full entry: 3, 8, 1 return here, and
  // 5 goes on to the comparison.
  if (numbers.size() < 4 || numbers[3] == 0) return;
  if (numbers == combination) {
    if (fc) {
      fc->setBooleanVariable("isPadlock", true);
      fc->executeBlock("Padlock");
    }
  } else {
    ClearNumbers();
  }
}

void Padlock::ClearNumbers() {
  numbers.assign(4, 0);
  if (fc) fc->executeBlock("CloseUI");
}

HORROR_COMPONENT(Padlock) {
  t.field("numbers", &Padlock::numbers)
      .field("fc", &Padlock::fc)
      .field("combination", &Padlock::combination)
      .op("AddNumbers", &Padlock::AddNumbers)
      .op("ClearNumbers", &Padlock::ClearNumbers);
}

}  // namespace horror
