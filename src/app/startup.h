// Process start-up: find and read tovu/main.tovu beside the executable,
// run it, and turn a failure into tovudesk.log, standard error and exit
// status 1.
#pragma once

#include <string_view>

#include "app/driver.h"

namespace tovu::app {

// Returns only when the program ran to its end; every failure goes through
// fatal_exit. After reading the main file it turns on backtraces in
// fatal-error reports (platform::kBacktraceVariable).
void run_main_file(const Roads& roads);
void run_main_file();

// Rewrites tovudesk.log in the working directory with `text`, writes `text`
// and a line feed to standard error, and exits with status 1.
[[noreturn]] void fatal_exit(std::string_view text);

}  // namespace tovu::app
