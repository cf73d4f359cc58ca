#include "runtime/runner.h"

#include <vector>

#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"
#include "runtime/resolve.h"
#include "runtime/scope.h"
#include "runtime/stack_guard.h"

namespace tovu::runtime {

namespace {

// Evaluates the entry of a loaded program.
std::optional<std::string> run_entry(Interpreter& in) {
    const lang::Expr* entry = nullptr;
    for (auto name : kEntryNames)
        if ((entry = in.pending_globals.find(name))) break;
    if (!entry) {
        for (const auto& [name, e] : in.pending_globals.entries())
            if (e.kind() == lang::Expr::Do) {
                entry = &e;
                break;
            }
    }
    if (!entry) return std::string(kNoEntryMessage);

    // The entry runs on copies, so that code it runs may change the tables.
    lang::Expr body = *entry;
    auto layout = resolve_expr(body);
    std::vector<std::pair<std::string, Value>> globals(in.globals.begin(), in.globals.end());
    Scope env = Scope::from_bindings(std::move(globals));
    env.mark_top_level(in.names_epoch);

    if (in.cancelled()) return std::string("cancelled");
    in.call_stack.emplace_back("start");
    EvalResult r = eval_resolved(in, body, *layout, env);
    if (!r && r.flow().kind == Flow::Runtime) in.save_trace_once();
    in.call_stack.pop_back();
    if (r) return std::nullopt;
    switch (r.flow().kind) {
        case Flow::Return: return std::string("unexpected top-level return");
        case Flow::Break: return std::string("unexpected break at top level");
        case Flow::Runtime: return std::move(r.flow().message);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> run_program(Interpreter& in, const lang::Program& program) {
    if (auto err = interp_load_program(in, program)) return err;
    return run_entry(in);
}

std::optional<std::string> run_program(Interpreter& in, lang::Program&& program) {
    if (auto err = interp_load_program(in, std::move(program))) return err;
    return run_entry(in);
}

namespace {

template <class P>
ProgramOutcome run_in_new_interpreter(P&& program, const std::optional<std::string>& module_dir) {
    ProgramOutcome out;
    run_with_stack(kProgramStackBytes, [&] {
        auto in = interp_new();
        in->base_dir = module_dir;
        out.error = run_program(*in, std::forward<P>(program));
        if (in->error_trace) out.trace = *in->error_trace;
    });
    return out;
}

}  // namespace

ProgramOutcome run_program_in_new_interpreter(const lang::Program& program, const std::optional<std::string>& module_dir) {
    return run_in_new_interpreter(program, module_dir);
}

ProgramOutcome run_program_in_new_interpreter(lang::Program&& program, const std::optional<std::string>& module_dir) {
    return run_in_new_interpreter(std::move(program), module_dir);
}

}  // namespace tovu::runtime
