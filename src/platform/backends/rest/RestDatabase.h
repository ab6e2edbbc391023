// A hosted realtime JSON database over its REST protocol (the transfer: RestTransfer.h).
//
//   read  = GET <address>/<key>/<key>.json   (each key URL-encoded)
//   write = PUT of the value as JSON to the same URL (null deletes)
//
// Requests run one after another on one worker thread, in issue order, which also
// runs the continuations. The auth token goes in the `auth` query parameter; it is
// never logged and never appears in an error message. HTTPS certificates are
// verified; redirects are not followed (they would carry the token elsewhere).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/backends/rest/AnonymousSignIn.h"
#include "platform/services/Database.h"
#include "platform/services/PushKeyGenerator.h"
#include "platform/core/SerialWorker.h"

namespace horror {

class RestDatabase : public DatabaseBackend {
 public:
  struct Options {
    // "https://host[:port][/prefix]"; "http://" too (a course server on the venue network).
    std::string address{};
    // Sent as `auth`; empty sends none.
    std::string authToken{};
    // The token travels in the URL; over plain http it is sent only to a loopback
    // address unless this is set (a trusted venue network).
    bool allowTokenOverPlainHttp = false;
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};  // the whole request, answer included
    std::string caBundle{};                          // a PEM file of trusted roots; empty uses the system's
    std::size_t maxAnswerBytes = 64u << 20;
    // Set: every write (and read, with signInReads) carries this sign-in's ID token as
    // `auth` in place of authToken, and a team's own write (writeAs) its uid as "owner".
    std::shared_ptr<AnonymousSignIn> signIn{};
    bool signInReads = false;
  };

  // Seconds a write refused with HTTP 429 waits before it is sent again (DbWrite::retryAfter).
  static constexpr int kRetryAfterTooMany = 2;

  explicit RestDatabase(Options options);
  ~RestDatabase() override;  // completes every outstanding request first

  void read(const std::vector<std::string>& path, std::function<void(const DbRead&)> done) override;
  void write(const std::vector<std::string>& path, json value, std::function<void(const DbWrite&)> done) override;
  // Sends the secret in the header X-Horror-Team-Secret (never logged, never in a message).
  void writeAs(const std::vector<std::string>& path, json value, const std::string& secret,
               std::function<void(const DbWrite&)> done) override;
  std::string pushKey() override;
  void drain() override;
  void holdUntilDrain(bool on) override;

  // A successful read's answer as the client takes it: parsed within the depth and
  // size limits into the snapshot of `key`, or failed with the reason.
  static DbRead readAnswer(const std::string& key, const std::string& body, std::size_t maxBytes);

 private:
  struct Answer {
    bool ok = false;
    long status = 0;
    std::string body;
    std::string error;
    bool unreachable = false;  // no HTTP answer arrived
  };
  // Runs on the worker thread only.
  // `idToken` set: sent as `auth` in place of the token.
  Answer perform(const std::vector<std::string>& path, const char* method, const std::string* body,
                 const std::string& writerSecret = {}, const std::string& idToken = {});
  std::string url(const std::vector<std::string>& path, const std::string& idToken) const;
  std::string scrub(std::string text) const;
  std::string configError() const;

  Options options_;
  std::string address_;  // without a trailing slash
  std::string encodedToken_;
  PushKeyGenerator keys_;
  std::unique_ptr<SerialWorker> worker_;
};

}  // namespace horror
