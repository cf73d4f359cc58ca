// Process entry of tovudesk: no command line; it always runs tovu/main.tovu
// from its own folder.
#include <cstdio>

#include "app/driver.h"
#include "app/startup.h"
#include "platform/fatal_error.h"

int main() {
    tovu::platform::install_fatal_error_handler();
    tovu::app::install_builtins();
    tovu::app::run_main_file();
    std::fflush(stdout);
    return 0;
}
