/*
 * Derives one-time codes from a key and a time, and converts keys to and from base32. A time
 * becomes a step number in stepAt(), codeForStep() turns that number into digits through
 * HMAC-SHA1, and matchStep() repeats this for each step within the tolerance. The constructor
 * checks the options first, and the later divisions and digit arithmetic rely on those limits.
 */
#include "platform/backends/otp/Totp.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <stdexcept>

namespace horror {

Totp::Totp(std::vector<std::uint8_t> key, TotpOptions options) : key_(std::move(key)), options_(options) {
  if (options_.digits < 1 || options_.digits > 9) throw std::invalid_argument("TOTP digits must be 1 to 9");
  if (options_.stepSeconds < 1) throw std::invalid_argument("TOTP step must be at least 1 s");
  options_.tolerance = std::max(0, options_.tolerance);
}

std::string Totp::encodeBase32(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    buffer = (buffer << 8) | b;
    bits += 8;
    // Emits 5 bits at a time from the top of the unread bits; older bits stay in the buffer but
    // the mask hides them. Byte 0x66 gives 01100 = 'M' and leaves 110.
    while (bits >= 5) {
      bits -= 5;
      out += kAlphabet[(buffer >> bits) & 31];
    }
  }
  // Leftover bits are filled with zeros on the right: 110 becomes 11000 = 'Y', so 0x66 encodes as
  // "MY".
  if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
  return out;
}

std::optional<std::vector<std::uint8_t>> Totp::decodeBase32(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::uint32_t buffer = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    if (padding) return std::nullopt;  // data after padding
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a';
    else if (c >= '2' && c <= '7')
      v = c - '2' + 26;
    else
      return std::nullopt;
    buffer = (buffer << 5) | static_cast<std::uint32_t>(v);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(buffer >> bits));
      // Keeps just the unread bits, at most 7. Those still left at the end of the text are
      // dropped: "MY" holds 10 bits and yields one byte.
      buffer &= (1u << bits) - 1;
    }
  }
  // Also reached by a lone character, whose 5 bits do not fill a byte.
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<Totp> Totp::fromBase32(std::string_view secret, TotpOptions options) {
  auto key = decodeBase32(secret);
  if (!key) return std::nullopt;
  return Totp(std::move(*key), options);
}

// With 30 s steps and epoch 0, 29 gives step 0, -1 and -30 give -1, and -31 gives -2.
std::int64_t Totp::stepAt(std::int64_t unixSeconds) const {
  const std::int64_t t = unixSeconds - options_.epoch;
  // Floor division, so that times before the epoch do not share step 0.
  return t >= 0 ? t / options_.stepSeconds : -((-t + options_.stepSeconds - 1) / options_.stepSeconds);
}

namespace {
// The SHA-1 digest looked up once: OpenSSL 3 otherwise resolves it through its
// provider store (behind a global lock) on every one-shot HMAC call.
const EVP_MD* sha1() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return md ? md : EVP_sha1();
}
}  // namespace

std::string Totp::codeForStep(std::int64_t step) const {
  std::uint8_t msg[8];
  auto counter = static_cast<std::uint64_t>(step);
  // The step is hashed as 8 bytes, most significant first, whatever the machine's byte order.
  for (int i = 7; i >= 0; --i, counter >>= 8) msg[i] = static_cast<std::uint8_t>(counter & 0xFF);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLen = 0;
  if (!HMAC(sha1(), key_.data(), static_cast<int>(key_.size()), msg, sizeof msg, mac, &macLen) || macLen < 20)
    throw std::runtime_error("HMAC-SHA1 failed");
  // The low 4 bits of the last byte choose where to read: at most 15, so the four bytes end by
  // index 18 of the 20 checked above.
  const int offset = mac[macLen - 1] & 0x0F;
  const std::uint32_t binary = (static_cast<std::uint32_t>(mac[offset] & 0x7F) << 24) |
                               (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
                               (static_cast<std::uint32_t>(mac[offset + 2]) << 8) | mac[offset + 3];
  // At most 10^9 for 9 digits, which still fits in 32 bits.
  std::uint32_t modulo = 1;
  for (int i = 0; i < options_.digits; ++i) modulo *= 10;
  std::string code = std::to_string(binary % modulo);
  return std::string(static_cast<std::size_t>(options_.digits) - code.size(), '0') + code;
}

std::optional<std::int64_t> Totp::matchStep(std::string_view code, std::int64_t unixSeconds) const {
  // The comparison below reads code.size() bytes from both strings, so the lengths must agree
  // first.
  if (code.size() != static_cast<std::size_t>(options_.digits)) return std::nullopt;
  const std::int64_t now = stepAt(unixSeconds);
  std::optional<std::int64_t> found;
  // Every candidate is computed and compared, so the time taken does not tell
  // which step (if any) matched.
  for (std::int64_t s = now - options_.tolerance; s <= now + options_.tolerance; ++s) {
    const std::string expected = codeForStep(s);
    if (CRYPTO_memcmp(expected.data(), code.data(), code.size()) == 0 && !found) found = s;
  }
  return found;
}

}  // namespace horror
