// A course tree file as `horror course` and `horror serve` import it: parsed,
// normalised into the database's rules and linted. Must report, never crash.
#include <cstdint>
#include <string>

#include "course/CourseLint.h"
#include "course/CourseSeed.h"
#include "platform/backends/localdb/DatabaseTree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  horror::json value = horror::json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  horror::CourseSeed::substitute(value, "http://pics.test/");
  horror::DatabaseTree tree;
  if (tree.replace(value)) return 0;  // refused by the database's rules
  (void)horror::CourseLint::tree(tree.root());
  return 0;
}
