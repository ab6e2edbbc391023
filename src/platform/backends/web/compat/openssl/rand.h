// The web build's stand-in for OpenSSL's RAND_bytes: the browser's (or Node's)
// cryptographic generator, which emscripten's getentropy() reads.
#pragma once

#include <unistd.h>

#include <cstddef>

inline int RAND_bytes(unsigned char* buf, int num) {
  // getentropy() gives at most 256 bytes a call.
  for (int done = 0; done < num;) {
    const int n = num - done < 256 ? num - done : 256;
    if (getentropy(buf + done, static_cast<std::size_t>(n)) != 0) return 0;
    done += n;
  }
  return 1;
}
