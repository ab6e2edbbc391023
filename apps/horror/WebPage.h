// The web build's page, served by `horror serve` at "/" beside the course database, so
// that a phone opens http(s)://HOST:PORT/ and plays with no settings (the page takes the
// database from its own origin).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/backends/server/CourseServer.h"

namespace horror {

// The page's files, as `cmake --build --preset web` leaves them.
std::filesystem::path defaultWebPageFolder();

// Answers GET / (index.html), GET /horror.{js,wasm,worker.js,data} and the service worker
// /sw.js from `folder` (each file with the build's name, X-Horror-Build, from build-id), with
// the headers that make the page cross-origin isolated (its threads need that); other
// paths go on to the database's routes. None when the folder has no index.html: `why`
// then says so, for the one "serving" line.
std::optional<CourseServer::Route> webPageRoute(const std::filesystem::path& folder, std::string& why);

}  // namespace horror
