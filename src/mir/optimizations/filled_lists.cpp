// The guide's list of n equal items, `list_map(list_iota(n), |i| 0)`: as
// lowered, it makes the list of indexes, then the closure, then a new list
// by the map, and lets the first two go. Counts kept in lists (a colour's
// pegs, a row of a board) are made so in inner functions, many times a
// round. Where the three statements stand together, their temporaries
// read only by the next, the closure's body a literal and the two names
// able to mean only their built-ins, they become one call of the
// runtime's, `__tovu_filled_list(n, value)`, which counts as list_iota
// counts (and fails where it fails) and gives n copies of the value.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lang/ast.h"
#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool copies_of(const MirOperand& o, LocalId l) { return o.tag == MirOperand::kCopy && o.local == l; }

// The value every call of the closure gives, when its body is a literal.
std::optional<MirOperand> literal_body(const MirFunction& f) {
    if (!f.closure || !f.source || !f.source->body) return std::nullopt;
    const lang::Expr& body = *f.source->body;
    switch (body.kind()) {
        case lang::Expr::Number: return MirOperand::number(body.known<lang::NumberExpr>().value);
        case lang::Expr::Bool: return MirOperand::boolean(body.known<lang::BoolExpr>().value);
        case lang::Expr::Str: return MirOperand::str(body.known<lang::StrExpr>().value);
        case lang::Expr::Unit: return MirOperand::unit();
        default: return std::nullopt;
    }
}

// The value of the fill statements k..k+2 of `st` make, or nothing.
std::optional<MirOperand> fill_at(const std::vector<MirStatement>& st, std::size_t k,
                                  const std::vector<std::size_t>& reads,
                                  const std::unordered_map<std::string, const MirFunction*>& closures) {
    if (k + 3 > st.size()) return std::nullopt;
    const MirStatement& iota = st[k];
    const MirStatement& make = st[k + 1];
    const MirStatement& map = st[k + 2];
    if (!calls_named(iota, "list_iota", 1)) return std::nullopt;
    if (make.kind != MirStatementKind::Call || make.callee().tag != MirConstant::FnRef ||
        make.callee().constant.text != kMakeClosure || make.arg_count() < 1 || make.arg(0).tag != MirConstant::Str)
        return std::nullopt;
    // (What the closure captures are locals or constants, read, never
    // worked out: dropping the make drops nothing that runs.)
    const auto fn = closures.find(make.arg(0).constant.text);
    if (fn == closures.end()) return std::nullopt;
    std::optional<MirOperand> value = literal_body(*fn->second);
    if (!value) return std::nullopt;
    if (!calls_named(map, "list_map", 2) || !copies_of(map.arg(0), iota.dest) || !copies_of(map.arg(1), make.dest))
        return std::nullopt;
    for (LocalId t : {iota.dest, make.dest})
        if (t == map.dest || t >= reads.size() || reads[t] != 1) return std::nullopt;
    // The count must not be the closure's local, which the make assigns.
    if (iota.arg(0).reads_local() && iota.arg(0).local == make.dest) return std::nullopt;
    return value;
}

}  // namespace

std::size_t mir_fill_lists(std::vector<MirFunction>& functions, const std::set<std::string>& taken) {
    for (const char* name : {"list_iota", "list_map"})
        if (taken.count(name)) return 0;
    // A script loaded while the program runs may give the names another
    // meaning.
    if (names_script_load(functions)) return 0;
    std::unordered_map<std::string, const MirFunction*> closures;
    for (const MirFunction& f : functions) {
        if (f.name == "list_iota" || f.name == "list_map") return 0;
        if (f.closure) closures.emplace(f.name, &f);
    }
    std::size_t made = 0;
    for (MirFunction& f : functions) {
        std::vector<std::size_t> reads;
        for (MirBlock& b : f.blocks) {
            std::vector<MirStatement>& st = b.statements;
            for (std::size_t k = 0; k + 3 <= st.size(); ++k) {
                if (!calls_named(st[k], "list_iota", 1)) continue;
                if (reads.empty()) reads = local_read_counts(f);
                std::optional<MirOperand> value = fill_at(st, k, reads, closures);
                if (!value) continue;
                MirStatement fill = st[k + 2];
                fill.operands = {MirOperand::fn_ref(std::string(kFilledList)), st[k].arg(0), std::move(*value)};
                st[k + 2] = std::move(fill);
                st.erase(st.begin() + static_cast<std::ptrdiff_t>(k), st.begin() + static_cast<std::ptrdiff_t>(k + 2));
                ++made;
            }
        }
    }
    return made;
}

}  // namespace tovu::mir
