// Which of a file's precompressed forms a client takes, by its Accept-Encoding header
// (RFC 9110 12.5.3): Brotli before gzip when both are acceptable, a coding with q=0
// refused, "*" standing for any coding not named. Empty: the file as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace horror {

// `offered`: the codings the server holds the file in, best first ("br", "gzip").
std::string chooseEncoding(std::string_view acceptEncoding, const std::vector<std::string>& offered);

}  // namespace horror
