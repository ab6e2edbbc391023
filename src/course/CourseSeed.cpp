/*
 * Reads a JSON tree from disk and rewrites its texts in place before handing it on. The load step
 * rejects a tree whose top is not an object before any text is touched.
 */
#include "course/CourseSeed.h"
#include "platform/core/DataFolder.h"

#include "platform/core/BoundedJson.h"

#include <fstream>
#include <sstream>

namespace horror {

std::string CourseSeed::defaultFile() { return (DataFolder::get().data() / "sample-course.seed.json").string(); }

void CourseSeed::substitute(json& tree, const std::string& imageBase) {
  if (tree.is_string()) {
    std::string s = tree.get<std::string>();
    const std::string token = kImageBaseToken;
    // The search resumes behind the inserted text, so an imageBase that itself holds the token is
    // not expanded again and the loop ends.
    for (auto at = s.find(token); at != std::string::npos; at = s.find(token, at + imageBase.size()))
      s.replace(at, token.size(), imageBase);
    tree = s;
  } else if (tree.is_object() || tree.is_array()) {
    for (auto& child : tree) substitute(child, imageBase);
  }
}

std::optional<json> CourseSeed::load(const std::string& file, const std::string& imageBase, std::string& error) {
  auto tree = readBoundedJsonFile(file, error);
  if (!tree) return std::nullopt;
  if (!tree->is_object()) {
    error = file + ": not a JSON object";
    return std::nullopt;
  }
  substitute(*tree, imageBase);
  return tree;
}

}  // namespace horror
