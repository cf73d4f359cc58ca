// `list_map(list_iota(n), |i| xs[i])`, `list_map(list_iota(n), |i| 0)`: the
// guide's part of a list and its list of n equal items. Lowered, the map
// is handed a list of the n indexes made for it alone, which it reads once
// and lets go. Where the list's count, the closure and the map stand
// together in one block (only the closure made between the count and the
// map, which runs nothing), and the names can mean only their built-ins,
// the two calls become one of the runtime's, which answers the items the
// closure reads straight from its place and makes the list of indexes
// only where it has to call the closure.
#include <string>
#include <vector>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool reads_local_of(const MirOperand& o, LocalId l) { return o.reads_local() && o.local == l; }

}  // namespace

std::size_t mir_map_counts(std::vector<MirFunction>& functions, const std::set<std::string>& taken) {
    for (const char* name : {"list_iota", "list_map"})
        if (taken.count(name)) return 0;
    if (names_script_load(functions)) return 0;
    for (const MirFunction& f : functions)
        if (f.name == "list_iota" || f.name == "list_map") return 0;
    std::size_t made = 0;
    for (MirFunction& f : functions) {
        std::vector<std::size_t> reads;
        for (MirBlock& b : f.blocks) {
            std::vector<MirStatement>& st = b.statements;
            for (std::size_t k = 0; k + 1 < st.size(); ++k) {
                if (!calls_named(st[k], "list_iota", 1)) continue;
                const LocalId indexes = st[k].dest;
                // The map right after the count, or after the closure's
                // making, which reads and changes nothing the count reads.
                std::size_t m = k + 1;
                if (st[m].kind == MirStatementKind::Call && st[m].callee().tag == MirConstant::FnRef &&
                    st[m].callee().constant.text == kMakeClosure) {
                    const MirOperand& count = st[k].arg(0);
                    if (count.reads_local() && st[m].dest == count.local) continue;
                    ++m;
                }
                if (m >= st.size() || !calls_named(st[m], "list_map", 2) || !reads_local_of(st[m].arg(0), indexes) ||
                    reads_local_of(st[m].arg(1), indexes) || st[m].dest == indexes)
                    continue;
                if (reads.empty()) reads = local_read_counts(f);
                if (indexes == 0 || indexes >= reads.size() || reads[indexes] != 1 || indexes <= f.param_count)
                    continue;
                MirStatement call = st[m];
                call.operands = {MirOperand::fn_ref(std::string(kMapCount)), st[k].arg(0), st[m].arg(1)};
                st[m] = std::move(call);
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(k));
                ++made;
            }
        }
    }
    return made;
}

}  // namespace tovu::mir
