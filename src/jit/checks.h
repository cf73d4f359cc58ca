// What the translation can run with exactly the interpreter's meaning. A
// function that fails these checks is left to the interpreter, which runs
// it when compiled code calls it; a program whose entry code fails them (or
// whose names the compiled code could not tell apart) is declined as a
// whole before any of its code runs, so the interpreter road runs it
// instead.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mir/mir.h"

namespace tovu::jit {

struct ProgramCheck {
    // Why the program is declined; nothing when it can be compiled.
    std::optional<std::string> decline;
    // Functions of `compiled` that are not to be compiled after all, each
    // with the reason.
    std::vector<std::pair<std::string, std::string>> interpreted;
    // Functions in which some return is reached without the result being
    // assigned (the result is then unit).
    std::set<std::string> result_maybe_unset;
};

// `compiled` names the functions that will be translated.
ProgramCheck check_program(const mir::MirProgram& program, const std::set<std::string>& compiled);

}  // namespace tovu::jit
