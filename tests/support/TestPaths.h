// The places the tests read from: the source tree, the test tree, the `horror` program
// and the tag video maker. Their values are in one file generated at configure time
// (TestPaths.cpp in the build tree), and this header is put in front of every test
// source by the build, so that no test's compile carries an absolute path and a clone of
// the same sources at another place reuses the compiler cache's objects.
#pragma once

namespace horror::testpaths {
extern const char* const kSourceDir;
extern const char* const kTestDir;
extern const char* const kBinary;
extern const char* const kTagVideo;
}  // namespace horror::testpaths

#define HORROR_SOURCE_DIR (::horror::testpaths::kSourceDir)
#define HORROR_TEST_DIR (::horror::testpaths::kTestDir)
#define HORROR_BINARY (::horror::testpaths::kBinary)
#define HORROR_TAG_VIDEO (::horror::testpaths::kTagVideo)
