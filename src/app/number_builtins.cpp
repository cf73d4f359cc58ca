#include "app/number_builtins.h"

#include "runtime/builtin_table.h"

namespace tovu::app {

namespace {

// Core built-ins whose every answer is a number (or a failure), whatever
// their arguments. (sqrt, abs, floor, ceil and int are left out: compiled
// code works a call of one out inside the operator that reads its result,
// which a result held as a double would keep apart.)
bool gives_number(runtime::BuiltinId id) {
    using B = runtime::BuiltinId;
    switch (id) {
        case B::len:
        case B::round:
        case B::min:
        case B::max:
        case B::clamp: return true;
        default: return false;
    }
}

}  // namespace

std::set<std::string> number_builtins_of(const mir::MirProgram& program, const lang::Program& items,
                                         std::map<std::string, std::size_t>& item_builtins) {
    item_builtins.clear();
    std::set<std::string> taken;
    for (const auto& f : program.functions) taken.insert(f.name);
    for (const auto& item : items)
        if (item.kind() == lang::Item::Bind) taken.insert(std::get<lang::BindItem>(item.node).name);
    std::set<std::string> out;
    for (const auto& f : program.functions)
        for (const auto& b : f.blocks)
            for (const auto& s : b.statements)
                for (const auto& o : s.operands) {
                    // A name as a value or a text may reach script_load
                    // as well as a call of it.
                    if (o.tag != mir::MirConstant::FnRef && o.tag != mir::MirConstant::Str) continue;
                    const auto id = runtime::find_core_builtin(o.constant.text);
                    if (!id) continue;
                    if (*id == runtime::BuiltinId::script_load) {
                        item_builtins.clear();
                        return {};
                    }
                    if (o.tag != mir::MirConstant::FnRef || taken.count(o.constant.text)) continue;
                    if (gives_number(*id)) out.insert(o.constant.text);
                    if (*id == runtime::BuiltinId::list_push) item_builtins[o.constant.text] = 1;
                    if (*id == runtime::BuiltinId::list_set) item_builtins[o.constant.text] = 2;
                }
    return out;
}

}  // namespace tovu::app
