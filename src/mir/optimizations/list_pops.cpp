// The guide's list without its last item, `bind xs = list_map(list_iota(
// len(xs) - 1), |i| xs[i])`, a stack's pop: lowered, it counts the list,
// makes a list of the indexes and a closure, and builds the whole list anew
// by a call of the closure per item. Where the six statements the lowering
// makes of it stand together, and the three names can mean only their
// built-ins, they become one call of the runtime's, which drops the item in
// place when the list is only the name's.
#include <string>
#include <unordered_map>
#include <vector>

#include "lang/ast.h"
#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool copies(const MirOperand& o, LocalId l) { return o.tag == MirOperand::kCopy && o.local == l; }

// `|i| xs[i]` of one captured name: the closure's function reads the item
// of its capture at its parameter, as its source says.
bool reads_item_of_capture(const MirFunction& f) {
    if (!f.closure || f.captures.size() != 1 || !f.source || f.source->params.size() != 1 || !f.source->body)
        return false;
    const auto* ix = f.source->body->get_if<lang::IndexExpr>();
    const auto* list = ix ? ix->target->get_if<lang::IdentExpr>() : nullptr;
    const auto* at = ix ? ix->index->get_if<lang::IdentExpr>() : nullptr;
    return list && at && list->name == f.captures[0] && at->name == f.source->params[0] &&
           list->name != at->name;
}

// Whether statements k..k+5 of `st` are the pop of one local, each
// temporary read once, by the next.
bool is_pop(const std::vector<MirStatement>& st, std::size_t k, const std::vector<std::size_t>& reads,
            const std::unordered_map<std::string, const MirFunction*>& closures) {
    if (k + 6 > st.size()) return false;
    const MirStatement& len = st[k];
    const MirStatement& less = st[k + 1];
    const MirStatement& iota = st[k + 2];
    const MirStatement& make = st[k + 3];
    const MirStatement& map = st[k + 4];
    const MirStatement& back = st[k + 5];
    if (!calls_named(len, "len", 1) || len.arg(0).tag != MirOperand::kCopy) return false;
    const LocalId xs = len.arg(0).local;
    if (less.kind != MirStatementKind::Binary || less.bin_op() != MirBinOp::Sub || less.operands.size() != 2 ||
        !copies(less.operands[0], len.dest) || !(less.operands[1] == MirOperand::number(1.0)))
        return false;
    if (!calls_named(iota, "list_iota", 1) || !copies(iota.arg(0), less.dest)) return false;
    if (!calls_named(make, kMakeClosure, 2) || make.arg(0).tag != MirConstant::Str || !copies(make.arg(1), xs)) return false;
    const auto fn = closures.find(make.arg(0).constant.text);
    if (fn == closures.end() || !reads_item_of_capture(*fn->second)) return false;
    if (!calls_named(map, "list_map", 2) || !copies(map.arg(0), iota.dest) || !copies(map.arg(1), make.dest)) return false;
    if (back.kind != MirStatementKind::Use || back.dest != xs || back.operands.size() != 1 ||
        !copies(back.operands[0], map.dest))
        return false;
    for (LocalId t : {len.dest, less.dest, iota.dest, make.dest, map.dest})
        if (t == xs || t >= reads.size() || reads[t] != 1) return false;
    return true;
}

}  // namespace

std::size_t mir_pop_lists(std::vector<MirFunction>& functions, const std::set<std::string>& taken) {
    for (const char* name : {"len", "list_iota", "list_map"})
        if (taken.count(name)) return 0;
    // A script loaded while the program runs may give the names another
    // meaning.
    if (names_script_load(functions)) return 0;
    std::unordered_map<std::string, const MirFunction*> closures;
    for (const MirFunction& f : functions) {
        if (f.name == "len" || f.name == "list_iota" || f.name == "list_map") return 0;
        if (f.closure) closures.emplace(f.name, &f);
    }
    std::size_t made = 0;
    for (MirFunction& f : functions) {
        std::vector<std::size_t> reads;
        for (MirBlock& b : f.blocks) {
            std::vector<MirStatement>& st = b.statements;
            for (std::size_t k = 0; k + 6 <= st.size(); ++k) {
                if (!calls_named(st[k], "len", 1)) continue;
                if (reads.empty()) reads = local_read_counts(f);
                if (!is_pop(st, k, reads, closures)) continue;
                // One call whose value the local itself takes, which may
                // hand the local's list over to it (see the JIT's calls).
                const LocalId xs = st[k].arg(0).local;
                MirStatement pop = st[k + 4];
                pop.operands = {MirOperand::fn_ref(std::string(kPopLast)), MirOperand::copy(xs)};
                pop.dest = xs;
                st[k + 5] = std::move(pop);
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(k), st.begin() + static_cast<std::ptrdiff_t>(k + 5));
                ++made;
            }
        }
    }
    return made;
}

}  // namespace tovu::mir
