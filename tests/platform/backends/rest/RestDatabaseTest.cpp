/*
 * Runs RestDatabase over real loopback HTTP, first against CourseServer and then against small
 * servers that give bad answers. Calls are asynchronous: read and write take a callback, and
 * drain() waits for it, which the two helpers wrap into plain function calls. Across the failure
 * tests, every operation must complete with an error, and where a token was used against a server
 * the error must not contain it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <httplib.h>

#include "platform/backends/rest/RestDatabase.h"
#include "platform/backends/server/CourseServer.h"

namespace horror {
namespace {

const std::string kToken = "tok-9f8e7d";

// The callback writes to locals by reference, so it must have run before this returns; drain()
// sees to that, and the count proves it ran exactly once.
DbRead readNow(RestDatabase& db, const std::vector<std::string>& path) {
  DbRead out;
  int calls = 0;
  db.read(path, [&](const DbRead& r) {
    out = r;
    ++calls;
  });
  db.drain();
  EXPECT_EQ(calls, 1);
  return out;
}

DbWrite writeNow(RestDatabase& db, const std::vector<std::string>& path, json v) {
  DbWrite out;
  int calls = 0;
  db.write(path, std::move(v), [&](const DbWrite& w) {
    out = w;
    ++calls;
  });
  db.drain();
  EXPECT_EQ(calls, 1);
  return out;
}

std::string address(int port) { return "http://127.0.0.1:" + std::to_string(port); }

// A bare HTTP server that answers every request with a fixed handler.
class FakeServer {
 public:
  // The port is fixed before the thread starts, so port() is valid as soon as the constructor
  // returns.
  explicit FakeServer(httplib::Server::Handler h) {
    server_.Get(".*", h);
    server_.Put(".*", h);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() ends the blocking listen call and join() then waits for the thread; destroying a
  // std::thread that is still joinable would terminate the program.
  ~FakeServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

class RestAgainstCourseServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.start(error)) << error;
  }
  // Port 0 lets the system choose a free port, which the tests read back through port().
  CourseServer server_{{.port = 0, .token = kToken, .log = [](std::string_view) {}}};
};

TEST_F(RestAgainstCourseServer, ReadsWritesAndPushKeys) {
  // The extra slash shows that an address may end in one.
  RestDatabase db({.address = address(server_.port()) + "/", .authToken = kToken});
  EXPECT_TRUE(writeNow(db, {"pacakge", "k", "set", "Mission 1"}, json{{"title1", "넌센스 미션"}, {"point1", "100"}}).ok);
  EXPECT_TRUE(writeNow(db, {"secret_code", "ab cd?&="}, "k").ok);  // keys that need encoding
  auto r = readNow(db, {"pacakge", "k", "set", "Mission 1"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.snapshot.key(), "Mission 1");
  EXPECT_EQ(r.snapshot.child("title1").value(), "넌센스 미션");
  EXPECT_EQ(readNow(db, {"secret_code"}).snapshot.value(), (json{{"ab cd?&=", "k"}}));
  auto missing = readNow(db, {"nothing"});
  EXPECT_TRUE(missing.ok);
  EXPECT_FALSE(missing.snapshot.exists());

  std::vector<std::string> keys;
  // Keys made in quick succession must still increase strictly, so that sorting them as text gives
  // the order in which they were issued.
  for (int i = 0; i < 50; ++i) keys.push_back(db.pushKey());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].size(), 20u);
    if (i > 0) {
      EXPECT_LT(keys[i - 1], keys[i]);
    }
    db.write({"log", keys[i]}, static_cast<int>(i), {});  // issued one after another, not awaited
  }
  // Issued after 50 writes nobody waited for, this read must see all of them in key order.
  auto list = readNow(db, {"log"});
  ASSERT_TRUE(list.ok) << list.error;
  std::vector<std::string> order;
  for (const auto& c : list.snapshot.children()) order.push_back(c.key());
  EXPECT_EQ(order, keys);

  // Writing null removes the node, as the next read confirms.
  EXPECT_TRUE(writeNow(db, {"log"}, nullptr).ok);
  EXPECT_FALSE(readNow(db, {"log"}).snapshot.exists());
}

TEST_F(RestAgainstCourseServer, FailuresCompleteAsFailedWithoutTheToken) {
  std::vector<std::string> errors;
  {
    // The wrong token contains the right one as its beginning, so the search for kToken at the end
    // would find either.
    RestDatabase wrong({.address = address(server_.port()), .authToken = kToken + "x"});
    auto denied = writeNow(wrong, {"owner", "isSkip"}, "true");
    EXPECT_FALSE(denied.ok);
    EXPECT_NE(denied.error.find("401"), std::string::npos) << denied.error;
    errors.push_back(denied.error);

    RestDatabase db({.address = address(server_.port()), .authToken = kToken});
    auto bad = writeNow(db, {"secret_code", "a.b"}, "k");
    EXPECT_FALSE(bad.ok);
    errors.push_back(bad.error);
    auto badRead = readNow(db, {"a/b"});
    EXPECT_FALSE(badRead.ok);
    errors.push_back(badRead.error);
    EXPECT_FALSE(readNow(db, {"secret_code"}).snapshot.exists());  // nothing was sent
  }  // the clients close their connections, so the server stops at once

  // Read before stop(), so the next client aims at a port where nothing listens any more.
  int closed = server_.port();
  server_.stop();
  RestDatabase db({.address = address(closed), .authToken = kToken});
  auto refused = readNow(db, {"owner"});
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("no answer"), std::string::npos) << refused.error;
  errors.push_back(refused.error);
  auto refusedWrite = writeNow(db, {"owner"}, "x");
  EXPECT_FALSE(refusedWrite.ok);
  errors.push_back(refusedWrite.error);

  for (const auto& e : errors) {
    EXPECT_FALSE(e.empty());
    EXPECT_EQ(e.find(kToken), std::string::npos) << e;
  }
}

TEST(RestDatabase, BadAnswersFail) {
  // Echoes the request target, token included, in its error body: the client must not pass it on.
  FakeServer echo500([](const httplib::Request& req, httplib::Response& res) {
    res.status = 500;
    res.set_content(json{{"error", "failed for " + req.target}}.dump(), "application/json");
  });
  FakeServer malformed([](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"owner\": ", "application/json");
  });
  FakeServer slow([](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    res.set_content("null", "application/json");
  });
  // A hostile or spoofed database: nesting far past the limit, announced or streamed.
  FakeServer deep([](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(1'000'000, '['), "application/json");
  });
  FakeServer deepStreamed([](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
      // 64 chunks of 64 KiB make 4,194,304 bytes, well over the client's limit of 1,000,000, yet
      // the expected reason is the depth: nesting is noticed before the size runs out. The loop
      // ends early if the client hangs up.
      std::string chunk(64 * 1024, '{');
      for (int i = 0; i < 64 && sink.is_writable(); ++i) sink.write(chunk.data(), chunk.size());
      sink.done();
      return true;
    });
  });
  FakeServer big([](const httplib::Request&, httplib::Response& res) {
    res.set_content("\"" + std::string(2'000'000, 'x') + "\"", "application/json");
  });
  // The brackets balance, so this is valid JSON 100,000 levels deep. The status must still be the
  // reported reason, not the nesting.
  FakeServer deepError([](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content(std::string(100'000, '[') + std::string(100'000, ']'), "application/json");
  });
  struct Case {
    const char* what;
    int port;
    std::string expect;
  } cases[] = {
      {"HTTP 500", echo500.port(), "500"},
      {"malformed JSON", malformed.port(), "not valid JSON"},
      {"timeout", slow.port(), "no answer"},
      {"1,000,000 levels", deep.port(), "deeper than 32"},
      {"4 MB of unclosed braces, chunked", deepStreamed.port(), "deeper than 32"},
      {"larger than the limit", big.port(), "larger than"},
      {"a deep error body", deepError.port(), "500"},
  };
  for (const auto& c : cases) {
    // Only the slow server gets the 300 ms timeout, against its 1000 ms delay. The port tells the
    // rows apart here and below.
    RestDatabase db({.address = address(c.port),
                     .authToken = kToken,
                     .totalTimeout = std::chrono::milliseconds(c.port == slow.port() ? 300 : 5000),
                     .maxAnswerBytes = 1'000'000});
    auto r = readNow(db, {"owner"});
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.error.find(c.expect), std::string::npos) << c.what << ": " << r.error;
    EXPECT_EQ(r.error.find(kToken), std::string::npos) << c.what << ": " << r.error;
    EXPECT_FALSE(r.snapshot.exists());
    if (c.port == echo500.port()) {
      auto w = writeNow(db, {"owner"}, "x");
      EXPECT_FALSE(w.ok);
      EXPECT_EQ(w.error.find(kToken), std::string::npos) << w.error;
    }
  }
}

TEST(RestDatabase, RefusesConfigurationsThatWouldLeakTheToken) {
  // Plain HTTP with a token is refused for a host that is not loopback, and the error names https.
  // The tests above use plain HTTP with a token on loopback, which is allowed.
  RestDatabase plain({.address = "http://192.0.2.1:9", .authToken = kToken});
  auto r = readNow(plain, {"owner"});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("https"), std::string::npos) << r.error;
  // No token is set here, so the refusal comes from the scheme alone.
  RestDatabase scheme({.address = "file:///etc"});
  EXPECT_FALSE(readNow(scheme, {"owner"}).ok);
}

}  // namespace
}  // namespace horror
