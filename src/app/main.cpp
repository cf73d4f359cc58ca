// Process entry of tovudesk: no command line; it always runs tovu/main.tovu
// from its own folder.
#include <cstdio>

#include "app/driver.h"
#include "app/startup.h"
#include "platform/fatal_error.h"
#include "platform/program_end.h"

int main() {
    tovu::platform::install_fatal_error_handler();
    tovu::app::install_builtins();
    tovu::app::run_main_file();
    std::fflush(stdout);
    // Isolates, server connections and background jobs stop before the
    // static state they use is destroyed.
    tovu::platform::end_program(0);
}
