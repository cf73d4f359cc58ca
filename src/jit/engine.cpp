/*
 * Turns a lowered program into native code in two steps and then runs it. jit_check picks the
 * functions to compile, lets check_program and the type inference judge them, and keeps the
 * findings in JitPlan::Tables; jit_translate hands those to the backend and records each
 * function's calling shape in JitProgram. Calls look a function up by name and enter it under
 * run_guarded, so a helper's raise comes back as an outcome. The shapes must agree with the
 * signatures the backend emits, because raw code addresses are cast by them.
 */
#include "jit/engine.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "jit/asmjit_backend.h"
#include "jit/branch_fusion.h"
#include "jit/checks.h"
#include "jit/frames.h"
#include "jit/numtypes.h"

namespace tovu::jit {

std::uint64_t parse_statement_limit(const std::optional<std::string>& text) {
    if (!text) return kDefaultStatementLimit;
    std::string_view s = *text;
    // from_chars accepts no plus sign, so one is dropped here: "+70" gives 70, while "++70" fails
    // the digit test and gives the default.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return kDefaultStatementLimit;
    for (char c : s)
        if (c < '0' || c > '9') return kDefaultStatementLimit;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Overflow ends here: 18446744073709551616 is all digits but one too large for 64 bits, so
    // `ec` is set and the default is returned.
    if (ec != std::errc() || p != s.data() + s.size()) return kDefaultStatementLimit;
    return v;
}

bool parse_release(const std::optional<std::string>& text) { return !(text && *text == "0"); }

bool parse_trace(const std::optional<std::string>& text) { return text && *text != "0"; }

// What translation reads, fixed by the checks.
struct JitPlan::Tables {
    // Holds the same names as `compiled`, which has lost the program's order; a name dropped from
    // one must be dropped from the other.
    std::vector<std::string> compiled_in_order;
    std::set<std::string> compiled;
    // The functions left to the interpreter, with the reason.
    std::vector<std::pair<std::string, std::string>> interpreted;
    NumericTypes types;
    JitRuntime runtime;
};

std::variant<JitPlan, std::string> jit_check(const mir::MirProgram& program, const JitRuntime& runtime,
                                             const JitOptions& options) {
    // On a machine the code generator cannot emit code for, the
    // interpreter road still runs every program.
    if (auto why = asmjit_host_refusal()) return *why;
    auto tables = std::make_shared<JitPlan::Tables>();
    for (const auto& f : program.functions) {
        const bool always = f.name == "main" || f.name == "__main__";
        // Only a count above the limit leaves a function out: with a limit of 6000, one of exactly
        // 6000 statements stays in.
        if (!always && !f.blocks.empty() && f.statement_count() > options.statement_limit) continue;
        // A repeated name is listed once, so it is neither traced nor reported as compiled twice.
        if (tables->compiled.insert(f.name).second) tables->compiled_in_order.push_back(f.name);
    }
    ProgramCheck check = check_program(program, tables->compiled);
    if (check.decline) return *check.decline;
    tables->interpreted = program.functions_left_to_interpreter;
    // These names must be gone before the inference below, which is given the set of functions
    // that really get compiled.
    for (auto& [name, why] : check.interpreted) {
        tables->compiled.erase(name);
        std::erase(tables->compiled_in_order, name);
        tables->interpreted.emplace_back(name, std::move(why));
    }
    tables->runtime = runtime;
    tables->types = infer_numeric_types(program, tables->compiled, check.result_maybe_unset, options.number_builtins,
                                        options.item_builtins);
    JitPlan plan;
    plan.program = &program;
    plan.tables = std::move(tables);
    plan.options = options;
    return plan;
}

std::variant<JitProgram, std::string> jit_translate(const JitPlan& plan) {
    const mir::MirProgram& program = *plan.program;
    const JitPlan::Tables& tables = *plan.tables;
    const JitOptions& options = plan.options;
    const NumericTypes& types = tables.types;
    JitProgram out;
    out.compiled = tables.compiled_in_order;
    if (std::getenv("TOVU_JIT_DUMP_IR")) std::fputs(mir::mir_text(program).c_str(), stderr);
    // The switches, for each function in program order: reference counting,
    // then the trace line.
    std::set<std::string> kept_words;
    for (const auto& name : out.compiled) {
        if (!(options.release_switch ? options.release_switch() : options.release)) kept_words.insert(name);
        // A trace nobody can read is a run nobody can follow: a lost line
        // ends the run like any other fault of the compile.
        if ((options.trace_switch ? options.trace_switch() : options.trace) &&
            std::fprintf(stderr, "jit: %s\n", name.c_str()) < 0)
            return "trace: the line of " + name + " could not be written to standard error";
    }
    // The emptiness test comes first, so the trace switch is read this one extra time only when
    // there are interpreted functions to name.
    if (!tables.interpreted.empty() && (options.trace_switch ? options.trace_switch() : options.trace))
        for (const auto& [name, why] : tables.interpreted)
            if (std::fprintf(stderr, "jit: interpreted: %s: %s\n", name.c_str(), why.c_str()) < 0)
                return "trace: the line of " + name + " could not be written to standard error";
    // `kept_words` is passed by address and must be complete and alive while the backend compiles.
    TranslationInput in{program, tables.compiled, types, tables.runtime, true, &kept_words};
    const Backend backend = asmjit_backend();
    CompileResult result = backend.compile(in);
    if (auto* why = std::get_if<std::string>(&result)) return "code generator: " + *why;
    out.code = std::move(std::get<std::unique_ptr<CompiledCode>>(result));
    out.backend = backend.name;
    // The shapes follow the rule the code generator gives its functions.
    for (const auto& f : program.functions) {
        out.names.push_back(f.name);
        // When a name occurs twice, the first function gives the shape, matching the index
        // check_program builds.
        if (!tables.compiled.count(f.name) || out.shapes.count(f.name)) continue;
        FunctionShape shape;
        shape.params = f.param_count;
        shape.closure = f.closure;
        if (!f.closure) {
            // Parameter p sits at bit p - 1, so numbers in parameters 1 and 3 give binary 101,
            // that is 5. The bound of 64 keeps the shift within the mask's width.
            for (mir::LocalId p = 1; p <= f.param_count && p <= 64; ++p)
                if (types.is_number(f.name, p)) shape.number_params |= std::uint64_t{1} << (p - 1);
            // The entry's result stays a word even when proved a number, since jit_call_entry
            // calls it through a pointer returning an integer.
            shape.number_result = f.name != "__main__" && types.is_number(f.name, 0);
        }
        out.shapes.emplace(f.name, shape);
    }
    out.runtime = tables.runtime;
    return out;
}

std::variant<JitProgram, std::string> jit_compile(const mir::MirProgram& program, const JitRuntime& runtime,
                                                  const JitOptions& options) {
    auto plan = jit_check(program, runtime, options);
    if (auto* why = std::get_if<std::string>(&plan)) return std::move(*why);
    return jit_translate(std::get<JitPlan>(plan));
}

EntryRun jit_call_entry(const JitProgram& program) {
    void* entry = jit_lookup_function(program, "__main__");
    if (!entry) return {};
    EntryRun run;
    std::uint64_t result = 0;
    if (run_guarded(reinterpret_cast<std::uint64_t (*)()>(entry), result)) {
        run.outcome = EntryOutcome::Finished;
        run.word = result;
    } else {
        run.outcome = EntryOutcome::Raised;
    }
    return run;
}

void* jit_lookup_function(const JitProgram& program, std::string_view name) {
    // A non-null result implies a shape, which lets jit_call_function dereference its find without
    // a test.
    if (!program.code || !program.shapes.count(name)) return nullptr;
    return program.code->address(name);
}

namespace {

struct ShapedCall {
    void* fn;
    // Both references borrow from the JitProgram, so this is only for use within one call.
    const FunctionShape& shape;
    const JitRuntime& runtime;
    JitWord words[3];
};

// Calls `call.fn` with the words from `a` on, each as the function takes
// it; `a` are those passed so far.
template <class... A>
JitWord call_shaped(const ShapedCall& call, A... a) {
    // Each step appends one argument and recurses, so the pack A grows into the signature the
    // address is cast to. With two parameters and number_params of binary 10, A goes from empty to
    // (JitWord) to (JitWord, double); then i equals params and the call is made. The compile-time
    // bound of 3 stops the instantiation and keeps the index inside `words`.
    constexpr std::size_t i = sizeof...(A);
    if constexpr (i < 3) {
        if (i < call.shape.params) {
            const JitWord w = call.words[i];
            if (!(call.shape.number_params >> i & 1)) return call_shaped(call, a..., w);
            const double d = is_number_word(w) ? std::bit_cast<double>(w) : call.runtime.unbox_number(w);
            return call_shaped(call, a..., d);
        }
    }
    if (!call.shape.number_result) return reinterpret_cast<JitWord (*)(A...)>(call.fn)(a...);
    const double d = reinterpret_cast<double (*)(A...)>(call.fn)(a...);
    // Not every double can serve as its own word, so the others are boxed by the runtime.
    return number_fits_word(d) ? std::bit_cast<JitWord>(d) : call.runtime.box_number(d);
}

}  // namespace

JitWord jit_call_function(const JitProgram& program, std::string_view name, std::span<const JitWord> args) {
    void* fn = jit_lookup_function(program, name);
    if (!fn) return kUnitWord;
    const FunctionShape& shape = program.shapes.find(name)->second;
    // A closure's function also expects captured words, which a call by name cannot supply, and
    // `words` has room for three.
    if (shape.closure || shape.params > 3) return kUnitWord;
    ShapedCall call{fn, shape, program.runtime, {kUnitWord, kUnitWord, kUnitWord}};
    for (std::size_t i = 0; i < args.size() && i < 3; ++i) call.words[i] = args[i];
    std::uint64_t result = kUnitWord;
    // The lambda captures nothing, so it converts to the plain function pointer run_guarded takes;
    // `call` travels as the context.
    if (!run_guarded([](void* c) { return call_shaped(*static_cast<const ShapedCall*>(c)); }, &call, result))
        return kUnitWord;
    return result;
}

}  // namespace tovu::jit
