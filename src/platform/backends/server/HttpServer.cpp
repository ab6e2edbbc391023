#include "platform/backends/server/HttpServer.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include "platform/core/BoundedJson.h"

namespace horror {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

std::optional<std::string> percentDecode(std::string_view s, bool plusIsSpace) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+' && plusIsSpace) {
      out += ' ';
    } else if (s[i] != '%') {
      out += s[i];
    } else {
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    }
  }
  return out;
}

namespace {

// Bytes of request bodies held at once, across all connections.
class Budget {
 public:
  explicit Budget(std::size_t max) : max_(max) {}
  bool take(std::size_t n) {
    std::size_t used = used_.load();
    do {
      if (used + n > max_) return false;
    } while (!used_.compare_exchange_weak(used, used + n));
    return true;
  }
  void give(std::size_t n) { used_ -= n; }

 private:
  std::size_t max_;
  std::atomic<std::size_t> used_{0};
};

// A request body collected under the budget and, for JSON, followed for its depth
// while it arrives, so that neither a huge nor a deep body is ever held whole.
struct CheckedBody {
  struct value_type {
    std::string data;
    std::optional<JsonDepthScanner> scanner;
    Budget* budget = nullptr;
    std::size_t reserved = 0;
    bool tooDeep = false;
    bool overBudget = false;

    value_type() = default;
    value_type(const value_type&) = delete;
    value_type& operator=(const value_type&) = delete;
    ~value_type() {
      if (budget && reserved) budget->give(reserved);
    }
    bool reserve(std::size_t total) {
      if (total <= reserved) return true;
      std::size_t more = std::max<std::size_t>(total - reserved, 64 * 1024);
      if (budget && !budget->take(more)) {
        overBudget = true;
        return false;
      }
      reserved += more;
      return true;
    }
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, beast::error_code& ec) {
      ec = {};
      if (!length) return;
      if (!body_.reserve(static_cast<std::size_t>(*length))) {
        ec = make_error_code(boost::system::errc::no_buffer_space);
        return;
      }
      body_.data.reserve(static_cast<std::size_t>(*length));
    }

    template <class Buffers>
    std::size_t put(const Buffers& buffers, beast::error_code& ec) {
      ec = {};
      std::size_t taken = 0;
      for (auto b : beast::buffers_range_ref(buffers)) {
        std::string_view chunk(static_cast<const char*>(b.data()), b.size());
        if (body_.scanner && !body_.scanner->feed(chunk)) {
          body_.tooDeep = true;
          ec = make_error_code(boost::system::errc::bad_message);
          return taken;
        }
        if (!body_.reserve(body_.data.size() + chunk.size())) {
          ec = make_error_code(boost::system::errc::no_buffer_space);
          return taken;
        }
        body_.data.append(chunk);
        taken += chunk.size();
      }
      return taken;
    }

    void finish(beast::error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };
};

std::string errorBody(const std::string& message) { return nlohmann::json{{"error", message}}.dump(); }

std::multimap<std::string, std::string> parseQuery(std::string_view q) {
  std::multimap<std::string, std::string> out;
  std::size_t start = 0;
  while (start <= q.size()) {
    auto end = q.find('&', start);
    if (end == std::string_view::npos) end = q.size();
    auto pair = q.substr(start, end - start);
    if (!pair.empty()) {
      auto eq = pair.find('=');
      auto k = percentDecode(pair.substr(0, eq), true);
      auto v = eq == std::string_view::npos ? std::optional<std::string>("") : percentDecode(pair.substr(eq + 1), true);
      if (k && v) out.emplace(std::move(*k), std::move(*v));
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

struct HttpServer::Impl {
  Impl(Limits l, Handlers h) : limits(l), handlers(std::move(h)), budget(l.bodyBudget) {}

  // Answers in flight: a text shared by several counts once, while any sends it.
  bool chargeAnswer(const std::string* text) {
    std::lock_guard lock(answersMutex);
    auto& n = answerUsers[text];
    if (n == 0) {
      if (answerBytes + text->size() > limits.answerBudget) {
        answerUsers.erase(text);
        return false;
      }
      answerBytes += text->size();
    }
    ++n;
    return true;
  }
  void releaseAnswer(const std::string* text) {
    std::lock_guard lock(answersMutex);
    auto it = answerUsers.find(text);
    if (it == answerUsers.end()) return;
    if (--it->second == 0) {
      answerBytes -= text->size();
      answerUsers.erase(it);
    }
  }

  enum class Admission { Admitted, Full, AddressFull };
  Admission admitClient(const std::string& address) {
    std::lock_guard lock(clientsMutex);
    if (connections >= limits.maxConnections) return Admission::Full;
    auto it = perClient.find(address);
    if (it != perClient.end() && it->second >= limits.maxConnectionsPerClient) return Admission::AddressFull;
    ++perClient[address];
    ++connections;
    return Admission::Admitted;
  }
  // A connection leaves both counts when its socket is closed.
  void leave(const std::string& address) {
    std::lock_guard lock(clientsMutex);
    --connections;
    auto it = perClient.find(address);
    if (it != perClient.end() && --it->second == 0) perClient.erase(it);
  }

  void accept();
  void admitOrPark(tcp::socket socket, std::string address, int tries);

  // One event loop per thread, each with its own io_context: a connection lives on
  // one loop from accept to close, so its reads, handler and writes run on one
  // thread without locks or wake-ups of other threads.
  struct Loop {
    net::io_context ioc{1};
    net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(ioc);
    std::thread thread;
  };
  net::io_context& nextLoop() { return loops[next++ % loops.size()]->ioc; }

  Limits limits;
  Handlers handlers;
  Budget budget;
  std::mutex clientsMutex;
  std::unordered_map<std::string, std::size_t> perClient;
  std::size_t connections = 0;
  std::mutex answersMutex;
  std::unordered_map<const std::string*, std::size_t> answerUsers;
  std::size_t answerBytes = 0;
  std::atomic<int> parked{0};  // sockets waiting for their address's place
  std::size_t next = 0;  // used by the accepting loop only
  std::optional<net::ssl::context> tls;  // set: every connection is TLS
  // Declared after the members above so that they go first: their handlers own the
  // sessions, whose destructors still use those members. The acceptor and its
  // retry timer live on the first loop and go before it.
  std::vector<std::unique_ptr<Loop>> loops;
  std::optional<tcp::acceptor> acceptor;
  std::optional<net::steady_timer> retry;
};

namespace {

// One connection, on a plain TCP stream or on TLS over one (Stream).
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
 public:
  template <class... StreamArgs>
  Session(HttpServer::Impl* server, std::string client, StreamArgs&&... stream)
      : stream_(std::forward<StreamArgs>(stream)...), server_(server), client_(std::move(client)) {}
  ~Session() {
    release();
    if (counted_) server_->leave(client_);
  }

  void start() {
    net::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
      if constexpr (kTls) {
        // The handshake is part of the first request: the same deadline holds it.
        self->tcp().expires_after(self->limits().requestDeadline);
        self->stream_.async_handshake(net::ssl::stream_base::server, [self](beast::error_code ec) {
          if (ec) return self->close();
          self->waitForRequest();
        });
      } else {
        self->waitForRequest();
      }
    });
  }

 private:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;
  using std::enable_shared_from_this<Session<Stream>>::shared_from_this;
  const HttpServer::Limits& limits() const { return server_->limits; }
  beast::tcp_stream& tcp() { return beast::get_lowest_layer(stream_); }

  // Idle until the next request's first byte; from then on its deadline runs.
  void waitForRequest() {
    if (buffer_.size() > 0) return readHeader();
    tcp().expires_after(limits().idleTimeout);
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      if (ec) return self->close();
      self->buffer_.commit(n);
      self->readHeader();
    });
  }

  void readHeader() {
    // One expiry for the header and the body: it is a point in time, not a gap between bytes.
    tcp().expires_after(limits().requestDeadline);
    head_.emplace();
    head_->header_limit(static_cast<std::uint32_t>(limits().headerLimit));
    head_->body_limit(std::numeric_limits<std::uint64_t>::max());  // the route's limit is applied below
    // Most requests arrive in one read: parsed here, they go on without a round
    // through the loop's queue; a header still arriving is read on.
    beast::error_code ec;
    buffer_.consume(head_->put(buffer_.data(), ec));
    if (ec != http::error::need_more) return onHeader(ec);
    http::async_read_header(stream_, buffer_, *head_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
  }

  void onHeader(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::operation_aborted)
      return close();
    if (ec == http::error::header_limit) return fail(431, "the request headers are too large");
    if (ec) return fail(400, "malformed request");
    auto& req = head_->get();
    method_ = std::string(req.method_string());
    const std::string target(req.target());
    const auto q = target.find('?');
    path_ = target.substr(0, q);
    query_ = q == std::string::npos ? std::string() : target.substr(q + 1);
    keepAlive_ = req.keep_alive();
    const auto lengths = req.equal_range(http::field::content_length);
    if (std::distance(lengths.first, lengths.second) > 1) return fail(400, "conflicting Content-Length headers");
    if (lengths.first != lengths.second && req.find(http::field::transfer_encoding) != req.end())
      return fail(400, "Content-Length together with Transfer-Encoding");
    const HttpServer::BodyRule rule = server_->handlers.admit(method_, path_);
    if (auto length = head_->content_length(); length && *length > rule.limit)
      return fail(413, "the request body is too large");
    const bool expectContinue = beast::iequals(req[http::field::expect], "100-continue");
    body_.emplace(std::move(*head_));
    head_.reset();
    body_->body_limit(rule.limit);
    auto& body = body_->get().body();
    body.budget = &server_->budget;
    if (rule.json) body.scanner.emplace(JsonLimits{}.maxDepth);
    if (!expectContinue) return readBody();
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    net::async_write(stream_, net::buffer(kContinue), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->readBody();
    });
  }

  void readBody() {
    // What arrived with the header is parsed here (a GET has nothing more); only a
    // body still arriving is read on.
    beast::error_code ec;
    while (!ec && !body_->is_done() && buffer_.size() > 0) buffer_.consume(body_->put(buffer_.data(), ec));
    if (ec == http::error::need_more) ec = {};
    if (ec || body_->is_done()) return onBody(ec);
    http::async_read(stream_, buffer_, *body_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
  }

  void onBody(beast::error_code ec) {
    auto& body = body_->get().body();
    if (body.tooDeep) return fail(400, "invalid data: the JSON text nests deeper than 32 levels");
    if (body.overBudget) return fail(503, "the server is busy: try again");
    if (ec == http::error::body_limit) return fail(413, "the request body is too large");
    if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == http::error::partial_message ||
        ec == net::error::eof || ec == net::error::connection_reset)
      return close();
    if (ec) return fail(400, "malformed request");
    tcp().expires_never();
    auto& req = body_->get();
    ServerRequest r;
    r.method = method_;
    r.path = path_;
    r.query = parseQuery(query_);
    r.contentType = std::string(req[http::field::content_type]);
    r.body = std::move(body.data);
    r.client = client_;
    r.authorization = std::string(req[http::field::authorization]);
    r.cookie = std::string(req[http::field::cookie]);
    r.operatorMark = std::string(req["X-Horror-Operator"]);
    r.acceptEncoding = std::string(req[http::field::accept_encoding]);
    r.ifNoneMatch = std::string(req[http::field::if_none_match]);
    r.teamSecret = std::string(req["X-Horror-Team-Secret"]);
    r.tls = kTls;
    // A reply given at once (a read) is written from here; one given later, from the
    // committing thread, goes to this connection's loop. Only the first reply to the
    // request being served counts: a second one (a handler that failed after
    // replying) must not start a second write.
    const std::size_t serial = awaiting_ = ++requests_;
    server_->handlers.handle(std::move(r), [self = shared_from_this(), serial](ServerResponse response) {
      auto* s = self.get();
      net::dispatch(s->stream_.get_executor(), [self = std::move(self), serial, response = std::move(response)]() mutable {
        if (self->awaiting_ != serial) return;
        self->awaiting_ = 0;
        self->answer(std::move(response), false);
      });
    });
  }

  void fail(int status, const std::string& message) { answer({status, errorBody(message)}, true); }

  void release() {
    if (text_) server_->releaseAnswer(text_.get());
    text_.reset();
  }

  void answer(ServerResponse response, bool closing) {
    text_ = response.shared ? std::move(response.shared) : std::make_shared<const std::string>(std::move(response.body));
    if (!server_->chargeAnswer(text_.get())) {
      // Too many bytes are waiting for their readers already: this answer is not made.
      text_ = std::make_shared<const std::string>(errorBody("the server is busy: try again"));
      response = ServerResponse{503, {}, "application/json", {{"Retry-After", "1"}}};
      server_->chargeAnswer(text_.get());  // a few bytes: counted, never refused
      closing = true;
    }
    res_ = std::make_shared<http::response<http::span_body<const char>>>(static_cast<http::status>(response.status), 11);
    res_->set(http::field::content_type, response.contentType);
    for (auto& [k, v] : response.headers) res_->set(k, v);
    res_->body() = {text_->data(), text_->size()};
    closing_ = closing || !keepAlive_ || ++served_ >= limits().keepAliveRequests;
    res_->keep_alive(!closing_);
    res_->prepare_payload();
    if (server_->handlers.answered) server_->handlers.answered(method_, path_, response.status);
    // A client that does not read is cut at this deadline, and its answer let go.
    tcp().expires_after(limits().writeTimeout);
    http::async_write(stream_, *res_, [self = shared_from_this(), closing](beast::error_code ec, std::size_t) {
      self->res_.reset();
      self->release();
      self->body_.reset();
      if (ec) return self->close();
      if (closing) return self->drainThenClose();
      if (self->closing_) return self->close();
      self->waitForRequest();
    });
  }

  // A refused request may still be arriving; reading it away for a moment lets the
  // client see the answer instead of a reset connection.
  void drainThenClose() {
    beast::error_code ignored;
    tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.consume(buffer_.size());
    tcp().expires_after(std::chrono::seconds(2));
    drain();
  }
  void drain() {
    stream_.async_read_some(buffer_.prepare(64 * 1024), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->drain();  // nothing is committed: the buffer is reused
    });
  }

  void close() {
    beast::error_code ignored;
    tcp().socket().shutdown(tcp::socket::shutdown_both, ignored);
    tcp().socket().close(ignored);
    if (counted_) server_->leave(client_);
    counted_ = false;
  }

  Stream stream_;
  HttpServer::Impl* server_;
  std::string client_;
  beast::flat_buffer buffer_{64 * 1024};
  std::optional<http::request_parser<http::empty_body>> head_;
  std::optional<http::request_parser<CheckedBody>> body_;
  std::shared_ptr<http::response<http::span_body<const char>>> res_;
  std::shared_ptr<const std::string> text_;  // the answer's body, while it is sent
  std::string method_, path_, query_;
  bool keepAlive_ = true;
  bool closing_ = false;
  std::size_t served_ = 0;
  std::size_t requests_ = 0, awaiting_ = 0;  // the request whose reply is awaited, 0: none
  bool counted_ = true;                      // in the counts of connections (until its socket closes)
};

}  // namespace

void HttpServer::Impl::accept() {
  acceptor->async_accept(nextLoop(), [this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor->is_open()) return;
    if (ec) {
      // Out of descriptors, most likely: wait a moment instead of spinning.
      retry->expires_after(std::chrono::milliseconds(50));
      retry->async_wait([this](beast::error_code e) {
        if (!e) accept();
      });
      return;
    }
    beast::error_code ignored;
    auto peer = socket.remote_endpoint(ignored);
    std::string address = peer.address().is_v6() && peer.address().to_v6().is_v4_mapped()
                              ? net::ip::make_address_v4(net::ip::v4_mapped, peer.address().to_v6()).to_string()
                              : peer.address().to_string();
    admitOrPark(std::move(socket), std::move(address), 0);
    accept();
  });
}

void HttpServer::Impl::admitOrPark(tcp::socket socket, std::string address, int tries) {
  // A client at its address's cap that connects again the moment it has read an
  // answer may find its old connection not quite closed yet: it waits a moment for
  // the place (a bounded number of such sockets at once) before it is turned away.
  constexpr int kParkTries = 5;
  constexpr auto kParkStep = std::chrono::milliseconds(20);
  constexpr int kMaxParked = 256;
  beast::error_code ignored;
  const Admission a = admitClient(address);
  if (a == Admission::Admitted) {
    if (tries > 0) --parked;
    socket.set_option(tcp::no_delay(true), ignored);  // small answers must not wait for delayed ACKs
    if (tls)
      std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(this, std::move(address), std::move(socket), *tls)
          ->start();
    else
      std::make_shared<Session<beast::tcp_stream>>(this, std::move(address), std::move(socket))->start();
    return;
  }
  if (a == Admission::AddressFull && tries < kParkTries && (tries > 0 || parked.fetch_add(1) < kMaxParked)) {
    auto timer = std::make_shared<net::steady_timer>(socket.get_executor(), kParkStep);
    auto held = std::make_shared<tcp::socket>(std::move(socket));
    timer->async_wait([this, timer, held, address = std::move(address), tries](beast::error_code e) mutable {
      if (e || !acceptor->is_open()) {
        --parked;
        return;
      }
      admitOrPark(std::move(*held), std::move(address), tries + 1);
    });
    return;
  }
  if (tries > 0 || a == Admission::AddressFull) --parked;  // the failed fetch_add above, or the last try
  socket.close(ignored);
}

namespace {
// Every connection costs a descriptor; the process also needs some for its files, the
// log and the TLS library. The soft limit is raised to the hard one (1024 is a common
// soft default, far below what a venue's phones may open), and the caps lowered to fit.
void fitToOpenFiles(HttpServer::Limits& limits) {
  constexpr std::size_t kReserve = 64;
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return;
  if (rl.rlim_cur < rl.rlim_max) {
    rlimit raised = rl;
    raised.rlim_cur = rl.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) rl = raised;
  }
  if (rl.rlim_cur == RLIM_INFINITY) return;
  const std::size_t open = static_cast<std::size_t>(rl.rlim_cur);
  const std::size_t usable = open > 2 * kReserve ? open - kReserve : open / 2;
  limits.maxConnections = std::min(limits.maxConnections, usable);
  // No one address may take more than a sixteenth of what is left.
  limits.maxConnectionsPerClient =
      std::min(limits.maxConnectionsPerClient, std::max<std::size_t>(4, limits.maxConnections / 16));
}
}  // namespace

HttpServer::Limits HttpServer::limits() const { return impl_->limits; }

HttpServer::HttpServer(Limits limits, Handlers handlers)
    : impl_(std::make_shared<Impl>(limits, std::move(handlers))) {}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::useTls(const std::string& certFile, const std::string& keyFile, std::string& error) {
  net::ssl::context ctx(net::ssl::context::tls_server);
  ctx.set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 | net::ssl::context::no_sslv3 |
                  net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1 | net::ssl::context::single_dh_use);
  // TLS 1.2 with forward secrecy and authenticated encryption only (TLS 1.3's own
  // suites are all of that kind already).
  if (SSL_CTX_set_cipher_list(ctx.native_handle(),
                              "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                              "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                              "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
                              "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384") != 1) {
    error = "the TLS library accepts none of the ciphers";
    return false;
  }
  SSL_CTX_set_options(ctx.native_handle(), SSL_OP_CIPHER_SERVER_PREFERENCE);
  beast::error_code ec;
  ctx.use_certificate_chain_file(certFile, ec);
  if (ec) {
    error = "cannot read the TLS certificate " + certFile + ": " + ec.message();
    return false;
  }
  // OpenSSL checks here that the key is the certificate's ("key values mismatch").
  ctx.use_private_key_file(keyFile, net::ssl::context::pem, ec);
  if (ec) {
    error = "cannot use the TLS key " + keyFile + " with the certificate " + certFile + ": " + ec.message();
    return false;
  }
  impl_->tls.emplace(std::move(ctx));
  return true;
}

bool HttpServer::start(const std::string& address, int port, std::string& error) {
  auto& i = *impl_;
  if (!i.loops.empty()) {
    error = "the server is already running";
    return false;
  }
  fitToOpenFiles(i.limits);
  const int threads = std::max(1, i.limits.threads > 0 ? i.limits.threads
                                                       : static_cast<int>(std::thread::hardware_concurrency()));
  for (int t = 0; t < threads; ++t) i.loops.push_back(std::make_unique<Impl::Loop>());
  i.acceptor.emplace(i.loops.front()->ioc);
  i.retry.emplace(i.loops.front()->ioc);
  auto& acceptor = *i.acceptor;
  beast::error_code ec;
  tcp::resolver resolver(i.loops.front()->ioc);
  auto found = resolver.resolve(address, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (!ec && found.empty()) ec = net::error::host_not_found;
  if (!ec) {
    tcp::endpoint endpoint = found.begin()->endpoint();
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(i.limits.backlog, ec);
  }
  if (ec) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
    i.retry.reset();
    i.acceptor.reset();
    i.loops.clear();
    return false;
  }
  port_ = acceptor.local_endpoint().port();
  i.accept();
  for (auto& loop : i.loops) loop->thread = std::thread([&ioc = loop->ioc] { ioc.run(); });
  return true;
}

void HttpServer::stop() {
  auto& i = *impl_;
  if (i.loops.empty() || !i.loops.front()->thread.joinable()) return;
  for (auto& loop : i.loops) loop->ioc.stop();
  for (auto& loop : i.loops) loop->thread.join();
  beast::error_code ignored;
  i.acceptor->close(ignored);
  port_ = 0;
}

}  // namespace horror
