// The command line's conventions, shared by every command: `--version`,
// `horror help [COMMAND...]`, and usage faults reported in one line naming the
// fault, with exit status 2. A command's own failure keeps its own status.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>

namespace horror {

inline constexpr int kUsageError = 2;

// Adds `--version` and the `help` command to the program's top-level App.
void addConventions(CLI::App& app, const std::string& version);

// Parses (and so runs the commands bound as callbacks). Returns the exit status
// when the program is done (help, version, a usage fault, a command that ran),
// nullopt when the caller goes on with a command it runs itself.
std::optional<int> parseCommandLine(CLI::App& app, int argc, char** argv, std::ostream& out, std::ostream& err);

// A validator for a port option: a whole number 0..65535 (0: a free one).
CLI::Validator portNumber();
// A validator for a rate or factor: a finite decimal number above 0.
CLI::Validator aboveZero();
// A validator for a file that must be there ("FILE does not exist").
CLI::Validator existingFile();

}  // namespace horror
