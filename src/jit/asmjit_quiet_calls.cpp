// A compiled function that runs nothing of the program's by name: its
// calls are field reads, forms' constructors, the built-ins compiled code
// does itself, and other such compiled functions. `credit(acct, amount)`
// that builds `Account(acct.id, ..., acct.balance + amount, ...)` is one.
// A call of it between an item read and the list_set that puts the item
// back (`list_set(accts, a, credit(accts[a], amount))`) cannot see the
// caller's list unless it is handed the list, nor change what a name
// means, so the item may be moved out of the list and the callee get the
// record alone, to build the new one over it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "jit/asmjit_fn.h"

namespace tovu::jit::asmjit_impl {

namespace {

// How deep a chain of such calls is followed; deeper chains count as
// running anything.
constexpr int kQuietDepth = 3;

struct QuietWalk {
    const Callees& callees;
    const JitRuntime& rt;
    std::vector<const std::uint64_t*>& guards;
    std::vector<std::size_t> on_the_way;

    void keep(const std::uint64_t* g) {
        if (std::find(guards.begin(), guards.end(), g) == guards.end()) guards.push_back(g);
    }

    bool call(const MirStatement& st, int depth) {
        const MirOperand& callee = st.callee();
        if (callee.tag != MirConstant::FnRef) return false;
        const std::string& name = callee.constant.text;
        // Whether a value is a number (the test of a function's two bodies).
        if (name == mir::kIterationCounts) return true;
        if (auto it = callees.index.find(name); it != callees.index.end()) return function(it->second, depth - 1);
        if (!field_read_name(st, callees).empty()) return true;
        // A match's test and part reads look at the value they are given
        // alone.
        if (name == kPatternTest || name == kPatternPart) return true;
        if (constructor_name(name, callees)) {
            if (!rt.constructor_guard) return false;
            keep(rt.constructor_guard(name));
            return true;
        }
        const std::uint64_t* guard = nullptr;
        if (rt.inline_builtin(name, &guard) == InlineBuiltin::None || !guard) return false;
        keep(guard);
        return true;
    }

    bool function(std::size_t at, int depth) {
        if (depth < 0 || at >= callees.functions.size() || !callees.functions[at] || callees.shapes[at].closure)
            return false;
        // A function already on the way (a recursion) adds nothing.
        if (std::find(on_the_way.begin(), on_the_way.end(), at) != on_the_way.end()) return true;
        on_the_way.push_back(at);
        for (const MirBlock& blk : callees.functions[at]->blocks)
            for (const MirStatement& st : blk.statements)
                if (st.kind == MirStatementKind::Call && !call(st, depth)) return false;
        return true;
    }
};

}  // namespace

bool FnAsm::quiet_call(const MirStatement& st, std::vector<const std::uint64_t*>& guards) const {
    const JitRuntime& rt = in_.runtime;
    if (st.kind != MirStatementKind::Call || st.callee().tag != MirConstant::FnRef || !rt.inline_builtin) return false;
    auto it = code_.callees.index.find(st.callee().constant.text);
    if (it == code_.callees.index.end()) return false;
    std::vector<const std::uint64_t*> found;
    QuietWalk walk{code_.callees, rt, found, {}};
    if (!walk.function(it->second, kQuietDepth)) return false;
    for (const std::uint64_t* g : found)
        if (std::find(guards.begin(), guards.end(), g) == guards.end()) guards.push_back(g);
    return true;
}

}  // namespace tovu::jit::asmjit_impl
