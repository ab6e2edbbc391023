// `horror course`: operator commands on a course database. See CourseCommand.cpp.
#pragma once

#include <CLI/CLI.hpp>

namespace horror {

void addCourseCommand(CLI::App& app);

}  // namespace horror
