/*
 * Answers whether standard error is a terminal by asking isatty at each call, through one shared
 * stateless object.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace tovu::platform {

namespace {

class ProcessTerminal final : public Terminal {
public:
    bool stderr_is_terminal() const override { return ::isatty(STDERR_FILENO) == 1; }
};

}  // namespace

const Terminal& process_terminal() {
    static const ProcessTerminal term;
    return term;
}

}  // namespace tovu::platform
