/*
 * Supplies the libcurl HTTP client and installs the OpenCV camera source on an engine, through
 * one-line functions.
 */
#include "Backends.h"

#include "platform/backends/curl/CurlHttpClient.h"
#include "platform/backends/opencv/CameraSystem.h"

namespace horror {

std::shared_ptr<HttpClient> makeHttpClient() { return std::make_shared<CurlHttpClient>(); }

void installCameraSource(Engine& engine, const std::string& where) { installCamera(engine, where); }

}  // namespace horror
