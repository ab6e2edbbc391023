/*
 * Opens the course database, either embedded or behind an address, and hands it back as an
 * OpenedDatabase. openCourseDatabase picks the kind from database_url; callers that already know
 * the kind call the other two directly. Success is told by backend, not by error, since a local
 * database can open and still carry an error about its seed.
 */
#include "DatabaseSetup.h"

#include <filesystem>
#include <iostream>

#include "course/CourseSeed.h"
#include "course/PictureAddress.h"
#include "platform/backends/localdb/LocalDatabase.h"
#include "platform/backends/rest/RestDatabase.h"

namespace horror {

OpenedDatabase openLocalDatabase(const std::string& file, const Settings& settings, NewDatabase newSeed) {
  OpenedDatabase out;
  out.description = "local database " + file;
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(file).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  LocalDatabase::Options options;
  options.file = file;
  // Must be asked before LocalDatabase is constructed; a file that exists gets no seed.
  if (!std::filesystem::exists(file)) {
    std::string seedError;
    if (auto seed = CourseSeed::load(CourseSeed::defaultFile(), PictureAddress::writeBase(settings), seedError)) {
      // Builds a new tree, which leaves out the sample course and its code. A seed without an
      // owner record gives an empty one.
      if (newSeed == NewDatabase::OwnerOnly)
        *seed = json{{"owner", seed->value("owner", json::object())}, {"secret_code", json::object()}};
      options.seed = std::move(*seed);
    } else
      out.error = "no sample course: " + seedError;  // the database still opens, empty
  }
  auto db = std::make_shared<LocalDatabase>(options);
  // Replaces an earlier seed error and returns with backend null, which callers test.
  if (auto e = db->openError(); !e.empty()) {
    out.error = e;
    return out;
  }
  if (auto note = db->readOnly(); !note.empty()) std::cerr << note << "\n";
  out.backend = std::move(db);
  return out;
}

OpenedDatabase openRestDatabase(const std::string& address, const Settings& settings) {
  OpenedDatabase out;
  out.description = "course database " + address;
  RestDatabase::Options options;
  options.address = address;
  options.authToken = settings.get("database_auth");
  options.allowTokenOverPlainHttp = settings.get("auth_over_http") == "true";
  // A database_auth token takes precedence: sign-in is set up only without one and with a sign-in
  // address.
  if (options.authToken.empty() && !settings.get("database_signin_url").empty()) {
    out.signIn = std::make_shared<AnonymousSignIn>(AnonymousSignIn::Options{.signInUrl = settings.get("database_signin_url"),
                                                                            .refreshUrl = settings.get("database_refresh_url"),
                                                                            .apiKey = settings.get("database_api_key"),
                                                                            .allowPlainHttp = options.allowTokenOverPlainHttp});
    // The backend and the caller share one sign-in object, so an identity the caller restores is
    // the one requests use.
    options.signIn = out.signIn;
    options.signInReads = settings.get("database_signin_reads") == "true";
  }
  out.backend = std::make_shared<RestDatabase>(options);
  return out;
}

OpenedDatabase openCourseDatabase(const Settings& settings) {
  const std::string url = settings.get("database_url");
  if (url.empty()) return openLocalDatabase(settings.get("local_db_path"), settings);
  return openRestDatabase(url, settings);
}

}  // namespace horror
