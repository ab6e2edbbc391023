#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/backends/server/HttpServer.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using horror::HttpServer;

// A self-signed certificate for 127.0.0.1 and its key, made for the test (never a
// key kept in the repository), as PEM files in a folder of their own.
struct SelfSigned {
  fs::path dir, cert, key;
  explicit SelfSigned(const std::string& name) {
    // The process id keeps test processes that run side by side apart, and the name separates two
    // certificates made by one process.
    dir = fs::temp_directory_path() / ("horror-tls-" + name + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    cert = dir / "cert.pem";
    key = dir / "key.pem";
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* x = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), 0);
    // Valid from now for 3600 seconds, which is ample for one test run.
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, pkey);
    X509_NAME* subject = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, and the key signs its own certificate. That is why cert.pem can serve
    // both as the server's certificate and as the client's trust file.
    X509_set_issuer_name(x, subject);
    X509_sign(x, pkey, EVP_sha256());
    FILE* f = std::fopen(cert.c_str(), "w");
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(key.c_str(), "w");
    // Without a cipher the key is written unencrypted, so loading it needs no passphrase.
    PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(x);
    EVP_PKEY_free(pkey);
  }
  ~SelfSigned() {
    std::error_code ec;
    // The overload with an error code does not throw for a file system error, which would end the
    // process from a destructor.
    fs::remove_all(dir, ec);
  }
};

// Answers with the path and the client address the handler was given, so one comparison of the
// body shows that both came through the TLS layer intact.
HttpServer::Handlers echoPath() {
  HttpServer::Handlers h;
  h.admit = [](const std::string&, const std::string&) { return HttpServer::BodyRule{1024, false}; };
  h.handle = [](horror::ServerRequest&& r, HttpServer::Reply reply) {
    reply({200, "{\"path\":\"" + r.path + "\",\"client\":\"" + r.client + "\"}"});
  };
  return h;
}

HttpServer::Limits quick() {
  HttpServer::Limits l;
  l.threads = 1;
  l.requestDeadline = std::chrono::milliseconds(2000);
  return l;
}

// GET over TLS, trusting `ca` only; the answer's body, or the error's text. A
// cipher list given: TLS 1.2 only, with those suites offered.
std::string getOverTls(int port, const fs::path& ca, const char* tls12Ciphers = nullptr) {
  net::io_context ioc;
  net::ssl::context ctx(net::ssl::context::tls_client);
  if (tls12Ciphers) {
    SSL_CTX_set_max_proto_version(ctx.native_handle(), TLS1_2_VERSION);
    SSL_CTX_set_cipher_list(ctx.native_handle(), tls12Ciphers);
  }
  ctx.load_verify_file(ca.string());
  ctx.set_verify_mode(net::ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
  beast::error_code ec;
  beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(5));
  beast::get_lowest_layer(stream).connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
  if (!ec) stream.handshake(net::ssl::stream_base::client, ec);
  if (ec) return "error: " + ec.message();
  http::request<http::empty_body> req(http::verb::get, "/db/x.json", 11);
  req.set(http::field::host, "127.0.0.1");
  http::write(stream, req, ec);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  if (!ec) http::read(stream, buffer, res, ec);
  if (ec) return "error: " + ec.message();
  return std::to_string(res.result_int()) + " " + res.body();
}

// A plain HTTP request on the port; what comes back before the server closes.
std::string getPlain(int port) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  beast::error_code ec;
  stream.expires_after(std::chrono::seconds(5));
  stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return "error: " + ec.message();
  http::request<http::empty_body> req(http::verb::get, "/db/x.json", 11);
  http::write(stream, req, ec);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  // This overwrites the result of the write: only what comes back counts for the caller.
  http::read(stream, buffer, res, ec);
  return ec ? "error: " + ec.message() : std::to_string(res.result_int());
}

TEST(HttpServerTls, ServesHttpsWithTheGivenCertificateAndNothingInTheClear) {
  SelfSigned tls("serve");
  HttpServer server(quick(), echoPath());
  std::string error;
  ASSERT_TRUE(server.useTls(tls.cert.string(), tls.key.string(), error)) << error;
  // Port 0 lets the system pick a free port, which is why the clients ask server.port()
  // afterwards.
  ASSERT_TRUE(server.start("127.0.0.1", 0, error)) << error;
  EXPECT_EQ(getOverTls(server.port(), tls.cert), "200 {\"path\":\"/db/x.json\",\"client\":\"127.0.0.1\"}");
  // Twice: a handshake that failed or a connection left behind must not stop the next one.
  EXPECT_EQ(getPlain(server.port()).rfind("error:", 0), 0u);
  EXPECT_EQ(getOverTls(server.port(), tls.cert).substr(0, 3), "200");
  // A client that trusts another certificate refuses this one.
  SelfSigned other("other");
  // The other certificate has the same subject but a different key, so matching names alone must
  // not be enough.
  EXPECT_NE(getOverTls(server.port(), other.cert).find("certificate verify failed"), std::string::npos);
  server.stop();
}

// TLS 1.2 with forward secrecy and authenticated encryption only.
TEST(HttpServerTls, Tls12OffersOnlyForwardSecretAeadSuites) {
  SelfSigned tls("ciphers");
  HttpServer server(quick(), echoPath());
  std::string error;
  ASSERT_TRUE(server.useTls(tls.cert.string(), tls.key.string(), error)) << error;
  ASSERT_TRUE(server.start("127.0.0.1", 0, error)) << error;
  // The certificate is an EC key, so the suites without forward secrecy (RSA key
  // exchange) could not be chosen anyway; the CBC ones with ECDHE could but for the list.
  for (const char* suites : {"ECDHE-ECDSA-AES128-SHA", "ECDHE-ECDSA-AES256-SHA384", "ECDHE-ECDSA-AES128-SHA256"})
    EXPECT_EQ(getOverTls(server.port(), tls.cert, suites).rfind("error:", 0), 0u) << suites;
  for (const char* suites : {"ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-ECDSA-CHACHA20-POLY1305"})
    EXPECT_EQ(getOverTls(server.port(), tls.cert, suites).substr(0, 3), "200") << suites;
  server.stop();
}

TEST(HttpServerTls, UnreadableOrMismatchedFilesAreRefusedWithTheirName) {
  SelfSigned a("a"), b("b");
  // One pair of files and a part of the message it must produce. The third case passes a key file
  // that exists but holds no certificate; the fourth passes two valid files that do not belong
  // together.
  struct Case {
    fs::path cert, key;
    std::string says;
  } cases[] = {
      {a.dir / "missing.pem", a.key, "cannot read the TLS certificate"},
      {a.cert, a.dir / "missing.pem", "cannot use the TLS key"},
      {a.key, a.key, "cannot read the TLS certificate"},
      {a.cert, b.key, "key values mismatch"},
  };
  for (const Case& c : cases) {
    // A new server for each case, so that nothing loaded by an earlier one can affect the result.
    HttpServer server(quick(), echoPath());
    std::string error;
    EXPECT_FALSE(server.useTls(c.cert.string(), c.key.string(), error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
