// Questions about the process's terminal.
#pragma once

namespace tovu::platform {

class Terminal {
public:
    virtual ~Terminal() = default;
    // True when standard error is connected to a terminal.
    virtual bool stderr_is_terminal() const = 0;
};

// The terminal of this process.
const Terminal& process_terminal();

}  // namespace tovu::platform
