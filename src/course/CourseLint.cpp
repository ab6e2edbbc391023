/*
 * Walks a course tree and gathers problems as lines of text, going on past most of them so that
 * one run shows many. tree() checks keys, the owner record and the code index, then passes each
 * package to course(), which leaves the contents of a mission node to MissionRecord.
 */
#include "course/CourseLint.h"

#include "course/MissionRecord.h"
#include "course/RecordMap.h"

namespace horror {

namespace {
void forbiddenKeys(const json& node, const std::string& path, std::vector<std::string>& out) {
  if (!node.is_object()) return;
  for (auto& [k, v] : node.items()) {
    // The root has an empty path, so its keys get no leading slash: "set" under "a" becomes
    // "a/set".
    std::string p = path.empty() ? k : path + "/" + k;
    if (!isValidDatabaseKey(k)) out.push_back(p + ": key is empty, too long or holds . $ # [ ] / or control characters");
    forbiddenKeys(v, p, out);
  }
}
bool hasCapital(const std::string& s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}
}  // namespace

std::vector<std::string> CourseLint::course(const json& course, const std::string& path) {
  std::vector<std::string> out;
  if (!course.is_object()) {
    out.push_back(path + ": not a course node");
    return out;
  }
  // The contains() test must come first, since operator[] on a const json needs the key to exist.
  const json* set = course.contains("set") ? &course["set"] : nullptr;
  if (!set || !set->is_object()) {
    out.push_back(path + "/set: missing");
    return out;
  }
  for (int m = 1; m <= MissionRecord::kMissions; ++m) {
    const std::string node = MissionRecord::nodeName(m), where = path + "/set/" + node;
    if (!set->contains(node)) {
      out.push_back(where + ": missing");
      // Going on to the next mission keeps one missing node from hiding the problems of the
      // others.
      continue;
    }
    for (auto& p : MissionRecord::problems(m, RecordMap::fromJson(node, (*set)[node]))) out.push_back(where + "/" + p);
  }
  return out;
}

std::vector<std::string> CourseLint::tree(const json& tree) {
  std::vector<std::string> out;
  if (!tree.is_object()) return {"/: not a JSON object"};
  forbiddenKeys(tree, "", out);
  if (!tree.contains("owner") || !tree["owner"].is_object()) out.push_back("owner: missing");
  else if (!tree["owner"].contains("isSkip")) out.push_back("owner/isSkip: missing");

  // A named object, because courses is a reference that must stay valid to the end. With no
  // package node, each code is then reported as pointing at no course.
  const json empty = json::object();
  const json& courses = tree.contains("pacakge") && tree["pacakge"].is_object() ? tree["pacakge"] : empty;
  if (!tree.contains("secret_code") || !tree["secret_code"].is_object()) {
    out.push_back("secret_code: missing");
  } else {
    for (auto& [code, key] : tree["secret_code"].items()) {
      const std::string where = "secret_code/" + code;
      if (hasCapital(code)) out.push_back(where + ": has capital letters; players' lower-cased input never matches it");
      std::string k = RecordMap::textOf(key);
      if (!courses.contains(k)) out.push_back(where + ": points at no course \"" + k + "\"");
    }
  }
  for (auto& [key, c] : courses.items())
    for (auto& p : course(c, "pacakge/" + key)) out.push_back(p);
  return out;
}

}  // namespace horror
