// The program visualiser's material from one source file's top-level
// items: a card per function with the built-ins it calls, grouped and
// classified, and the numeric constants with their values as text. Imports
// are not followed and nested modules are not entered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ast.h"
#include "viz/ast_summary.h"

namespace tovu::viz {

struct FnCard {
    std::string name;
    std::vector<std::string> params;  // empty for a function written with bind
    std::vector<CallGroup> groups;
    std::uint64_t tex_calls = 0;    // kinds 0 to 14
    std::uint64_t audio_calls = 0;  // kinds 16 to 20
    bool has_loop = false;          // a while loop was met
    bool is_entry = false;
};

struct ConstEntry {
    std::string name;
    std::string value;
};

struct ProgramSummary {
    std::vector<FnCard> cards;  // functions written with bind, then fn items
    std::vector<ConstEntry> constants;
};

// Records the calls of identifiers in binary operands, blocks, branches,
// loops, calls' arguments and arrays; a while sets the loop flag.
void gather_calls(const lang::Expr& expr, CallList& calls, bool& has_loop);
FnCard make_fn_card(std::string name, std::vector<std::string> params, CallList calls, bool has_loop, bool is_entry);
bool is_program_entry_name(std::string_view name);
// A whole number as a saturated 64-bit integer, any other with two decimals.
std::string constant_value_text(double value);
ProgramSummary summarize_program(const lang::Program& items);

}  // namespace tovu::viz
