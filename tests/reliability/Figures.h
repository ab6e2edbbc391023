// Figures for docs/reliability.md: when HORROR_RELIABILITY_FIGURES names a file, each
// call appends one tab-separated row (area, check, figure, bound) to it; the
// reliability command collects the rows into the table. Without it nothing is written.
#pragma once

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace horror::test {

inline void recordFigure(const std::string& area, const std::string& check, const std::string& figure,
                         const std::string& bound) {
  static std::mutex mutex;
  const char* file = std::getenv("HORROR_RELIABILITY_FIGURES");
  if (!file || !*file) return;
  std::lock_guard lock(mutex);
  std::ofstream(file, std::ios::app) << area << '\t' << check << '\t' << figure << '\t' << bound << '\n';
}

// A count from the environment (the reliability command raises the fast defaults).
inline int envCount(const char* name, int fallback) {
  const char* v = std::getenv(name);
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

}  // namespace horror::test
