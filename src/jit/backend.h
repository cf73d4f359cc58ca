// The code generator behind the JIT: turns the checked MIR of a program into
// native functions. Each compiled function takes its parameters as value
// words and returns one word, in the host's calling convention.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "jit/numtypes.h"
#include "jit/runtime.h"
#include "mir/mir.h"

namespace tovu::jit {

struct TranslationInput {
    const mir::MirProgram& program;
    const std::set<std::string>& compiled;  // functions to translate; calls of others go to the runtime
    const NumericTypes& types;
    const JitRuntime& runtime;
    bool release = true;  // free a local's old word when it is overwritten and at return
};

class CompiledCode {
public:
    virtual ~CompiledCode() = default;
    // Address of a translated function, or null.
    virtual void* address(std::string_view function) const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::string_view name() const = 0;
    // The compiled code, or why the back end refused the program.
    virtual std::variant<std::unique_ptr<CompiledCode>, std::string> compile(const TranslationInput& in) = 0;
};

// LLVM's ORC JIT. `opt_level` 0 promotes locals to registers only; 1 and 2
// run LLVM's standard pipelines of those levels.
std::unique_ptr<Backend> make_llvm_backend(int opt_level);

}  // namespace tovu::jit
