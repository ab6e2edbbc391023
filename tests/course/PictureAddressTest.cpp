/*
 * Checks how a picture reference in a course becomes an address to fetch, first against an
 * explicit base and then against the base chosen from the settings.
 */
#include <gtest/gtest.h>

#include "course/PictureAddress.h"
#include "platform/services/Settings.h"

namespace horror {
namespace {

TEST(PictureAddress, ResolvesAgainstTheAddressTheCourseCameFrom) {
  struct Case {
    const char* base;
    const char* reference;
    const char* want;
  };
  const Case cases[] = {
      // From the server's root, as a server given no image base writes them.
      {"https://192.168.1.10:9000/", "/velto/image/a.png", "https://192.168.1.10:9000/velto/image/a.png"},
      {"http://127.0.0.2:8400", "/velto/image/a.png", "http://127.0.0.2:8400/velto/image/a.png"},
      {"https://db.example/courses/x.json?auth=t", "/velto/a.png", "https://db.example/velto/a.png"},
      {"http://[::1]:8377/", "/velto/a.png", "http://[::1]:8377/velto/a.png"},
      // Relative paths, as a hand-written course may hold.
      {"http://host:1/db/", "pics/a.png", "http://host:1/db/pics/a.png"},
      {"http://host:1/db", "pics/a.png", "http://host:1/pics/a.png"},
      {"http://host:1", "pics/a.png", "http://host:1/pics/a.png"},
      {"http://host:1/db/?x=1", "pics/a.png", "http://host:1/db/pics/a.png"},
      {"https://host/", "//cdn.example/a.png", "https://cdn.example/a.png"},
      {"http://host/a/b?q#f", "?v=2", "http://host/a/b?v=2"},
      // Absolute addresses, and "null" (no picture), stay as they are.
      {"https://host/", "http://127.0.0.1:8377/velto/a.png", "http://127.0.0.1:8377/velto/a.png"},
      {"https://host/", "HTTPS://pics.example/a.png", "HTTPS://pics.example/a.png"},
      {"https://host/", "null", "null"},
      {"https://host/", "", ""},
      // No absolute base: nothing to resolve against.
      {"", "/velto/a.png", "/velto/a.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureAddress::resolve(c.base, c.reference), c.want) << c.base << " + " << c.reference;
}

TEST(PictureAddress, TheCoursesDatabaseElseTheOperatorServer) {
  // One Settings object gathers values step by step, so a later check shows which setting wins:
  // database_url is used although operator_base_url is still set.
  Settings s;
  EXPECT_EQ(PictureAddress::writeBase(s), "/");
  EXPECT_EQ(PictureAddress::resolve(s, "/velto/a.png"), "http://127.0.0.1:8377/velto/a.png");  // the embedded database
  // The path "/otp/" is absent from the result because the reference starts at the server's root.
  s.set("operator_base_url", "https://ops.example/otp/");
  EXPECT_EQ(PictureAddress::resolve(s, "/velto/a.png"), "https://ops.example/velto/a.png");
  s.set("database_url", "https://10.0.0.5:8443/");
  EXPECT_EQ(PictureAddress::resolve(s, "/velto/a.png"), "https://10.0.0.5:8443/velto/a.png");
  s.set("image_base_url", "https://pics.example/");
  // image_base_url changes what is written into a course; an absolute address then resolves to
  // itself, whatever database_url says.
  EXPECT_EQ(PictureAddress::writeBase(s), "https://pics.example/");
  EXPECT_EQ(PictureAddress::resolve(s, "https://pics.example/velto/a.png"), "https://pics.example/velto/a.png");
}

}  // namespace
}  // namespace horror
