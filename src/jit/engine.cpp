#include "jit/engine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "jit/branch_fusion.h"
#include "jit/checks.h"
#include "jit/frames.h"
#include "jit/numtypes.h"

namespace tovu::jit {

std::uint64_t parse_statement_limit(const std::optional<std::string>& text) {
    if (!text) return kDefaultStatementLimit;
    std::string_view s = *text;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return kDefaultStatementLimit;
    for (char c : s)
        if (c < '0' || c > '9') return kDefaultStatementLimit;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return kDefaultStatementLimit;
    return v;
}

bool parse_release(const std::optional<std::string>& text) { return !(text && *text == "0"); }

bool parse_trace(const std::optional<std::string>& text) { return text && *text != "0"; }

BackendChoice parse_backend(const std::optional<std::string>& text) {
    if (!text) return kDefaultBackend;
    if (*text == "llvm") return BackendChoice::Llvm;
    if (*text == "asmjit") return BackendChoice::Asmjit;
    if (*text == "auto") return BackendChoice::Auto;
    return kDefaultBackend;
}

std::variant<JitProgram, std::string> jit_compile(const mir::MirProgram& program, const JitRuntime& runtime,
                                                  const JitOptions& options) {
    if (!program.find("__main__")) return std::string("no top-level code");
    std::set<std::string> compiled;
    JitProgram out;
    for (const auto& f : program.functions) {
        const bool always = f.name == "main" || f.name == "__main__";
        if (!always && !f.blocks.empty() && f.statement_count() > options.statement_limit) continue;
        // The entry code cannot be left to the interpreter on its own; when
        // it is longer than the limit and the default allows, the whole
        // program is, rather than a code generation that takes minutes.
        if (always && f.statement_count() > std::max(options.statement_limit, kDefaultStatementLimit))
            return "entry code of " + std::to_string(f.statement_count()) + " statements";
        if (compiled.insert(f.name).second) out.compiled.push_back(f.name);
    }
    ProgramCheck check = check_program(program, compiled);
    if (check.decline) return *check.decline;
    NumericTypes types = infer_numeric_types(program, compiled, check.result_maybe_unset);
    if (std::getenv("TOVU_JIT_DUMP_IR")) std::fputs(mir::mir_text(program).c_str(), stderr);
    if (options.trace)
        for (const auto& name : out.compiled) std::fprintf(stderr, "jit: %s\n", name.c_str());
    std::unordered_map<std::string, FusedBranches> fused;
    for (const auto& f : program.functions)
        if (compiled.count(f.name) && !fused.count(f.name)) fused.emplace(f.name, jit_branch_fuse(f, types));
    TranslationInput in{program, compiled, types, runtime, options.release, &fused};
    // Under Auto a refusal of asmjit hands the program to LLVM; either way
    // everything is decided before any compiled code runs.
    Backend backend = options.backend == BackendChoice::Llvm ? llvm_backend() : asmjit_backend();
    CompileResult result = backend.compile(in, options.opt_level);
    if (std::holds_alternative<std::string>(result) && options.backend == BackendChoice::Auto) {
        backend = llvm_backend();
        result = backend.compile(in, options.opt_level);
    }
    if (auto* why = std::get_if<std::string>(&result)) return "code generator: " + *why;
    out.code = std::move(std::get<std::unique_ptr<CompiledCode>>(result));
    out.backend = backend.name;
    return out;
}

EntryOutcome jit_run_main(const JitProgram& program) {
    void* entry = program.code ? program.code->address("__main__") : nullptr;
    if (!entry) return EntryOutcome::Missing;
    std::uint64_t result = 0;
    bool ok = run_guarded(reinterpret_cast<std::uint64_t (*)()>(entry), result);
    return ok ? EntryOutcome::Finished : EntryOutcome::Raised;
}

}  // namespace tovu::jit
