/*
 * Collects the program's own names and the functions due for compilation, runs the number proof,
 * and hands names and proof to the MIR split pass.
 */
#include "jit/number_bodies.h"

#include <set>
#include <string>
#include <variant>

#include "jit/numtypes.h"
#include "mir/optimizations/passes.h"

namespace tovu::jit {

void give_number_bodies(mir::MirProgram& program, const lang::Program& items, const JitOptions& options) {
    if (mir::names_script_load(program.functions)) return;
    std::set<std::string> taken;
    for (const lang::Item& item : items) {
        if (const auto* f = std::get_if<lang::FnItem>(&item.node)) taken.insert(f->name);
        if (const auto* b = std::get_if<lang::BindItem>(&item.node)) taken.insert(b->name);
    }
    // The functions the code generator will take, as jit_check picks them.
    std::set<std::string> compiled;
    // The limit is inclusive: at 500, a function of 500 statements is in and one of 501 is out.
    for (const auto& f : program.functions)
        if (f.name == "main" || f.name == "__main__" || f.blocks.empty() ||
            f.statement_count() <= options.statement_limit)
            compiled.insert(f.name);
    // With the empty set, only closures' results start out as possibly unset.
    const NumericTypes types =
        infer_numeric_types(program, compiled, {}, options.number_builtins, options.item_builtins);
    // The proof predates the split, so a function name it has no entry for answers false.
    mir::mir_split_number_params(program.functions, taken, [&](const mir::MirFunction& f, mir::LocalId p) {
        return types.is_number(f.name, p);
    });
}

}  // namespace tovu::jit
