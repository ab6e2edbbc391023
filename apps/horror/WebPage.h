// The web build's page, served by `horror serve` at "/" beside the course database, so
// that a phone opens http(s)://HOST:PORT/ and plays with no settings (the page takes the
// database from its own origin).
#pragma once

#include <filesystem>
#include <string>

namespace httplib {
class Server;
}

namespace horror {

// The page's files, as `cmake --build --preset web` leaves them.
std::filesystem::path defaultWebPageFolder();

// Answers GET / (index.html) and GET /horror.{js,wasm,worker.js,data} from `folder`, with
// the headers that make the page cross-origin isolated (its threads need that). Other
// paths go on to the database's routes. Nothing is mounted when the folder has no
// index.html; the answer is then the reason, for the one "serving" line.
std::string mountWebPage(httplib::Server& server, const std::filesystem::path& folder);

}  // namespace horror
