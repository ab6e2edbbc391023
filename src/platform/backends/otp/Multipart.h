// A strict multipart/form-data reader (the request form of RFC 7578): the boundary
// comes from the Content-Type header, lines end with CRLF, every part carries a
// "Content-Disposition: form-data" header, with or without a name. Anything else
// is refused with a one-line reason rather than guessed at.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horror {

struct MultipartPart {
  std::optional<std::string> name;      // nullopt when the disposition carries no name
  std::optional<std::string> filename;  // nullopt for plain fields
  std::string contentType;              // the part's Content-Type, "" when absent
  std::string value;                    // the part's bytes as sent
};

struct MultipartResult {
  std::vector<MultipartPart> parts;
  std::string error;  // empty when the body was read
  bool ok() const { return error.empty(); }
};

class Multipart {
 public:
  static constexpr std::size_t kDefaultMaxParts = 64;

  // The boundary parameter of a "multipart/form-data" Content-Type value (quoted
  // or not); nullopt with `error` set when the type is another or has no usable boundary.
  static std::optional<std::string> boundaryOf(std::string_view contentType, std::string* error = nullptr);

  static MultipartResult parse(std::string_view contentType, std::string_view body,
                               std::size_t maxParts = kDefaultMaxParts);
  static MultipartResult parseWithBoundary(std::string_view boundary, std::string_view body,
                                           std::size_t maxParts = kDefaultMaxParts);
};

}  // namespace horror
