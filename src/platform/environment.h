// Reading and setting process environment variables behind an interface, so
// code that depends on the environment can be tested without touching the
// real one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovu::platform {

class Environment {
public:
    virtual ~Environment() = default;
    // The variable's raw bytes, or nullopt when it is not set. A variable set
    // to the empty text is present.
    virtual std::optional<std::string> get(std::string_view name) const = 0;
    virtual void set(std::string_view name, std::string_view value) = 0;
};

// The environment of this process.
Environment& process_environment();

}  // namespace tovu::platform
