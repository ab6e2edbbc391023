// `horror scenes coverage [--scenes DIR]`: lists every registered component type
// that no scene file places, and exits 1 when there is one, so that a component
// nobody can reach in the game does not go unnoticed. `horror scenes list` prints
// each scene with the component types it places.
#include "ScenesCommand.h"
#include "platform/core/DataFolder.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/core/BoundedJson.h"
#include "platform/core/Registry.h"

namespace horror {

namespace {

void collect(const nlohmann::json& object, std::set<std::string>& types) {
  if (!object.is_object()) return;
  if (auto c = object.find("components"); c != object.end() && c->is_array())
    for (auto& comp : *c)
      if (comp.is_object() && comp.contains("type") && comp["type"].is_string()) types.insert(comp["type"]);
  if (auto ch = object.find("children"); ch != object.end() && ch->is_array())
    for (auto& child : *ch) collect(child, types);
}

// Scene name -> component types it places; a file that is not JSON is reported.
std::map<std::string, std::set<std::string>> scan(const std::filesystem::path& dir, bool& ok) {
  std::map<std::string, std::set<std::string>> out;
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    auto name = entry.path().filename().string();
    const std::string suffix = ".scene.json";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    // Bounded: collect() recurses on the children.
    std::string why;
    auto parsed = readBoundedJsonFile(entry.path().string(), why);
    if (!parsed) {
      std::cerr << why << "\n";  // names the file
      ok = false;
      continue;
    }
    const nlohmann::json& doc = *parsed;
    auto& types = out[name.substr(0, name.size() - suffix.size())];
    if (doc.contains("objects") && doc["objects"].is_array())
      for (auto& o : doc["objects"]) collect(o, types);
  }
  if (ec) {
    std::cerr << dir.string() << ": " << ec.message() << "\n";
    ok = false;
  }
  return out;
}

}  // namespace

void addScenesCommand(CLI::App& app) {
  auto* cmd = app.add_subcommand("scenes", "Checks on the game's scene files");
  auto dir = std::make_shared<std::string>(DataFolder::get().scenes().string());
  cmd->add_option("--scenes", *dir, "Folder of scene files");
  cmd->require_subcommand(1);
  auto* coverage = cmd->add_subcommand("coverage", "Registered components that no scene places (exit 1 if any)");
  auto* list = cmd->add_subcommand("list", "Each scene and the component types it places");
  coverage->callback([dir] {
    bool ok = true;
    auto scenes = scan(*dir, ok);
    std::set<std::string> used;
    for (auto& [name, types] : scenes) used.insert(types.begin(), types.end());
    int missing = 0;
    for (const TypeInfo* t : Registry::global().all())
      if (!used.count(t->name)) {
        std::cout << "not in any scene: " << t->name << "\n";
        ++missing;
      }
    std::cout << Registry::global().all().size() << " component types, " << scenes.size() << " scenes, " << missing
              << " not placed\n";
    if (missing || !ok) throw CLI::RuntimeError(1);
  });
  list->callback([dir] {
    bool ok = true;
    for (auto& [name, types] : scan(*dir, ok)) {
      std::cout << name << ":";
      for (auto& t : types) std::cout << " " << t;
      std::cout << "\n";
    }
    if (!ok) throw CLI::RuntimeError(1);
  });
}

}  // namespace horror
