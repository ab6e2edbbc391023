/*
 * Builds 20-character keys: eight base-64 digits of a millisecond time, then twelve digits that
 * are either drawn at random or counted up from the previous key. The overload without arguments
 * only reads the clock and hands over to the other one, which holds the mutex while it compares
 * and updates the last time and digits.
 */
#include "platform/services/PushKeyGenerator.h"

#include <chrono>
#include <random>

#include <openssl/rand.h>

namespace horror {

namespace {
constexpr char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
// 64 digits plus the terminating zero, so each value 0..63 indexes a character.
static_assert(sizeof(kAlphabet) == 65);

void fillRandom(std::array<std::uint8_t, 12>& digits) {
  std::array<unsigned char, 12> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    // The system generator is the fallback; keys stay unique with high probability.
    std::random_device rd;
    for (auto& b : bytes) b = static_cast<unsigned char>(rd());
  }
  // 256 is a multiple of 64, so keeping the low six bits favours no digit; byte 200 becomes 8.
  for (std::size_t i = 0; i < digits.size(); ++i) digits[i] = bytes[i] & 63;
}
}  // namespace

PushKeyGenerator::PushKeyGenerator() = default;

const char* PushKeyGenerator::alphabet() { return kAlphabet; }

std::string PushKeyGenerator::next() {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return next(static_cast<std::uint64_t>(now.count()));
}

std::string PushKeyGenerator::next(std::uint64_t millis) {
  std::lock_guard lock(mutex_);
  if (haveLast_ && millis == lastMillis_) {
    // Same millisecond: increment the random part so the new key sorts after the last.
    std::size_t i = lastRandom_.size();
    // Carries from right to left: a tail of 5, 63 becomes 6, 0.
    while (i > 0) {
      --i;
      if (lastRandom_[i] < 63) {
        ++lastRandom_[i];
        break;
      }
      lastRandom_[i] = 0;
    }
  } else {
    fillRandom(lastRandom_);
  }
  lastMillis_ = millis;
  haveLast_ = true;

  std::string key(kLength, '-');
  std::uint64_t t = millis;
  // Filled from the right because the remainder yields the lowest digit first: 65 gives
  // "------00".
  for (int i = 7; i >= 0; --i) {
    key[static_cast<std::size_t>(i)] = kAlphabet[t % 64];
    t /= 64;
  }
  for (std::size_t i = 0; i < lastRandom_.size(); ++i) key[8 + i] = kAlphabet[lastRandom_[i]];
  return key;
}

}  // namespace horror
