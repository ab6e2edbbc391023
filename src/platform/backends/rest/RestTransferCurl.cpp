/*
 * Performs one blocking HTTP request with libcurl and sorts the result into answered, failed or
 * nested too deep. Each calling thread keeps its own handle, whose options are set afresh for each
 * request. The body arrives through collect(), which can stop the transfer midway; the Sink then
 * holds the reason that curl's own result code does not give.
 */
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/backends/rest/RestTransfer.h"
#include "platform/core/BoundedJson.h"

namespace horror {

namespace {
std::once_flag curlInit;

// Collects the answer, refusing it as soon as it outgrows the limit or nests too
// deep, so that a hostile answer is never held whole.
struct Sink {
  std::string* body;
  std::size_t limit;
  bool overflow = false;
  JsonDepthScanner depth{};
};

std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  // With a limit of 100 and 90 bytes held, a chunk of 10 still fits and one of 11 is refused.
  // Returning 0 for a non-empty chunk makes curl abort with a write error.
  if (sink->body->size() + size * n > sink->limit) {
    sink->overflow = true;
    return 0;
  }
  // Fed before appending, so the chunk that goes too deep is never stored.
  if (!sink->depth.feed(std::string_view(data, size * n))) return 0;
  sink->body->append(data, size * n);
  return size * n;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// One handle per worker thread, reused so that the connection stays alive.
CURL* workerHandle() {
  std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // thread_local, because a curl handle must not be used by two threads at once; it is cleaned up
  // when its thread ends.
  thread_local std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  return handle.get();
}
}  // namespace

RestTransferResult performRestTransfer(const RestTransfer& t) {
  RestTransferResult a;
  CURL* c = workerHandle();
  if (!c) {
    a.error = "the HTTP client could not be initialised";
    return a;
  }
  // Drops the previous request's options, including pointers to its finished locals, but keeps
  // open connections.
  curl_easy_reset(c);
  char errbuf[CURL_ERROR_SIZE] = {0};
  Sink sink{&a.body, t.maxAnswerBytes};
  curl_easy_setopt(c, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals for timeouts, which is unsuitable in a multi-threaded program.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!t.caBundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, t.caBundle.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(t.totalTimeout.count()));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // An answer that announces its size is refused before any of it is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxAnswerBytes));
  curl_slist* headers = nullptr;
  if (t.body) {
    headers = curl_slist_append(headers, (std::string("Content-Type: ") + t.contentType).c_str());
    if (!t.writerSecret.empty()) headers = curl_slist_append(headers, ("X-Horror-Team-Secret: " + t.writerSecret).c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    // POSTFIELDS alone would send a POST; this puts the caller's verb, such as PUT, in its place.
    // Without a body the request stays curl's default GET.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, t.method);
    // curl does not copy the body, so the caller's string must live until the transfer ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, t.body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body->size()));
  }
  CURLcode rc = curl_easy_perform(c);
  // Read before the result is judged, since an answer refused for its depth still reports its
  // status.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
  // errbuf is a local while the handle lives on, so the pointer is withdrawn.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  if (headers) curl_slist_free_all(headers);

  if (rc != CURLE_OK) {
    if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
      a.error = "the answer is larger than " + std::to_string(t.maxAnswerBytes) + " bytes";
    } else if (sink.depth.tooDeep()) {
      a.tooDeep = true;
      return a;  // with the status the server answered
    } else {
      a.error = std::string("no answer from the database: ") + (errbuf[0] ? errbuf : curl_easy_strerror(rc));
    }
    // A transfer cut off after its headers may already have a status such as 200; it is cleared so
    // that a partial answer does not pass for a whole one.
    a.status = 0;
  } else {
    a.answered = true;
  }
  return a;
}

}  // namespace horror
