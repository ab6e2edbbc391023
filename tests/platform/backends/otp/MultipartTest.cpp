/*
 * Feeds form bodies to Multipart::parse and checks the parts or the error text that come back. The
 * first test builds its input with the same functions the HTTP client side uses, so sender and
 * reader are held to one format; the others write the bytes by hand to reach spellings and errors.
 * Tests that index parts first assert ok() and the part count, so a failed parse ends them with
 * its reason.
 */
#include "platform/backends/otp/Multipart.h"

#include <gtest/gtest.h>

#include "platform/backends/curl/MultipartBody.h"

namespace horror {
namespace {

TEST(Multipart, ReadsWhatTheHttpClientSends) {
  const std::vector<FormPart> parts = {{"", "SECRET_CODE"}, {"SECRET_CODE", "123456"}, {"note", ""},
                                       {"q\"uote", "line\r\nbreak --x"}};
  // The same boundary must go into both the content type and the body, or the parser finds no
  // delimiter.
  const std::string b = makeMultipartBoundary(parts);
  auto r = Multipart::parse(multipartContentType(b), buildMultipartBody(parts, b));
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.parts.size(), 4u);
  // A part built with an empty name comes back with no name at all, not with an empty one.
  EXPECT_FALSE(r.parts[0].name);
  EXPECT_EQ(r.parts[0].value, "SECRET_CODE");
  EXPECT_EQ(r.parts[0].contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(r.parts[1].name, "SECRET_CODE");
  EXPECT_EQ(r.parts[1].value, "123456");
  EXPECT_EQ(r.parts[2].value, "");
  // The quote is percent-encoded when sent and the parser leaves it so: q"uote is read as
  // q%22uote. Values pass through unchanged.
  EXPECT_EQ(r.parts[3].name, "q%22uote");
  EXPECT_EQ(r.parts[3].value, "line\r\nbreak --x");
}

TEST(Multipart, AcceptsQuotedBoundaryPreambleAndFileParts) {
  // The boundary holds a space, so the header must quote it. Text before the first delimiter is
  // skipped, and header names and form-data match in either case.
  const std::string body =
      "preamble\r\n--a b\r\ncontent-disposition: FORM-DATA; name=\"f\"; filename=\"x.txt\"\r\n\r\ndata\r\n--a b--";
  auto r = Multipart::parse("Multipart/Form-Data; charset=utf-8; boundary=\"a b\"", body);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.parts.size(), 1u);
  EXPECT_EQ(r.parts[0].filename, "x.txt");
  EXPECT_EQ(r.parts[0].value, "data");
}

TEST(Multipart, RefusesMalformedInputWithAReason) {
  const std::string ok = "multipart/form-data; boundary=B";
  const std::string part = "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n";
  // The row with 71 characters has an empty body yet expects the length reason, so the header is
  // judged before the body.
  struct Case {
    std::string contentType, body, reasonPart;
  } cases[] = {
      {"application/x-www-form-urlencoded", "a=b", "not multipart/form-data"},
      {"multipart/form-data", part + "--B--", "no boundary"},
      {"multipart/form-data; boundary=", part + "--B--", "empty"},
      {"multipart/form-data; boundary=" + std::string(71, 'x'), "", "longer than 70"},
      {ok, "", "does not contain"},
      {ok, part, "closing boundary"},
      {ok, "--B\r\nContent-Disposition: form-data; name=\"a\"\r\nv\r\n--B--", "not terminated"},
      {ok, "--B\r\nContent-Type: text/plain\r\n\r\nv\r\n--B--", "without Content-Disposition"},
      {ok, "--B\r\n\r\nv\r\n--B--", "without Content-Disposition"},
      {ok, "--B\r\nContent-Disposition: attachment\r\n\r\nv\r\n--B--", "not form-data"},
      {ok, "--B\r\nContent-Disposition: form-data; name=\"a\r\n\r\nv\r\n--B--", "not form-data"},
      {ok, "--B\r\nno colon here\r\n\r\nv\r\n--B--", "without ':'"},
      {ok, "--Bjunk\r\n", "not followed by CRLF"},
  };
  for (const auto& c : cases) {
    auto r = Multipart::parse(c.contentType, c.body);
    EXPECT_FALSE(r.ok()) << c.body;
    EXPECT_NE(r.error.find(c.reasonPart), std::string::npos) << c.body << " -> " << r.error;
  }
  // The third argument is an inclusive maximum: five parts fail against 4 and pass against 5.
  std::string many;
  for (int i = 0; i < 5; ++i) many += part;
  EXPECT_FALSE(Multipart::parse(ok, many + "--B--", 4).ok());
  EXPECT_TRUE(Multipart::parse(ok, many + "--B--", 5).ok());
}

}  // namespace
}  // namespace horror
