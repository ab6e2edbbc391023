/*
 * Sends HTTP requests on a fixed set of worker threads and hands the answers back through Async
 * results. A public call checks the address, then queues a job together with an abandon function;
 * a worker runs the job with its own curl handle, or the abandon function answers when the job
 * cannot run. perform does the transfer for text and images alike, with callbacks that can stop it
 * early. The queue and stopping_ are shared under mutex_, while abort_ is an atomic that running
 * transfers poll.
 */
#include "platform/backends/curl/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "platform/backends/curl/MultipartBody.h"
#include "platform/backends/image/ImageDecode.h"

namespace horror {

namespace {

// libcurl wants its global setup finished before other threads use it, so the constructor calls
// this before starting workers; call_once covers several clients.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string trimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Only `a` is lowered, so `b` must be given in lower case. The unsigned char parameter matters:
// tolower is undefined for negative values.
bool equalsNoCase(const std::string& a, const char* b) {
  std::string lower = a;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == b;
}

struct UrlHandle {
  CURLU* h = curl_url();
  ~UrlHandle() { curl_url_cleanup(h); }
};

// Copies the part and frees libcurl's string; a missing part gives an empty string.
std::string urlPart(CURLU* h, CURLUPart part) {
  char* out = nullptr;
  if (curl_url_get(h, part, &out, 0) != CURLUE_OK || !out) return {};
  std::string s = out;
  curl_free(out);
  return s;
}

}  // namespace

// One request with its settings, followed by what the transfer fills in. curl holds pointers into
// it, so it must stay in place until perform returns.
struct CurlHttpClient::Transfer {
  std::string url;
  bool post = false;
  std::string postBody;
  std::string contentType;
  bool imageOnly = false;  // stop as soon as a successful answer is clearly no picture

  CURL* curl = nullptr;
  const std::atomic<bool>* abort = nullptr;
  std::size_t maxBody = 0;
  long status = 0;
  std::string body;
  std::string error;
  bool notImage = false;
  bool tooLarge = false;
};

namespace {

// Receives the body piece by piece. Returning a count other than `n` makes curl fail the transfer,
// and the flag set beforehand tells perform why.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<CurlHttpClient::Transfer*>(user);
  const size_t n = size * count;
  // Tested before appending, so the stored body does not grow past the limit.
  if (t.body.size() + n > t.maxBody) {
    t.tooLarge = true;
    return 0;  // aborts the transfer
  }
  // Lets the format test run once, when the body reaches 8 bytes: after pieces of 5 and 5 bytes it
  // runs on the second, with 10 in hand. A shorter body is left to the decoder.
  const bool hadSignature = t.body.size() >= 8;
  t.body.append(data, n);
  if (t.imageOnly && !hadSignature && t.body.size() >= 8) {
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(t.body.data()), t.body.size());
    // An error page is no picture either, so other statuses pass through and the caller gets the
    // HTTP status as the reason.
    if (status >= 200 && status < 300 && sniffImageFormat(bytes) == ImageFormat::Unknown) {
      t.notImage = true;
      return 0;  // no point downloading the rest
    }
  }
  return n;
}

// A non-zero answer makes curl stop with CURLE_ABORTED_BY_CALLBACK. Relaxed order is enough
// because the flag guards no other data.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<CurlHttpClient::Transfer*>(user);
  return t.abort->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

CurlHttpClient::CurlHttpClient(CurlHttpOptions options) : options_(std::move(options)) {
  globalInit();
  // With no worker, queued jobs would wait until shutdown, so there is at least one.
  const std::size_t n = std::max<std::size_t>(1, options_.workers);
  threads_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) threads_.emplace_back([this] { workerLoop(); });
}

CurlHttpClient::~CurlHttpClient() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker cannot test the flag, miss the change and then sleep
    // through the notify.
    stopping_ = true;
  }
  // Ends running transfers through onProgress, so join need not wait for their full timeout.
  abort_.store(true);
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  // Workers stop taking jobs once stopping; whatever is left is answered here.
  for (auto& [job, abandon] : queue_) abandon();
}

// Takes a job or, once the client is stopping, abandons it at once, so the request still gets an
// answer. The abandon call comes after the lock is released, which keeps the completion of a
// result out of the locked part.
void CurlHttpClient::enqueue(Job job, Abandon abandon) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.emplace_back(std::move(job), std::move(abandon));
      wake_.notify_one();
      return;
    }
  }
  abandon();
}

void CurlHttpClient::workerLoop() {
  // A curl handle must not be used by two threads at once, so each worker has its own. Reusing it
  // lets later requests share open connections.
  CURL* curl = curl_easy_init();
  for (;;) {
    std::pair<Job, Abandon> item;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping comes before queued jobs; the destructor answers those after the join.
      if (stopping_) break;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!curl) {
      // Without a handle nothing can be sent, so the job is answered as abandoned instead of
      // leaving its caller waiting.
      item.second();
      continue;
    }
    // Clears the options of the last request but keeps open connections.
    curl_easy_reset(curl);
    item.first(curl);
  }
  if (curl) curl_easy_cleanup(curl);
}

// Answers an empty string for a usable address, otherwise the reason. It runs before queuing, so a
// bad address takes up no worker.
std::string CurlHttpClient::urlProblem(const std::string& url) {
  const std::string u = trimmed(url);
  if (u.empty()) return "empty address";
  if (equalsNoCase(u, "null")) return "no address (\"null\")";
  if (u != url) return "address has surrounding white space";
  UrlHandle h;
  if (!h.h) return "out of memory";
  // With flags 0 libcurl guesses no scheme, so "host/a.png" already fails here.
  if (curl_url_set(h.h, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "malformed address";
  const std::string scheme = urlPart(h.h, CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") return "address is not http or https";
  if (urlPart(h.h, CURLUPART_HOST).empty()) return "address has no host";
  return {};
}

// Runs one transfer and leaves its outcome in `t`. An HTTP error such as 404 is a completed
// transfer: the status is set and `error` stays empty, so callers must look at both.
void CurlHttpClient::perform(void* handle, Transfer& t) const {
  CURL* curl = static_cast<CURL*>(handle);
  t.curl = curl;
  t.abort = &abort_;
  t.maxBody = options_.maxBodyBytes;
  char errbuf[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(curl, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for DNS timeouts
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Limits redirects too, so an answer cannot lead on to another protocol such as file.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // A limit of 0 or less turns redirects off; to MAXREDIRS alone, -1 would mean no limit.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options_.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options_.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options_.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, options_.userAgent.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

  curl_slist* headers = nullptr;
  if (t.post) {
    headers = curl_slist_append(headers, ("Content-Type: " + t.contentType).c_str());
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl does not copy these bytes, so postBody must stay unchanged until the transfer ends. The
    // explicit size lets a body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.postBody.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody.size()));
  }

  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
  // curl uses the header list during the transfer, so it is freed only now.
  curl_slist_free_all(headers);
  // The handle is reused: drop pointers into this transfer.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

  if (rc == CURLE_OK) return;
  // The server did answer here, so the status is kept; the failures below reset it to 0 and drop
  // the partial body.
  if (t.notImage) {
    t.error = "not a PNG or JPEG image";
    return;
  }
  if (t.tooLarge)
    t.error = "answer larger than " + std::to_string(options_.maxBodyBytes) + " bytes";
  else if (rc == CURLE_ABORTED_BY_CALLBACK)
    t.error = "request cancelled";
  else
    t.error = std::string(curl_easy_strerror(rc)) + (errbuf[0] ? std::string(": ") + errbuf : std::string());
  t.status = 0;
  t.body.clear();
}

namespace {
// Moves body and error out, so `t` is spent afterwards. `ok` needs both an empty error and a 2xx
// status.
HttpResponse toResponse(CurlHttpClient::Transfer& t) {
  HttpResponse r;
  r.status = t.status;
  r.ok = t.error.empty() && t.status >= 200 && t.status < 300;
  r.body = std::move(t.body);
  r.error = std::move(t.error);
  return r;
}
}  // namespace

Async<HttpResponse> CurlHttpClient::sendText(std::string url, bool post, std::string body, std::string contentType) {
  Async<HttpResponse> result;
  if (auto problem = urlProblem(url); !problem.empty()) {
    result.complete(HttpResponse{false, 0, {}, problem});
    return result;
  }
  // Shared ownership keeps the request alive in the queued job after this function has returned.
  auto request = std::make_shared<Transfer>();
  request->url = std::move(url);
  request->post = post;
  request->postBody = std::move(body);
  request->contentType = std::move(contentType);
  enqueue(
      [this, result, request](void* curl) {
        HttpResponse r;
        // An exception leaving a thread function ends the program, so it becomes a failed answer
        // instead.
        try {
          perform(curl, *request);
          r = toResponse(*request);
        } catch (const std::exception& e) {
          r = HttpResponse{false, 0, {}, e.what()};
        }
        result.complete(std::move(r));
      },
      [result] { result.complete(HttpResponse{false, 0, {}, "HTTP client shut down"}); });
  return result;
}

Async<HttpResponse> CurlHttpClient::get(const std::string& url) { return sendText(url, false, {}, {}); }

Async<HttpResponse> CurlHttpClient::postForm(const std::string& url, const std::vector<FormPart>& parts) {
  // The header and the body must name the same boundary, so it is made once and passed to both.
  const std::string boundary = makeMultipartBoundary(parts);
  return sendText(url, true, buildMultipartBody(parts, boundary), multipartContentType(boundary));
}

// Follows the path of sendText, but the worker also decodes the picture, so the caller receives a
// finished texture. On failure the texture stays null and `error` gives the reason.
Async<ImageResponse> CurlHttpClient::getImage(const std::string& url) {
  Async<ImageResponse> result;
  if (auto problem = urlProblem(url); !problem.empty()) {
    result.complete(ImageResponse{false, 0, problem, nullptr});
    return result;
  }
  enqueue(
      [this, result, url](void* curl) {
        ImageResponse r;
        try {
          Transfer t;
          t.url = url;
          t.imageOnly = true;
          perform(curl, t);
          r.status = t.status;
          if (!t.error.empty()) {
            r.error = std::move(t.error);
          } else if (t.status < 200 || t.status >= 300) {
            // perform reports no error for a completed 404, so the text is made here.
            r.error = "HTTP status " + std::to_string(t.status);
          } else if (auto tex = decodeImage(std::string_view(t.body), url, &r.error)) {
            r.ok = true;
            r.texture = std::make_shared<Texture>(std::move(*tex));
          }
        } catch (const std::exception& e) {
          r = ImageResponse{false, 0, e.what(), nullptr};
        }
        result.complete(std::move(r));
      },
      [result] { result.complete(ImageResponse{false, 0, "HTTP client shut down", nullptr}); });
  return result;
}

}  // namespace horror
