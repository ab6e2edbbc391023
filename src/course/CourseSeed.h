// The seed of a new course database: a JSON tree file (data/sample-course.seed.json)
// whose texts may hold "${image_base_url}", replaced by the image base address
// setting when the seed is loaded.
#pragma once

#include <optional>
#include <string>

#include "platform/services/Database.h"

namespace horror {

class CourseSeed {
 public:
  static constexpr const char* kImageBaseToken = "${image_base_url}";
  // The seed file shipped with the game.
  static std::string defaultFile();
  // The tree of `file` with the token replaced; nothing (and `error` set) when the
  // file cannot be read or is not a JSON object.
  static std::optional<json> load(const std::string& file, const std::string& imageBase, std::string& error);
  // Replaces the token in every text of the tree.
  static void substitute(json& tree, const std::string& imageBase);
};

}  // namespace horror
