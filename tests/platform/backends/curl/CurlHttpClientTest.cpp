/*
 * Runs CurlHttpClient against an httplib server living in the test process on a loopback port.
 * Each fixture test gets its own server and client. A request returns an Async, which the tests
 * poll with waitReady before they read its result, except where being ready at once is the point.
 * The handlers run on the server's threads and record hits and the last /echo post; the test
 * thread reads these back through an atomic counter and a copy taken under a mutex.
 */
#include "platform/backends/curl/CurlHttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "TestImages.h"
#include "platform/backends/curl/MultipartBody.h"
#include "platform/backends/otp/RawBody.h"

namespace horror {
namespace {

// Waits for a worker to complete the request; the limit only keeps a broken
// client from hanging the suite.
template <class T>
bool waitReady(const Async<T>& a) {
  // 3000 sleeps of 10 ms make a limit of about 30 s. The closing ready() tells completion from the
  // limit running out.
  for (int i = 0; i < 3000 && !a.ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return a.ready();
}

// The handlers capture `this` and run on other threads, so the object has to stay in place and
// outlive them; the destructor ends the listening thread before the members go.
class LocalServer {
 public:
  LocalServer() {
    // The post test compares the body byte for byte, while httplib by itself takes multipart
    // bodies apart into form fields. /echo is therefore marked for raw keeping before the server
    // listens.
    keepRawBody(server_, [](const httplib::Request& r) { return r.path == "/echo"; });
    server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      body_ = req.body;
      contentType_ = rawContentType(req);
      ++hits_;
      res.set_content("received", "text/plain");
    });
    server_.Get("/text", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content("hello, 세계", "text/plain; charset=utf-8");
    });
    server_.Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      // Ten times the 100 ms limit in the timeout test, and long enough to keep requests
      // outstanding in the shutdown test.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      res.set_content("late", "text/plain");
    });
    server_.Get("/pic.png", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content(test::encodePng(3, 2, test::gradientPixels(3, 2)), "image/png");
    });
    server_.Get("/pic.jpg", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content(test::encodeJpeg(8, 8, test::gradientPixels(8, 8)), "image/jpeg");
    });
    server_.Get("/page.png", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      // No PNG or JPEG starts with these bytes, so the image test can demand a decode error
      // although status and header look right.
      res.set_content(std::string(100000, 'x'), "image/png");  // lies about its type
    });
    // Binding here, before the thread starts, means port_ is set before url() can be called and is
    // not written again.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the accept loop runs.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LocalServer() {
    // stop() makes listen_after_bind() return, which lets join() finish. Destroying a thread that
    // is still joinable would terminate the process.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int hits() const { return hits_; }
  // Returns copies made under the lock. The handler writes both strings under the same lock, so
  // they belong to one post.
  std::pair<std::string, std::string> lastPost() {
    std::lock_guard lock(mutex_);
    return {body_, contentType_};
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string body_, contentType_;
  // Atomic because handlers increment it on server threads while hits() reads it without taking
  // the mutex.
  std::atomic<int> hits_{0};
};

class CurlHttpClientTest : public ::testing::Test {
 protected:
  // Declared before the client, so it is destroyed after it and the client never outlives its
  // peer.
  LocalServer server;
  CurlHttpClient client;
};

TEST_F(CurlHttpClientTest, PostsNamedAndUnnamedTextPartsByteExactly) {
  // The parts cover an empty name, which must give no name attribute, a value ending in its own
  // line break, a quote inside a name, and an empty value.
  auto r = client.postForm(server.url("/echo"), {{"", "SECRET_CODE"}, {"SECRET_CODE", "12 34\r\n"}, {"a\"b", ""}});
  ASSERT_TRUE(waitReady(r));
  EXPECT_TRUE(r.result().ok) << r.result().error;
  EXPECT_EQ(r.result().body, "received");

  auto [body, type] = server.lastPost();
  const std::string prefix = "multipart/form-data; boundary=";
  // rfind with position 0 can match only at the start, so this is a prefix test. The boundary is
  // then cut from the header, as the test cannot know it beforehand.
  ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
  const std::string b = type.substr(prefix.size());
  EXPECT_EQ(b.rfind("horror-form-", 0), 0u);
  // The line break before a boundary belongs to the boundary, not to the value. So "12 34\r\n" is
  // followed by a second \r\n, and the empty value leaves just the blank line after its headers
  // plus that one break. The quote in the last name arrives as %22.
  EXPECT_EQ(body,
            "--" + b +
                "\r\n"
                "Content-Disposition: form-data\r\n"
                "Content-Type: text/plain; charset=utf-8\r\n"
                "\r\n"
                "SECRET_CODE\r\n"
                "--" +
                b +
                "\r\n"
                "Content-Disposition: form-data; name=\"SECRET_CODE\"\r\n"
                "Content-Type: text/plain; charset=utf-8\r\n"
                "\r\n"
                "12 34\r\n\r\n"
                "--" +
                b +
                "\r\n"
                "Content-Disposition: form-data; name=\"a%22b\"\r\n"
                "Content-Type: text/plain; charset=utf-8\r\n"
                "\r\n"
                "\r\n"
                "--" +
                b + "--\r\n");
}

TEST_F(CurlHttpClientTest, GetGivesBodyAndStatus) {
  // Both requests are started before either is awaited, so their results must not get mixed up.
  auto ok = client.get(server.url("/text"));
  auto missing = client.get(server.url("/missing"));
  ASSERT_TRUE(waitReady(ok));
  ASSERT_TRUE(waitReady(missing));
  EXPECT_TRUE(ok.result().ok);
  EXPECT_EQ(ok.result().status, 200);
  EXPECT_EQ(ok.result().body, "hello, 세계");
  // An HTTP error still completes, with its status and body.
  EXPECT_FALSE(missing.result().ok);
  EXPECT_EQ(missing.result().status, 404);
  EXPECT_EQ(missing.result().body, "nope");
}

TEST_F(CurlHttpClientTest, RefusedConnectionIsATransportError) {
  std::string url;
  {
    LocalServer gone;  // a port that was just ours and is now closed
    url = gone.url("/text");
  }
  auto r = client.get(url);
  ASSERT_TRUE(waitReady(r));
  EXPECT_FALSE(r.result().ok);
  // Status 0 means no HTTP answer was received, which sets this apart from the 404 above, where ok
  // is false as well.
  EXPECT_EQ(r.result().status, 0);
  EXPECT_FALSE(r.result().error.empty());
}

TEST_F(CurlHttpClientTest, TotalTimeoutEndsASlowAnswer) {
  CurlHttpOptions opts;
  opts.totalTimeoutMs = 100;
  CurlHttpClient impatient(opts);
  auto r = impatient.get(server.url("/slow"));
  ASSERT_TRUE(waitReady(r));
  EXPECT_FALSE(r.result().ok);
  EXPECT_EQ(r.result().status, 0);
  // The first letter is left out so that both "Timeout" and "timeout" match.
  EXPECT_NE(r.result().error.find("imeout"), std::string::npos) << r.result().error;
}

TEST_F(CurlHttpClientTest, DownloadsPngAndJpegAsTextures) {
  auto png = client.getImage(server.url("/pic.png"));
  auto jpg = client.getImage(server.url("/pic.jpg"));
  ASSERT_TRUE(waitReady(png));
  ASSERT_TRUE(waitReady(jpg));
  ASSERT_TRUE(png.result().ok) << png.result().error;
  // PNG is lossless, so the pixels must match exactly; for the lossy JPEG below only the size is
  // compared.
  EXPECT_EQ(png.result().texture->rgba, test::gradientPixels(3, 2));
  EXPECT_EQ(png.result().texture->source, server.url("/pic.png"));
  ASSERT_TRUE(jpg.result().ok) << jpg.result().error;
  EXPECT_EQ(jpg.result().texture->width, 8);
  EXPECT_EQ(jpg.result().texture->height, 8);
}

TEST_F(CurlHttpClientTest, FailedImageDownloads) {
  // The two cases fail at different stages: the first on its HTTP status, the second only when a
  // body delivered with status 200 is decoded.
  struct Case {
    std::string url;
    long status;
    std::string errorPart;
  } cases[] = {
      {server.url("/missing"), 404, "404"},
      {server.url("/page.png"), 200, "not a PNG or JPEG"},
  };
  for (const auto& c : cases) {
    auto r = client.getImage(c.url);
    ASSERT_TRUE(waitReady(r)) << c.url;
    EXPECT_FALSE(r.result().ok) << c.url;
    EXPECT_EQ(r.result().status, c.status) << c.url;
    EXPECT_FALSE(r.result().texture) << c.url;
    EXPECT_NE(r.result().error.find(c.errorPart), std::string::npos) << r.result().error;
  }
}

TEST_F(CurlHttpClientTest, UnusableAddressesFailAtOnceWithoutARequest) {
  const int before = server.hits();
  // Covers the word null in several spellings, an empty string, a foreign scheme, a missing
  // scheme, a missing host and a space in the host.
  for (std::string url : {"null", "", " null ", "NULL", "ftp://127.0.0.1/x", "127.0.0.1/pic.png", "http://", "http://a b/"}) {
    auto img = client.getImage(url);
    auto get = client.get(url);
    auto post = client.postForm(url, {{"", "SECRET_CODE"}});
    EXPECT_TRUE(img.ready() && get.ready() && post.ready()) << url;  // completed before returning
    EXPECT_FALSE(img.result().ok || get.result().ok || post.result().ok) << url;
    EXPECT_FALSE(img.result().error.empty()) << url;
  }
  EXPECT_EQ(server.hits(), before);
}

TEST_F(CurlHttpClientTest, ShutdownCompletesEveryRequestStillWaiting) {
  std::vector<Async<HttpResponse>> pending;
  {
    CurlHttpOptions opts;
    // With one worker and answers that take a second, the four requests cannot all be in progress,
    // so the client is destroyed with some still queued.
    opts.workers = 1;
    CurlHttpClient one(opts);
    for (int i = 0; i < 4; ++i) pending.push_back(one.get(server.url("/slow")));
  }
  // The handles outlive the client. There is no wait here because the destructor must already have
  // completed each one, and as a failure, including a request it had begun.
  for (auto& a : pending) {
    ASSERT_TRUE(a.ready());
    EXPECT_FALSE(a.result().ok);
  }
}

}  // namespace
}  // namespace horror
