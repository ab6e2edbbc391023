/*
 * Decides whether a request is the operator's. fromRequest() extracts the credential and admits()
 * judges it: against the token's digest when a token is set, otherwise by the loopback flag worked
 * out once at construction.
 */
#include "platform/backends/server/ServerToken.h"

#include "platform/backends/server/HttpServer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace horror {

namespace {
std::string sha256(std::string_view s) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), md, &n, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(md), n);
}
}  // namespace

// digest_ is computed from token_, so token_ must stay declared before it: members are initialised
// in declaration order.
ServerToken::ServerToken(std::string token, std::string bindAddress)
    : token_(std::move(token)), digest_(sha256(token_)), loopback_(isLoopback(bindAddress)) {}

bool ServerToken::matches(std::optional<std::string_view> credential) const {
  if (token_.empty() || !credential) return false;
  // Comparing digests keeps the time independent of where, and whether in length, they differ.
  return CRYPTO_memcmp(sha256(*credential).data(), digest_.data(), digest_.size()) == 0;
}

bool ServerToken::admits(std::optional<std::string_view> credential) const {
  return token_.empty() ? loopback_ : matches(credential);
}

bool ServerToken::isLoopback(std::string_view a) {
  return a == "::1" || a == "[::1]" || a == "localhost" || a.rfind("127.", 0) == 0;
}

std::optional<std::string> ServerToken::fromRequest(const ServerRequest& request) {
  // A present `auth` parameter wins even when its value is empty; the header is then not looked
  // at.
  if (auto it = request.query.find("auth"); it != request.query.end()) return it->second;
  const std::string& header = request.authorization;
  constexpr std::string_view kBearer = "Bearer ";
  // The strict comparison makes a bare "Bearer " count as no credential.
  if (header.size() > kBearer.size() && header.compare(0, kBearer.size(), kBearer) == 0)
    return header.substr(kBearer.size());
  return std::nullopt;
}

}  // namespace horror
