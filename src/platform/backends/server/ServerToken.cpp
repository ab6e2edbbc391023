/*
 * Decides whether a request's credential is the server token, and finds that credential in the
 * request. The constructor hashes the token once; fromRequest() picks the credential from the
 * query or the header, and admits() judges it through matches(), or by the bind address alone when
 * no token is set.
 */
#include "platform/backends/server/ServerToken.h"

#include "platform/backends/server/HttpServer.h"

#include <algorithm>
#include <cctype>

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

// digest_ is computed from the member token_, as the parameter has been moved from; this relies on
// token_ being declared before digest_.
ServerToken::ServerToken(std::string token, std::string bindAddress)
    : token_(std::move(token)), digest_(sha256(token_)), loopback_(isLoopback(bindAddress)) {}

bool ServerToken::matches(std::optional<std::string_view> credential) const {
  // Without this test an empty credential would match an unset token, both having the same digest.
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
  return fromParts(request.query, request.authorization);
}

std::optional<std::string> ServerToken::fromParts(const std::multimap<std::string, std::string>& query,
                                                  std::string_view header) {
  // The query parameter wins even when it is empty: the header is then not looked at.
  if (auto it = query.find("auth"); it != query.end()) return it->second;
  // The scheme's name is case-insensitive (RFC 9110); blanks after it are skipped.
  constexpr std::string_view kBearer = "bearer";
  // The length test comes first, so that the character after the scheme's name can be read.
  if (header.size() <= kBearer.size() || (header[kBearer.size()] != ' ' && header[kBearer.size()] != '\t'))
    return std::nullopt;
  for (std::size_t i = 0; i < kBearer.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(header[i])) != kBearer[i]) return std::nullopt;
  auto rest = header.substr(kBearer.size());
  // For a header with only blanks after the scheme, find_first_not_of gives npos; min turns that
  // into the full length, and the empty rest counts as no credential.
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

}  // namespace horror
