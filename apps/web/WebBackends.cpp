#include "Backends.h"

#include "platform/backends/web/FetchHttpClient.h"

namespace horror {

std::shared_ptr<HttpClient> makeHttpClient() { return std::make_shared<FetchHttpClient>(); }

void installCameraSource(Engine& engine, const std::string& where) {
  // The page hands camera frames in itself (getUserMedia); a named source is a desktop's.
  engine.log().write("camera: " + where + " cannot be opened in the web build");
}

}  // namespace horror
