// Process entry of tovudesk: no command line; it always runs tovu/main.tovu
// from its own folder.
#include <cstdio>

#include "app/startup.h"

int main() {
    tovu::app::run_main_file();
    std::fflush(stdout);
    return 0;
}
