// The terminal front end: script commands typed at a prompt, the screen shown after each.
#pragma once

#include <iosfwd>

#include "Host.h"

namespace horror {

int runTui(Host& host, std::istream& in, std::ostream& out);

}  // namespace horror
