// `horror scenes`: checks on the game's scene files. See ScenesCommand.cpp.
#pragma once

#include <CLI/CLI.hpp>

namespace horror {

void addScenesCommand(CLI::App& app);

}  // namespace horror
