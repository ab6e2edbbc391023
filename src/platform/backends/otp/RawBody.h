// cpp-httplib parses multipart/form-data bodies itself and then gives handlers only
// its reading of the parts, never the bytes. Handlers that must see the body as
// sent (our own stricter parser, exact comparisons) install this pre-routing
// step: for the requests it selects, the Content-Type is moved aside so that
// httplib stores the body unparsed in `Request::body`, and `rawContentType()`
// gives the original header back.
//
// httplib keeps one pre-routing handler per server: installing this replaces any
// other, so a server that needs its own should call `preserveRawBody` from it.
#pragma once

#include <httplib.h>

#include <functional>
#include <string>

namespace horror {

// Moves the Content-Type of a selected request aside (the request object is the
// server's own, mutable one; httplib passes it on as const).
void preserveRawBody(const httplib::Request& request);

// Installs a pre-routing handler calling preserveRawBody for every request that
// `selects` accepts.
void keepRawBody(httplib::Server& server, std::function<bool(const httplib::Request&)> selects);

// The Content-Type the client sent, for a request passed through preserveRawBody;
// otherwise the request's Content-Type.
std::string rawContentType(const httplib::Request& request);

}  // namespace horror
