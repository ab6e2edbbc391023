/*
 * Turns a code into a CodeEntry by one of two routes: an immediate answer for an impossible key,
 * or a single database read.
 */
#include "course/CodeIndex.h"

#include "course/RecordMap.h"

namespace horror {

void CodeIndex::lookUp(const DatabaseReference& root, const char* index, const std::string& code,
                       std::function<void(const CodeEntry&)> done) {
  if (!isValidDatabaseKey(code)) {
    CodeEntry none;
    // ok is set because callers take !ok as a failed read, not as an unknown code.
    none.ok = true;
    done(none);
    return;
  }
  root.child(index).child(code).read([done = std::move(done)](const DbRead& r) {
    CodeEntry e;
    if (!r.ok) {
      e.error = r.error.empty() ? "read failed" : r.error;
    } else {
      e.ok = true;
      e.found = r.snapshot.exists();
      if (e.found) e.packageKey = RecordMap::textOf(r.snapshot.value());
    }
    done(e);
  });
}

}  // namespace horror
