#include <gtest/gtest.h>

#include "platform/backends/server/AcceptEncoding.h"

namespace horror {
namespace {

TEST(AcceptEncoding, PicksTheBestCodingTheClientTakes) {
  const std::vector<std::string> both{"br", "gzip"}, gzipOnly{"gzip"};
  const struct {
    const char* header;
    const std::vector<std::string>* offered;
    const char* chosen;
  } cases[] = {
      {"gzip, deflate, br, zstd", &both, "br"},  // Chromium's
      {"gzip, deflate", &both, "gzip"},
      {"br;q=0.5, gzip;q=0.8", &both, "gzip"},  // the client's weights, not the server's order
      {"br;q=0, gzip", &both, "gzip"},          // refused by q=0
      {"BR", &both, "br"},                      // names are case-blind
      {" br ; q=1.0 ,gzip", &both, "br"},
      {"*", &both, "br"},
      {"*;q=0, gzip", &both, "gzip"},
      {"gzip;q=0, *", &both, "br"},
      {"identity", &both, ""},
      {"", &both, ""},                          // no header: the file as it is
      {"br;q=x", &both, ""},                    // an unreadable weight accepts nothing
      {"br", &gzipOnly, ""},                    // not held in that coding
      {"deflate, gzip;q=0.1", &gzipOnly, "gzip"},
      {"brotli, gzipx", &both, ""},             // whole names only
  };
  for (const auto& c : cases) EXPECT_EQ(chooseEncoding(c.header, *c.offered), c.chosen) << '"' << c.header << '"';
}

}  // namespace
}  // namespace horror
