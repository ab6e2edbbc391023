// How the report programs hand their Markdown on: to stdout, or to `out` with one line
// saying where and whether the targets were met. Answers the exit status.
#pragma once

#include <fstream>
#include <iostream>
#include <string>

namespace horror {

inline int writeReport(const std::string& markdown, const std::string& out, const std::string& what, bool met) {
  if (out.empty()) {
    std::cout << markdown;
  } else {
    std::ofstream f(out);
    f << markdown;
    if (!f) {
      std::cerr << out << ": cannot be written\n";
      return 2;
    }
    std::cout << what << " written to " << out << " (targets " << (met ? "met" : "NOT met") << ")\n";
  }
  return met ? 0 : 1;
}

}  // namespace horror
