// The fixed sample data: the sample owner record and the sample course (five
// missions of the standard assignment at the sample venue, pictures A and B below
// the image base address). Used by the operator's sample writers and by the seed
// of a new local database.
#pragma once

#include <string>

#include "platform/services/Database.h"

namespace horror {

class SampleCourse {
 public:
  static constexpr const char* kPictureA = "velto/image/img_loc_tarem_in_admin_a.png";
  static constexpr const char* kPictureB = "velto/image/img_loc_tarem_in_admin_b.png";

  // "owner": email, name, age, organization and "isSkip" = "true".
  static json owner();
  // The course node ("onwwner_id", identity keys, "set" with the five missions).
  // With `withPictureFlags`, "isImage1" … "isImage5" = "false" are included (the
  // sample writer leaves them out; a seeded course needs them to be downloadable).
  static json course(const std::string& imageBase, const std::string& ownerId, bool withPictureFlags);
  // The standard mission assignment's values for mission 1..5.
  struct Assignment {
    const char* title;
    const char* point;
    const char* ar;
    const char* scene;
  };
  static const Assignment& assignment(int mission);
};

}  // namespace horror
