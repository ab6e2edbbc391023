// A look-up in a code index ("secret_code": players' codes, "admin_secret_code":
// operators' codes). Only the code's own entry, index/<code>, is read, never the
// index: the index node lists every course's code, so the course server and the
// hosted database's rules keep it for the operator's token. An entry that holds
// nothing (null) is "not found". A code that cannot be a key (empty, longer than
// 768 bytes, or holding . $ # [ ] / or a control character) cannot be in the
// index either: it is "not found" without a request, so it never reaches a path.
#pragma once

#include <functional>
#include <string>

#include "platform/services/Database.h"

namespace horror {

struct CodeEntry {
  bool ok = false;          // the read was answered
  std::string error;        // when !ok
  bool found = false;       // the index holds the code
  std::string packageKey;   // the entry's text form, when found
};

class CodeIndex {
 public:
  static constexpr const char* kPlayers = "secret_code";
  static constexpr const char* kOperators = "admin_secret_code";

  // Reads root/<index>/<code> once; `done` gets the outcome on the database's worker
  // thread (or at once, inside the call, for a code that cannot be a key).
  static void lookUp(const DatabaseReference& root, const char* index, const std::string& code,
                     std::function<void(const CodeEntry&)> done);
};

}  // namespace horror
