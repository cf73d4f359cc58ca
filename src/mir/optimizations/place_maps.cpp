// `list_map(list_iota(n), |j| ...)`, the guide's map over the places of a
// list (`|j| r[j] - f * prow[j]`, a row of a table rebuilt at every step
// of an elimination): lowered, it makes a list of n numbers only for the
// map to walk it and let it go. Where the iota's list is read by that map
// alone, with nothing between the two but closures made, and the names can
// mean only their built-ins, the two become one call of the runtime's,
// `__tovu_map_places(n, f)`, which works a closure of sums out over the
// places themselves and otherwise makes the list and maps it as written.
#include <string>
#include <vector>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool calls_named(const MirStatement& s, std::string_view name, std::size_t argc) {
    return s.kind == MirStatementKind::Call && s.callee().tag == MirConstant::FnRef &&
           s.callee().constant.text == name && s.arg_count() == argc;
}

bool reads_place_local(const MirOperand& o, LocalId l) {
    return (o.tag == MirOperand::kCopy || o.tag == MirOperand::kMove) && o.local == l;
}

// Closures made between the list and its map, at most: the closure given
// to the map is made right after its list, and one it captures may be too.
constexpr std::size_t kMostBetween = 3;

// The map of st[k]'s list, or 0: the map reads the list, which nothing else
// reads, and nothing but closures made (none written over the count or the
// list) lies between.
std::size_t map_of_places(const std::vector<MirStatement>& st, std::size_t k, const std::vector<std::size_t>& reads) {
    const MirStatement& iota = st[k];
    const LocalId places = iota.dest;
    if (places >= reads.size() || reads[places] != 1) return 0;
    const MirOperand& count = iota.arg(0);
    for (std::size_t m = k + 1; m < st.size() && m <= k + 1 + kMostBetween; ++m) {
        const MirStatement& s = st[m];
        if (calls_named(s, "list_map", 2) && reads_place_local(s.arg(0), places)) {
            // The answer goes to a local of its own: the call hands nothing
            // over (see the JIT's calls by name).
            if (s.dest == places || reads_place_local(count, s.dest) || reads_place_local(s.arg(1), s.dest)) return 0;
            return m;
        }
        if (!calls_named(s, kMakeClosure, s.arg_count()) || s.dest == places || reads_place_local(count, s.dest)) return 0;
    }
    return 0;
}

}  // namespace

std::size_t mir_map_places(std::vector<MirFunction>& functions, const std::set<std::string>& taken) {
    for (const char* name : {"list_iota", "list_map"})
        if (taken.count(name)) return 0;
    // A script loaded while the program runs may give the names another
    // meaning.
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
                if (reads.empty()) reads = local_read_counts(f);
                const std::size_t m = map_of_places(st, k, reads);
                if (!m) continue;
                MirStatement fused = st[m];
                fused.operands = {MirOperand::fn_ref(std::string(kMapPlaces)), st[k].arg(0), st[m].arg(1)};
                st[m] = std::move(fused);
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(k));
                ++made;
            }
        }
    }
    return made;
}

}  // namespace tovu::mir
