/*
 * Runs HTTP requests one at a time on a worker thread and delivers each answer through an Async.
 * The public calls check the address on the caller's thread and complete at once if it is bad;
 * otherwise they post a job that blocks in fetchBlocking() and then completes the result. Text
 * requests share sendText(), while getImage() has a job of its own that also decodes the picture
 * on the worker.
 */
#include "platform/backends/web/FetchHttpClient.h"

#include <algorithm>
#include <cctype>

#include "platform/backends/curl/MultipartBody.h"
#include "platform/backends/image/ImageDecode.h"
#include "platform/backends/web/FetchTransfer.h"

namespace horror {

FetchHttpClient::FetchHttpClient(FetchHttpOptions options)
    : options_(options), stopping_(std::make_shared<std::atomic<bool>>(false)), worker_(std::make_unique<SerialWorker>()) {}

FetchHttpClient::~FetchHttpClient() {
  *stopping_ = true;  // jobs still queued answer "shut down" without a request
  // The flag must be set before this, so that jobs starting from now on see it. It is read only at
  // a job's start and does not cut short a request under way.
  worker_.reset();
}

std::string FetchHttpClient::urlProblem(const std::string& url) {
  auto b = url.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "empty address";
  std::string lower = url;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto e = lower.find_last_not_of(" \t\r\n");
  // Tested on the trimmed, lower-case text before the white space check, so " NULL " is reported
  // as a null address.
  if (lower.substr(b, e - b + 1) == "null") return "no address (\"null\")";
  if (b != 0 || e + 1 != url.size()) return "address has surrounding white space";
  auto colon = lower.find("://");
  if (colon == std::string::npos) return "malformed address";
  const std::string scheme = lower.substr(0, colon);
  if (scheme != "http" && scheme != "https") return "address is not http or https";
  // Lower-casing keeps the length, so an offset found in lower also fits url.
  const std::string rest = url.substr(colon + 3);
  const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  const std::string host = authority.substr(authority.find('@') == std::string::npos ? 0 : authority.find('@') + 1);
  if (host.empty() || host[0] == ':') return "address has no host";
  return {};
}

Async<HttpResponse> FetchHttpClient::sendText(std::string url, bool post, std::string body, std::string contentType) {
  Async<HttpResponse> result;
  if (auto problem = urlProblem(url); !problem.empty()) {
    result.complete(HttpResponse{false, 0, {}, problem});
    return result;
  }
  worker_->post([this, stopping = stopping_, result, url = std::move(url), post, body = std::move(body),
                 contentType = std::move(contentType)] {
    if (*stopping) return result.complete(HttpResponse{false, 0, {}, "HTTP client shut down"});
    FetchRequest r;
    r.url = url;
    if (post) {
      r.method = "POST";
      // Only a pointer is passed; the body belongs to the job, which outlives the blocking call.
      r.body = &body;
      r.headers = {"Content-Type", contentType};
    }
    r.timeoutMs = options_.totalTimeoutMs;
    r.maxBodyBytes = options_.maxBodyBytes;
    FetchAnswer a = fetchBlocking(r);
    HttpResponse out;
    out.status = a.status;
    // A 404 arrives with ok false but with its status and body, and with an empty error.
    out.ok = a.answered && a.status >= 200 && a.status < 300;
    out.body = std::move(a.body);
    out.error = std::move(a.error);
    result.complete(std::move(out));
  });
  return result;
}

Async<HttpResponse> FetchHttpClient::get(const std::string& url) { return sendText(url, false, {}, {}); }

Async<HttpResponse> FetchHttpClient::postForm(const std::string& url, const std::vector<FormPart>& parts) {
  // The body and the content type must name the same boundary, so it is made once, from the parts.
  const std::string boundary = makeMultipartBoundary(parts);
  return sendText(url, true, buildMultipartBody(parts, boundary), multipartContentType(boundary));
}

Async<ImageResponse> FetchHttpClient::getImage(const std::string& url) {
  Async<ImageResponse> result;
  if (auto problem = urlProblem(url); !problem.empty()) {
    result.complete(ImageResponse{false, 0, problem, nullptr});
    return result;
  }
  worker_->post([this, stopping = stopping_, result, url] {
    if (*stopping) return result.complete(ImageResponse{false, 0, "HTTP client shut down", nullptr});
    FetchRequest r;
    r.url = url;
    r.timeoutMs = options_.totalTimeoutMs;
    r.maxBodyBytes = options_.maxBodyBytes;
    FetchAnswer a = fetchBlocking(r);
    ImageResponse out;
    // Set before the outcome is known, so a picture that fails to decode still shows its status,
    // such as 200, beside the error.
    out.status = a.status;
    if (!a.answered) {
      out.error = std::move(a.error);
    } else if (a.status < 200 || a.status >= 300) {
      out.error = "HTTP status " + std::to_string(a.status);
    } else if (auto tex = decodeImage(std::string_view(a.body), url, &out.error)) {
      out.ok = true;
      out.texture = std::make_shared<Texture>(std::move(*tex));
    }
    result.complete(std::move(out));
  });
  return result;
}

}  // namespace horror
