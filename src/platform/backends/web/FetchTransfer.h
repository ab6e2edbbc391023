// One blocking HTTP exchange through the browser's network stack (emscripten's fetch,
// a synchronous request in a worker thread), for the web build's HTTP and database
// clients, which run their requests on worker threads as the native ones do.
//
// The browser offers one time limit for a request, not a separate one for the
// connection: the total limit stands for both. Where the environment has no network
// (Node, which runs the script runner), every request fails as if nothing answered.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace horror {

struct FetchRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // name, value, name, value, ...
  const std::string* body = nullptr;
  unsigned long timeoutMs = 30'000;
  std::size_t maxBodyBytes = 32u << 20;
};

struct FetchAnswer {
  bool answered = false;  // an HTTP answer arrived (any status)
  long status = 0;
  std::string body;
  std::string error;      // why none arrived
};

// Not on the main thread: the browser lets only workers wait for an answer.
FetchAnswer fetchBlocking(const FetchRequest& request);

// The page hands over to a new build and loads again: from here on every request fails
// at once, as one that got no answer (writes stay queued in the store for the next
// load). Each request would be a fetch event for the old build's service worker, and
// the browser switches to the waiting one only once the old one has stood idle; a page
// that keeps polling keeps it busy, and the switch never comes.
void endRequests();

}  // namespace horror
