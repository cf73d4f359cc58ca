// The JIT engine: checks a lowered program, compiles every function it can
// run with the interpreter's meaning, and runs "__main__" as native code.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jit/backend.h"
#include "jit/runtime.h"
#include "jit/word.h"
#include "mir/mir.h"

namespace tovu::jit {

inline constexpr std::uint64_t kDefaultStatementLimit = 6000;

struct JitOptions {
    // Functions with more statements run on the interpreter ("main" and
    // "__main__" are always compiled).
    std::uint64_t statement_limit = kDefaultStatementLimit;
    // Off: a local's old word is never freed (copies are still made).
    bool release = true;
    // Names each compiled function on standard error.
    bool trace = false;
    // When set, read once for each compiled function, in program order,
    // before its code is made, in place of `release` and `trace`: a switch
    // changed between two functions takes effect from the next one.
    std::function<bool()> release_switch;
    std::function<bool()> trace_switch;
    // Names whose every call by name gives a number (built-ins nothing of
    // the program can take the name of): their results may be doubles.
    std::set<std::string> number_builtins;
    // Names whose every call by name gives its first argument (a new list
    // when that is no list) with the argument at the index given added or
    // put in as an item and nothing else changed (list_push 1, list_set
    // 2): a list of numbers given a number stays one.
    std::map<std::string, std::size_t> item_builtins;
};

// TOVU_JIT_MAXSTMTS: an optional "+" and decimal digits that fit in 64 bits;
// anything else (unset included) gives the default.
std::uint64_t parse_statement_limit(const std::optional<std::string>& text);
// TOVU_JIT_FREE: exactly "0" turns frees off.
bool parse_release(const std::optional<std::string>& text);
// TOVU_JIT_TRACE: set to anything but "0" (the empty text too).
bool parse_trace(const std::optional<std::string>& text);

// How a compiled function takes its words: its parameter count, and which
// parameters (bit i for parameter i + 1) and whether its result travel as
// doubles, being proved numbers. A closure's function takes its captured
// words after its parameters and is reached only through closure values.
struct FunctionShape {
    std::uint64_t params = 0;
    std::uint64_t number_params = 0;
    bool number_result = false;
    bool closure = false;
};

struct JitProgram {
    std::unique_ptr<CompiledCode> code;
    std::vector<std::string> compiled;  // in program order
    std::string_view backend;           // the code generator's name
    // Every compiled function by name.
    std::map<std::string, FunctionShape, std::less<>> shapes;
    // The names of all the program's functions, in program order, those
    // left to the interpreter included.
    std::vector<std::string> names;
    // Boxes and unboxes the numbers that jit_call_function passes.
    JitRuntime runtime;
};

// A program that passed the checks: which functions are translated and
// what translating them reads. It refers to the program, which must outlive
// it.
struct JitPlan {
    struct Tables;
    const mir::MirProgram* program = nullptr;
    std::shared_ptr<Tables> tables;
    JitOptions options;
};

// Decides, before anything of the program runs, whether the JIT can give it
// the interpreter's meaning: the plan, or why the program is declined (the
// interpreter road then runs it).
std::variant<JitPlan, std::string> jit_check(const mir::MirProgram& program, const JitRuntime& runtime,
                                             const JitOptions& options);
// Translates every function of the plan, in program order, and finalises
// the code. A failure here is the code generator's own fault: nothing is
// left to decline by then.
std::variant<JitProgram, std::string> jit_translate(const JitPlan& plan);
// Both steps at once: the compiled program, or why it was declined or could
// not be translated.
std::variant<JitProgram, std::string> jit_compile(const mir::MirProgram& program, const JitRuntime& runtime,
                                                  const JitOptions& options);

enum class EntryOutcome { Finished, Raised, Missing };
struct EntryRun {
    EntryOutcome outcome = EntryOutcome::Missing;
    JitWord word = kUnitWord;
};
// Runs the entry code, "__main__", with no argument words: its result word,
// or the unit word when nothing runs (no compiled entry) or a helper stopped
// the program with an error (Raised). A program function named "main" or
// "start" is a helper that the entry code may call, never the entry.
EntryRun jit_call_entry(const JitProgram& program);
inline EntryOutcome jit_run_main(const JitProgram& program) { return jit_call_entry(program).outcome; }

// The finalised code of the compiled function `name`, or null when no
// compiled function has that name.
void* jit_lookup_function(const JitProgram& program, std::string_view name);
// Calls the compiled function `name` with up to three argument words, in
// order (a missing one is the unit word; one more than it takes is not
// passed) and returns its word. The unit word when no compiled function
// has that name, when it is a closure's function or takes more than three
// parameters, or when a helper stopped it with an error.
JitWord jit_call_function(const JitProgram& program, std::string_view name, std::span<const JitWord> args);

}  // namespace tovu::jit
