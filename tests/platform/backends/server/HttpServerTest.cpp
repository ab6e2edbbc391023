#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

#include "platform/backends/server/HttpServer.h"
#include "reliability/RawSockets.h"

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

// Answers waiting for their readers hold at most the budget: a text shared by many
// answers counts once, a text of its own each time (503 beyond), and a client that
// does not read is cut at the write deadline, which gives its bytes back.
TEST(HttpServer, AnswersInFlightAreBoundedAndUnreadOnesCut) {
  constexpr std::size_t kBig = 8u << 20;
  const auto shared = std::make_shared<const std::string>(kBig, 's');
  HttpServer::Handlers handlers;
  handlers.admit = [](const std::string&, const std::string&) { return HttpServer::BodyRule{}; };
  handlers.handle = [&](ServerRequest&& request, HttpServer::Reply reply) {
    ServerResponse r{200, {}, "text/plain"};
    if (request.path == "/shared") r.shared = shared;
    else if (request.path == "/own") r.body.assign(kBig, 'o');
    else r.body = "small";
    reply(std::move(r));
  };
  HttpServer::Limits limits;
  limits.threads = 2;
  limits.answerBudget = kBig + kBig / 2;
  limits.writeTimeout = std::chrono::seconds(2);
  HttpServer server(limits, handlers);
  std::string error;
  ASSERT_TRUE(server.start("127.0.0.1", 0, error)) << error;
  auto ask = [&](const char* path, const std::string& from) {
    int fd = test::connectFrom(from, server.port());
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    test::sendAll(fd, std::string("GET ") + path + " HTTP/1.1\r\nHost: t\r\n\r\n");
    return fd;
  };
  auto statusOfNext = [&](const char* path) {
    return test::statusOf(test::roundTrip(server.port(), std::string("GET ") + path +
                                                             " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
                                          "127.0.11.9", std::chrono::seconds(5)));
  };
  auto waitFor200 = [&](const char* path) {
    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    while ((status = statusOfNext(path)) == 503 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return status;
  };
  // Twenty unread answers of one shared text count once: one more is answered.
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) idle.push_back(ask("/shared", "127.0.11.1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(statusOfNext("/shared"), 200);
  for (int fd : idle) close(fd);
  idle.clear();
  ASSERT_EQ(waitFor200("/own"), 200) << "closed connections kept their answers";
  // One unread answer of its own: the next one of its own does not fit until it is cut.
  idle.push_back(ask("/own", "127.0.11.2"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(statusOfNext("/own"), 503);
  EXPECT_EQ(waitFor200("/own"), 200) << "the unread answer was never cut";
  for (int fd : idle) close(fd);
  server.stop();
}

}  // namespace
}  // namespace horror
