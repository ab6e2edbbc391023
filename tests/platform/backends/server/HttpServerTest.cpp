#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

#include "platform/backends/server/HttpServer.h"

namespace horror {
namespace {

// A connection's answers come back in order and one per request, whichever thread
// replies and however late: at once on the loop, later from another thread, or
// twice by a handler that failed after its first reply.
TEST(HttpServer, OneAnswerPerRequestFromAnyThread) {
  std::mutex laterMutex;
  std::vector<std::thread> later;
  HttpServer::Handlers handlers;
  handlers.admit = [](const std::string&, const std::string&) { return HttpServer::BodyRule{}; };
  handlers.handle = [&](ServerRequest&& request, HttpServer::Reply reply) {
    const std::string path = request.path;
    if (path == "/twice") {
      reply({200, "first"});
      reply({200, "second"});
    } else if (path == "/later") {
      std::lock_guard lock(laterMutex);
      later.emplace_back([reply] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reply({200, "later"});
        reply({200, "again"});
      });
    } else {
      reply({200, "now " + path});
    }
  };
  HttpServer::Limits limits;
  limits.threads = 2;
  HttpServer server(limits, handlers);
  std::string error;
  ASSERT_TRUE(server.start("127.0.0.1", 0, error)) << error;
  httplib::Client client("127.0.0.1", server.port());
  client.set_keep_alive(true);
  for (int round = 0; round < 3; ++round) {
    for (auto [path, answer] : {std::pair{"/twice", "first"}, {"/later", "later"}, {"/a", "now /a"}}) {
      auto r = client.Get(path);
      ASSERT_TRUE(r) << path;
      EXPECT_EQ(r->status, 200);
      EXPECT_EQ(r->body, answer) << path;
    }
  }
  {
    std::lock_guard lock(laterMutex);
    for (auto& t : later) t.join();
  }
  server.stop();
}

// As many clients from one address as its cap, each connection ended by the server
// after every answer: each client connects again at once and must find its old
// connection's place free, although that connection may not be closed yet.
TEST(HttpServer, AClientReconnectingAtItsAddressCapIsServed) {
  HttpServer::Handlers handlers;
  handlers.admit = [](const std::string&, const std::string&) { return HttpServer::BodyRule{}; };
  handlers.handle = [](ServerRequest&&, HttpServer::Reply reply) { reply({200, "ok"}); };
  HttpServer::Limits limits;
  limits.threads = 4;
  limits.maxConnectionsPerClient = 4;
  limits.keepAliveRequests = 1;
  HttpServer server(limits, handlers);
  std::string error;
  ASSERT_TRUE(server.start("127.0.0.1", 0, error)) << error;
  std::atomic<int> failed{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c)
    clients.emplace_back([&] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_keep_alive(true);
      for (int i = 0; i < 500; ++i)
        if (auto r = client.Get("/x"); !r || r->status != 200) ++failed;
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(failed.load(), 0);
  server.stop();
}

}  // namespace
}  // namespace horror
