// Secrets a program makes for itself when it was given none (a server's token, its
// one-time-code secret, the game's master key): made once from random bytes, kept
// in a file readable by the owner only, and read from there at every later start,
// so a restart keeps them and no secret is built into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace horror {

// The text of `file`, or `make`'s text kept there (created exclusively, mode 0600,
// flushed). `made` tells whether it was made now. nullopt with `error` when `make`
// has no random bytes (an empty text) or the file cannot be written.
std::optional<std::string> keptSecret(const std::string& file, const std::function<std::string()>& make, bool& made,
                                      std::string& error);

// `n` random bytes, empty when the system has none to give.
std::vector<std::uint8_t> randomBytes(std::size_t n);

}  // namespace horror
