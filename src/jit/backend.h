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
    // Functions whose words are never freed (the switch read off for them).
    const std::set<std::string>* kept_words = nullptr;
    bool release_in(const std::string& function) const {
        return release && !(kept_words && kept_words->count(function));
    }
};

// The native code of one program. The back end keeps its own state behind
// `impl`, out of sight of the header's readers.
class CompiledCode {
public:
    using Lookup = void* (*)(const void* impl, std::string_view function);
    using Destroy = void (*)(void* impl);
    CompiledCode(void* impl, Lookup lookup, Destroy destroy) : impl_(impl), lookup_(lookup), destroy_(destroy) {}
    ~CompiledCode() { destroy_(impl_); }
    CompiledCode(const CompiledCode&) = delete;
    CompiledCode& operator=(const CompiledCode&) = delete;

    // Address of a translated function, or null.
    void* address(std::string_view function) const { return lookup_(impl_, function); }

private:
    void* impl_;
    Lookup lookup_;
    Destroy destroy_;
};

using CompileResult = std::variant<std::unique_ptr<CompiledCode>, std::string>;

// The code generator: its name and its compile operation, which returns the
// compiled code or why it refused the program.
struct Backend {
    std::string_view name;
    CompileResult (*compile)(const TranslationInput& in) = nullptr;
};

// asmjit's x86-64 Compiler: no optimisation passes beyond its register
// allocator.
Backend asmjit_backend();

}  // namespace tovu::jit
