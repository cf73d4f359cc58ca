// The workstation command frame as command files see it: what a command
// answers, how a file of commands hands its table to the dispatcher, and
// the routing of the prefix families.
//
// Adding a file of core commands: define
//     std::span<const DawCommand> daw_<topic>_commands();
// in builtins/daw_commands_<topic>.cpp and add one line
//     TOVU_DAW_TABLE(daw_<topic>_commands)
// to builtins/daw/daw_command_tables.inc. A prefix family is served by setting
// the handler of its row in builtins/daw_routes.cpp.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_value.h"

namespace tovu::runtime {

struct DawState;

// A command's answer: a value, or an error text that the family raises as
// a runtime error of the program (kept for unknown names and resource
// failures; ordinary failures are answered as values).
struct DawReply {
    DawReply(DawValue v) : value(std::move(v)) {}  // NOLINT: commands return values directly
    static DawReply fail(std::string text) {
        DawReply r(DawValue::none());
        r.error = std::move(text);
        return r;
    }
    DawValue value;
    std::optional<std::string> error;
};

using DawCommandFn = DawReply (*)(DawState& st, const DawArgs& args);

struct DawCommand {
    std::string_view name;
    DawCommandFn fn;
};

// A prefix family's handler: every name with one of its prefixes.
using DawFamilyFn = DawReply (*)(DawState& st, std::string_view name, const DawArgs& args);

struct DawRoute {
    std::string_view prefixes[5];  // empty entries unused
    DawFamilyFn handler;           // null: the family is not built; its names are unknown
    bool whole_name = false;       // the first prefix is a whole name (daw_tune_check)
    // Every name the handler answers (a family with a handler must list
    // them: each needs a row in runtime/workstation_caps.inc).
    std::span<const std::string_view> (*names)() = nullptr;
};

#define TOVU_DAW_TABLE(fn) std::span<const DawCommand> fn();
#include "builtins/daw/daw_command_tables.inc"
#undef TOVU_DAW_TABLE

// The routing table in the order the prefixes are tried.
std::span<const DawRoute> daw_routes();
// The row whose prefix the name has, or null (a core name).
const DawRoute* daw_route_for(std::string_view name);
// Every core command of every table (for tests: duplicates, lengths).
std::span<const DawCommand> daw_core_commands();

// "unknown builtin <name>".
DawReply daw_unknown(std::string_view name);

// Routes one call: a prefix family, a core command, or unknown.
DawReply daw_dispatch(DawState& st, std::string_view name, const DawArgs& args);
// Not handled (nothing) unless the name begins with daw_, fs_ or dlg_.
std::optional<DawReply> daw_prefix_gate(DawState& st, std::string_view name, const DawArgs& args);

// Tests: a command that answers before the tables (nullptr removes it).
void set_daw_command_override_for_test(std::string_view name, DawCommandFn fn);

}  // namespace tovu::runtime
