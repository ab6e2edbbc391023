// Opens the course database the settings name: the embedded local database at
// `local_db_path` (seeded with the sample course on first use) when `database_url`
// is empty, else the REST client for that address with the `database_auth` token.
#pragma once

#include <memory>
#include <string>

#include "platform/backends/rest/AnonymousSignIn.h"
#include "platform/services/Database.h"
#include "platform/services/Settings.h"

namespace horror {

struct OpenedDatabase {
  std::shared_ptr<DatabaseBackend> backend;  // null when it could not be opened
  std::string description;                   // for messages; never holds the token
  std::string error;
  std::shared_ptr<AnonymousSignIn> signIn;   // set: the phone signs in (its caller keeps it)
};

OpenedDatabase openCourseDatabase(const Settings& settings);
// What a new embedded database starts with: the whole seed (owner record and the
// sample course), or only the seed's owner record (a database for imported courses).
enum class NewDatabase { SampleCourse, OwnerOnly };
// The embedded database in `file`, seeded from the game's seed file when new.
OpenedDatabase openLocalDatabase(const std::string& file, const Settings& settings,
                                 NewDatabase seed = NewDatabase::SampleCourse);
OpenedDatabase openRestDatabase(const std::string& address, const Settings& settings);

}  // namespace horror
