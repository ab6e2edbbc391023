#include "platform/backends/otp/RawBody.h"

namespace horror {

namespace {
// Set only by preserveRawBody: any copy sent by a client is dropped first.
constexpr const char* kSaved = "X-Horror-Raw-Content-Type";
}  // namespace

void preserveRawBody(const httplib::Request& request) {
  // httplib hands the pre-routing handler its non-const request object as const.
  auto& req = const_cast<httplib::Request&>(request);
  req.headers.erase(kSaved);
  auto it = req.headers.find("Content-Type");
  if (it == req.headers.end()) return;
  std::string original = it->second;
  req.headers.erase("Content-Type");
  req.headers.emplace(kSaved, std::move(original));
  req.headers.emplace("Content-Type", "application/octet-stream");
}

void keepRawBody(httplib::Server& server, std::function<bool(const httplib::Request&)> selects) {
  server.set_pre_routing_handler([selects = std::move(selects)](const httplib::Request& req, httplib::Response&) {
    if (selects(req)) {
      preserveRawBody(req);
    } else {
      const_cast<httplib::Request&>(req).headers.erase(kSaved);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

std::string rawContentType(const httplib::Request& request) {
  if (request.has_header(kSaved)) return request.get_header_value(kSaved);
  return request.get_header_value("Content-Type");
}

}  // namespace horror
