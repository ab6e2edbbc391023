#include "platform/backends/web/FetchTransfer.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <atomic>
#include <cstring>

namespace horror {

namespace {
EM_JS(int, environmentHasNetwork, (), { return typeof XMLHttpRequest !== 'undefined' ? 1 : 0; });

// Set on the page's main thread, read by the threads that make the requests.
std::atomic<bool> requestsEnded{false};
}  // namespace

void endRequests() { requestsEnded = true; }

FetchAnswer fetchBlocking(const FetchRequest& r) {
  FetchAnswer a;
  if (!environmentHasNetwork()) {
    a.error = "no network in this environment";
    return a;
  }
  if (requestsEnded) {
    a.error = "not sent: the page is loading its new build";
    return a;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, r.method.c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
  attr.timeoutMSecs = r.timeoutMs;
  std::vector<const char*> headers;
  for (const auto& h : r.headers) headers.push_back(h.c_str());
  headers.push_back(nullptr);
  attr.requestHeaders = headers.data();
  if (r.body) {
    attr.requestData = r.body->data();
    attr.requestDataSize = r.body->size();
  }
  emscripten_fetch_t* f = emscripten_fetch(&attr, r.url.c_str());
  if (!f) {
    a.error = "the request could not be made";
    return a;
  }
  // A status of 0 is the browser's word for "no answer": refused, timed out, offline,
  // or a cross-origin answer the page may not read.
  if (f->status == 0) {
    a.error = "no answer (network error or time-out after " + std::to_string(r.timeoutMs) + " ms)";
  } else if (f->numBytes > r.maxBodyBytes) {
    a.error = "answer larger than " + std::to_string(r.maxBodyBytes) + " bytes";
  } else {
    a.answered = true;
    a.status = f->status;
    a.body.assign(f->data, static_cast<std::size_t>(f->numBytes));
  }
  emscripten_fetch_close(f);
  return a;
}

}  // namespace horror
