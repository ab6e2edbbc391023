/*
 * Keeps operator logins as a map from the SHA-256 of a session id to an expiry and a name,
 * mirrored to an optional file. The constructor loads that file; open() hands out the plain id
 * once, and find() and close() hash the id they are given to reach its entry. These three work
 * under mutex_ and rewrite the whole file whenever they change the map.
 */
#include "platform/backends/server/OperatorSessions.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

namespace horror {

namespace {
std::string hex(const unsigned char* b, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += d[b[i] >> 4];
    out += d[b[i] & 15];
  }
  return out;
}
}  // namespace

OperatorSessions::OperatorSessions(std::string file) : file_(std::move(file)) {
  if (file_.empty()) return;
  std::ifstream in(file_);
  std::string line;
  const auto now = nowSeconds();
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string hash;
    Entry e;
    // A SHA-256 digest in hex is 64 characters, so a line whose first word has another length is
    // skipped, as are unparsable and expired ones.
    if (!(s >> hash >> e.expires) || hash.size() != 64 || e.expires <= now) continue;
    // The name is the rest of the line and may hold spaces, hence getline and not another >>.
    std::getline(s >> std::ws, e.name);
    byHash_[hash] = {e.expires, cleanName(e.name)};
  }
}

std::int64_t OperatorSessions::nowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string OperatorSessions::digest(const std::string& id) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(id.data(), id.size(), d, &n, EVP_sha256(), nullptr);
  return hex(d, n);
}

std::string OperatorSessions::cleanName(const std::string& typed) {
  std::string out;
  for (unsigned char c : typed) {
    // Dropping line breaks here also keeps each session on one line of the file.
    if (c < 0x20 || c == 0x7f) continue;
    out += static_cast<char>(c);
  }
  if (out.size() > kNameBytes) {
    out.resize(kNameBytes);
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();  // a cut letter
    // With the continuation bytes gone, a lead byte left at the end has lost its letter. For 39
    // ASCII letters and a two-byte one, the cut at 40 leaves the lead byte, and the name ends up
    // with 39 bytes.
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
  }
  auto b = out.find_first_not_of(' '), e = out.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

std::string OperatorSessions::open(const std::string& name, std::chrono::seconds length) {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  std::string id = hex(bytes, sizeof bytes);
  std::lock_guard lock(mutex_);
  const auto now = nowSeconds();
  // Sessions nobody asks for again are cleared out here, so the map and the file don't grow with
  // every login.
  std::erase_if(byHash_, [now](const auto& kv) { return kv.second.expires <= now; });
  byHash_[digest(id)] = {now + length.count(), cleanName(name)};
  save();
  return id;
}

std::optional<std::string> OperatorSessions::find(const std::string& id) {
  if (id.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = byHash_.find(digest(id));
  if (it == byHash_.end()) return std::nullopt;
  // The expiry second itself already counts as expired, as it does in the constructor and in
  // open().
  if (it->second.expires <= nowSeconds()) {
    byHash_.erase(it);
    save();
    return std::nullopt;
  }
  return it->second.name;
}

void OperatorSessions::close(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (byHash_.erase(digest(id))) save();
}

// The caller holds mutex_, as the loop walks byHash_ and the temporary file's name is the same for
// each call.
void OperatorSessions::save() {
  if (file_.empty()) return;
  const std::string tmp = file_ + ".tmp";
  {
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;  // sessions then live until the server stops
    ::fchmod(fileno(f), 0600);
    for (auto& [hash, e] : byHash_) std::fprintf(f, "%s %lld %s\n", hash.c_str(), static_cast<long long>(e.expires), e.name.c_str());
    std::fclose(f);
  }
  std::error_code ec;
  // The rename replaces the old file in one step, so a stop halfway through the writing leaves the
  // previous list in place. With the error_code overload a failure doesn't throw, and the sessions
  // in memory go on.
  std::filesystem::rename(tmp, file_, ec);
}

}  // namespace horror
