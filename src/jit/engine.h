// The JIT engine: checks a lowered program, compiles every function it can
// run with the interpreter's meaning, and runs "__main__" as native code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jit/backend.h"
#include "jit/runtime.h"
#include "mir/mir.h"

namespace tovu::jit {

inline constexpr std::uint64_t kDefaultStatementLimit = 6000;

// Which code generator compiles: LLVM, asmjit, or asmjit with LLVM taking
// the programs asmjit refuses.
enum class BackendChoice { Llvm, Asmjit, Auto };
inline constexpr BackendChoice kDefaultBackend = BackendChoice::Auto;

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
    // The code generator's level (see llvm_backend).
    int opt_level = 1;
    BackendChoice backend = kDefaultBackend;
    // asmjit translates a function on its first call, so that code never
    // run costs nothing but the checks; the program must then outlive the
    // compiled code.
    bool lazy = false;
};

// TOVU_JIT_MAXSTMTS: an optional "+" and decimal digits that fit in 64 bits;
// anything else (unset included) gives the default.
std::uint64_t parse_statement_limit(const std::optional<std::string>& text);
// TOVU_JIT_FREE: exactly "0" turns frees off.
bool parse_release(const std::optional<std::string>& text);
// TOVU_JIT_TRACE: set to anything but "0" (the empty text too).
bool parse_trace(const std::optional<std::string>& text);
// TOVU_JIT_EAGER: exactly "1" translates every function before the run.
bool parse_eager(const std::optional<std::string>& text);
// TOVU_JIT_BACKEND: exactly "llvm", "asmjit" or "auto"; anything else
// (unset included) gives the default.
BackendChoice parse_backend(const std::optional<std::string>& text);

struct JitProgram {
    std::unique_ptr<CompiledCode> code;
    std::vector<std::string> compiled;  // in program order
    std::string_view backend;           // the code generator's name
};

// The compiled program, or why it was declined.
std::variant<JitProgram, std::string> jit_compile(const mir::MirProgram& program, const JitRuntime& runtime,
                                                  const JitOptions& options);

enum class EntryOutcome { Finished, Raised, Missing };
// Runs "__main__"; Raised when a helper stopped the program with an error.
EntryOutcome jit_run_main(const JitProgram& program);

}  // namespace tovu::jit
