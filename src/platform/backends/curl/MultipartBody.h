// The bytes of a multipart/form-data request body, built here rather than by
// curl's MIME API so that a part without a name can be sent (its
// Content-Disposition is then plain "form-data") and so that the body is
// byte-for-byte predictable.
//
// Layout, every line ended by CRLF:
//   --<boundary>
//   Content-Disposition: form-data; name="<name>"      (or just "form-data")
//   Content-Type: text/plain; charset=utf-8
//   <empty line>
//   <value>
//   ... one such block per part ...
//   --<boundary>--
#pragma once

#include <string>
#include <vector>

#include "platform/services/Http.h"

namespace horror {

// A fresh boundary: "horror-form-" followed by 32 random hex digits, which no
// part value contains (checked, regenerated otherwise). Random rather than fixed
// so that a value cannot be crafted to end the body early.
std::string makeMultipartBoundary(const std::vector<FormPart>& parts);

// The body for `parts` with `boundary`. Field names are quoted as browsers do:
// '"' becomes %22, CR %0D and LF %0A. An empty name gives a part with no name.
std::string buildMultipartBody(const std::vector<FormPart>& parts, const std::string& boundary);

// "multipart/form-data; boundary=<boundary>"
std::string multipartContentType(const std::string& boundary);

}  // namespace horror
