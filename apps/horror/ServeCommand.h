// `horror serve`: the local course server for a venue. See ServeCommand.cpp.
#pragma once

#include <CLI/CLI.hpp>

namespace horror {

// Adds the subcommand; it runs from its callback and throws CLI::RuntimeError on failure.
void addServeCommand(CLI::App& app);

}  // namespace horror
