// Finds the file a clip name stands for: an absolute path as it is, a relative one
// below the first scene folder that has it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace horror {

std::optional<std::filesystem::path> findAsset(const std::string& name,
                                               const std::vector<std::filesystem::path>& folders);

}  // namespace horror
