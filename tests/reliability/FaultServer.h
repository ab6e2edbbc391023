// A loopback HTTP server for fault tests: it answers each request through a
// CourseServer's request handling unless the fault plan says otherwise, and can
// behave as a server that was killed (connection closed unanswered, answer cut
// short, listener gone) at a chosen request.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "platform/backends/server/CourseServer.h"

namespace horror::test {

class FaultServer {
 public:
  enum class Action {
    Answer,      // the course server's answer (or `body`/`status` when set)
    KillBefore,  // close unanswered and stop listening
    KillDuring,  // send the headers and half the answer, close and stop listening
    KillAfter,   // answer, then stop listening
    Delay,       // answer after `delayMs`
  };
  struct Fault {
    Action action = Action::Answer;
    int status = 0;      // non-zero: answer this status...
    std::string body{};  // ...with this body instead of the server's
    bool replaceBody = false;
    int delayMs = 0;
  };
  // Decides the fault for request number `index` (1-based) of `target`.
  using Plan = std::function<Fault(int index, const std::string& target)>;

  FaultServer(CourseServer& server, Plan plan) : server_(server), plan_(std::move(plan)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0) return;
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { loop(); });
  }
  ~FaultServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    closeListener();
  }
  int port() const { return port_; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int requests() const { return count_.load(); }

 private:
  void closeListener() {
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
  }
  void loop() {
    while (!stop_ && listener_ >= 0) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      serve(c);
      close(c);
    }
  }
  static bool sendAll(int fd, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
      ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<std::size_t>(n);
    }
    return true;
  }
  void serve(int fd) {
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string in;
    char buf[4096];
    std::size_t headerEnd;
    while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, static_cast<std::size_t>(n));
    }
    std::string head = in.substr(0, headerEnd);
    std::string method = head.substr(0, head.find(' '));
    std::string target = head.substr(method.size() + 1, head.find(' ', method.size() + 1) - method.size() - 1);
    std::size_t length = 0;
    if (auto p = head.find("Content-Length: "); p != std::string::npos) length = std::stoul(head.substr(p + 16));
    std::string body = in.substr(headerEnd + 4);
    while (body.size() < length) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      body.append(buf, static_cast<std::size_t>(n));
    }
    const int index = ++count_;
    Fault f = plan_(index, target);
    if (f.action == Action::KillBefore) return closeListener();
    std::string path = target.substr(0, target.find('?'));
    CourseServer::Response r = server_.handle(method, path, {}, body);
    if (f.status) r.status = f.status;
    if (f.replaceBody) r.body = f.body;
    std::string answer = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: " + r.contentType +
                         "\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (f.action == Action::Delay) std::this_thread::sleep_for(std::chrono::milliseconds(f.delayMs));
    if (f.action == Action::KillDuring) {
      sendAll(fd, answer + r.body.substr(0, r.body.size() / 2));
      return closeListener();
    }
    sendAll(fd, answer + r.body);
    if (f.action == Action::KillAfter) closeListener();
  }

  CourseServer& server_;
  Plan plan_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> count_{0};
  std::thread thread_;
};

}  // namespace horror::test
