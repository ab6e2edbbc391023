// The web build's stand-in for the one OpenSSL call the game makes from <openssl/crypto.h>
// (OpenSSL is not built for WebAssembly here): a comparison whose time does not depend
// on where the bytes differ, so that a typed key cannot be found byte by byte.
#pragma once

#include <cstddef>

inline int CRYPTO_memcmp(const void* a, const void* b, std::size_t len) {
  const auto* x = static_cast<const volatile unsigned char*>(a);
  const auto* y = static_cast<const volatile unsigned char*>(b);
  unsigned char diff = 0;
  for (std::size_t i = 0; i < len; ++i) diff |= static_cast<unsigned char>(x[i] ^ y[i]);
  return diff;
}
