// The syntax-tree visualiser's reduction of parsed modules: per module the
// functions with the built-ins they call (grouped and classified), the
// type and value declarations and the imports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lang/ast.h"
#include "viz/kinds.h"

namespace tovu::viz {

// One parsed source file as the module loader saw it.
struct SourceModule {
    std::string path;
    const lang::Program* items = nullptr;
};

// A run of neighbouring calls to one name.
struct CallGroup {
    std::string name;
    std::uint64_t count = 0;
    VizKind kind = kFnCallKind;
};

struct FnSummary {
    std::string name;  // qualified with the enclosing modules, "m::f"
    std::vector<std::string> params;
    std::vector<CallGroup> calls;
    std::uint64_t tex_calls = 0;
    std::uint64_t audio_calls = 0;
    std::uint64_t crypto_calls = 0;
    std::uint64_t physics_calls = 0;
    std::uint64_t ai_calls = 0;
    bool has_loop = false;
    bool is_entry = false;
};

struct DeclSummary {
    std::string name;
    std::string text;
};

struct ModuleSummary {
    std::string name;
    std::vector<FnSummary> fns;
    std::vector<DeclSummary> decls;
    std::vector<std::string> uses;
};

struct RenderContext {
    std::string title;
    std::vector<ModuleSummary> modules;
    std::unordered_set<std::string> fn_name_set;
};

using CallList = std::vector<std::pair<std::string, VizKind>>;

// Neighbouring calls to one name merged into a group with their count and
// the kind of the first; f, g, f stays three groups.
std::vector<CallGroup> group_calls(CallList calls);

// Which expressions a walk for calls enters. The whole-tree walk of the
// syntax-tree visualiser enters every expression, records method calls and
// the last segment of a path callee, and counts for loops as loops; the top
// walk of the program visualiser enters only operands, blocks, branches,
// loops, call arguments and arrays, records only identifier callees, and
// only a while is a loop.
enum class CallWalk : std::uint8_t { WholeTree, Top };
void walk_calls(const lang::Expr& expr, CallList& calls, bool& has_loop, CallWalk rules);
void walk_block_calls(const lang::Block& block, CallList& calls, bool& has_loop, CallWalk rules);

void collect_fn_names(const lang::Program& items, std::unordered_set<std::string>& set);
void collect_calls(const lang::Expr& expr, CallList& calls, bool& has_loop);
FnSummary summarize_fn(std::string name, std::vector<std::string> params, const lang::Block& body, bool is_entry);
void summarize_items(const lang::Program& items, const std::string& prefix, std::vector<FnSummary>& fns,
                     std::vector<DeclSummary>& decls, std::vector<std::string>& uses);
bool is_entry_name(std::string_view name);
// The text after the last "/" or "\", or the whole path without one.
std::string module_file_name(std::string_view path);
// The short text of a declared value: a whole number in decimal, any other
// number with two decimals, "\"…\"" for text, "[…]" for a list.
std::string decl_value_text(const lang::Expr& value);
// "2 files · 9 fns · 14 vtex · 3 ai".
std::string astviz_legend(const std::vector<ModuleSummary>& modules);
// The render context of a list of modules; modules that yield nothing are
// dropped.
RenderContext summarize_modules(std::string title, const std::vector<SourceModule>& modules);

}  // namespace tovu::viz
