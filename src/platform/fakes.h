// Stand-ins for the platform interfaces, for tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/terminal.h"

namespace tovu::platform {

// An environment held in a map; starts empty.
class FakeEnvironment final : public Environment {
public:
    FakeEnvironment() = default;
    // If a name is listed twice the first value stays, as std::map does not overwrite on
    // construction; set() does replace.
    FakeEnvironment(std::initializer_list<std::pair<const std::string, std::string>> vars) : vars_(vars) {}
    std::optional<std::string> get(std::string_view name) const override;
    void set(std::string_view name, std::string_view value) override;
    void unset(std::string_view name);

private:
    // The transparent std::less<> lets find() take a string_view without building a std::string.
    std::map<std::string, std::string, std::less<>> vars_;
};

// Answers with the value fixed at construction, so both cases can be tested wherever the tests
// run.
class FakeTerminal final : public Terminal {
public:
    explicit FakeTerminal(bool stderr_tty = false) : stderr_tty_(stderr_tty) {}
    bool stderr_is_terminal() const override { return stderr_tty_; }

private:
    bool stderr_tty_;
};

}  // namespace tovu::platform
