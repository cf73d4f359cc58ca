// What the translation can run with exactly the interpreter's meaning. A
// program that fails these checks is declined as a whole before any of its
// code runs, so the interpreter road runs it instead.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "mir/mir.h"

namespace tovu::jit {

struct ProgramCheck {
    // Why the program is declined; nothing when it can be compiled.
    std::optional<std::string> decline;
    // Functions in which some return is reached without the result being
    // assigned (the result is then unit).
    std::set<std::string> result_maybe_unset;
};

// `compiled` names the functions that will be translated.
ProgramCheck check_program(const mir::MirProgram& program, const std::set<std::string>& compiled);

}  // namespace tovu::jit
