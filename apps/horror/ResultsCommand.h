// horror course ... results [--course KEY] [--csv]: the operator page's team table.
#pragma once

#include <string>

#include "platform/services/Database.h"

namespace horror {

// Prints the table of the course KEY (every course with teams when KEY is empty;
// CSV needs one course). 0 when printed, 1 when nothing to print, 2 on a read failure.
// Quiet and lost after these minutes without a report (the page's operator_quiet_after
// and operator_lost_after).
int printResults(DatabaseBackend& db, const std::string& course, bool csv, int quietAfterMinutes = 3,
                 int lostAfterMinutes = 10);

}  // namespace horror
