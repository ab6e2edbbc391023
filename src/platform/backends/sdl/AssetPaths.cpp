/*
 * Resolves an asset name to an existing path, trying the folders in order so that an earlier one
 * hides a later one, and gives nothing when no file matches.
 */
#include "platform/backends/sdl/AssetPaths.h"

namespace horror {

std::optional<std::filesystem::path> findAsset(const std::string& name,
                                               const std::vector<std::filesystem::path>& folders) {
  if (name.empty()) return std::nullopt;
  std::filesystem::path p(name);
  std::error_code ec;
  if (p.is_absolute()) return std::filesystem::exists(p, ec) ? std::optional(p) : std::nullopt;
  // A relative name stays inside the scene folders.
  for (auto& part : p)
    if (part == "..") return std::nullopt;
  for (auto& dir : folders) {
    auto candidate = dir / p;
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

}  // namespace horror
