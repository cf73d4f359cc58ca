// `list_map(list_iota(n), |j| ...)`, the guide's map over the places of a
// list (`|j| r[j] - f * prow[j]`, a row of a table rebuilt at every step
// of an elimination): lowered, it makes a list of n numbers only for the
// map to walk it and let it go. Where the iota's list is read by that map
// alone, with nothing between the two but closures made, the closure made
// there may be one of sums (builtins/core/item_arith.h), and the names can
// mean only their built-ins, the two become one call of the runtime's,
// `__tovu_map_places(n, f)`, which works a closure of sums out over the
// places themselves and otherwise makes the list and maps it as written
// (by name, which costs more than the two calls compiled: a closure that
// cannot be of sums keeps them).
#include <string>
#include <unordered_map>
#include <vector>

#include "lang/ast.h"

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

// Whether `e` may be a sum of the closure's items and captures: literals,
// names, items read, arithmetic and comparisons of such, a captured
// closure called on them, and `if` with `else` between them. (What the
// names hold is known only when the map runs.)
bool may_be_sum(const lang::Expr& e, const std::vector<std::string>& captures, int depth = 0) {
    if (depth > 16) return false;
    auto lone = [](const lang::Block& b) -> const lang::Expr* {
        if (b.size() != 1) return nullptr;
        const auto* stmt = std::get_if<lang::ExprStmt>(&b.front().node);
        return stmt ? &stmt->expr : nullptr;
    };
    switch (e.kind()) {
        case lang::Expr::Number:
        case lang::Expr::Ident:
        case lang::Expr::Index: return true;
        case lang::Expr::BinOp: {
            const auto& b = e.known<lang::BinOpExpr>();
            return may_be_sum(*b.left, captures, depth + 1) && may_be_sum(*b.right, captures, depth + 1);
        }
        case lang::Expr::Call: {
            const auto& c = e.known<lang::CallExpr>();
            const auto* callee = c.callee->get_if<lang::IdentExpr>();
            if (!callee) return false;
            bool captured = false;
            for (const std::string& n : captures) captured |= n == callee->name;
            if (!captured) return false;
            for (const lang::Expr& a : c.args)
                if (!may_be_sum(a, captures, depth + 1)) return false;
            return true;
        }
        case lang::Expr::If: {
            const auto& i = e.known<lang::IfExpr>();
            if (!i.else_body || !may_be_sum(*i.cond, captures, depth + 1)) return false;
            const lang::Expr* then = lone(i.then);
            const lang::Expr* last = lone(*i.else_body);
            if (!then || !last || !may_be_sum(*then, captures, depth + 1) || !may_be_sum(*last, captures, depth + 1))
                return false;
            for (const lang::ElseIf& ei : i.elseifs) {
                const lang::Expr* v = lone(ei.body);
                if (!v || !may_be_sum(ei.cond, captures, depth + 1) || !may_be_sum(*v, captures, depth + 1)) return false;
            }
            return true;
        }
        default: return false;
    }
}

// A closure of one parameter whose body may be of sums, its whole body no
// bare name or read (those are gathers, not sums).
bool may_be_sums(const MirFunction& f) {
    if (!f.closure || !f.source || f.source->params.size() != 1 || !f.source->body) return false;
    const lang::Expr& body = *f.source->body;
    const auto k = body.kind();
    return (k == lang::Expr::BinOp || k == lang::Expr::Call || k == lang::Expr::If) && may_be_sum(body, f.captures);
}

// Closures made between the list and its map, at most: the closure given
// to the map is made right after its list, and one it captures may be too.
constexpr std::size_t kMostBetween = 3;

// The map of st[k]'s list, or 0: the map reads the list, which nothing else
// reads, and nothing but closures made (none written over the count or the
// list) lies between.
std::size_t map_of_places(const std::vector<MirStatement>& st, std::size_t k, const std::vector<std::size_t>& reads,
                          const std::unordered_map<std::string, const MirFunction*>& closures) {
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
            // The closure, made in between, may be of sums.
            for (std::size_t c = k + 1; c < m; ++c) {
                if (!reads_place_local(s.arg(1), st[c].dest) || st[c].arg(0).tag != MirConstant::Str) continue;
                const auto fn = closures.find(st[c].arg(0).constant.text);
                return fn != closures.end() && may_be_sums(*fn->second) ? m : 0;
            }
            return 0;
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
            for (std::size_t k = 0; k + 1 < st.size(); ++k) {
                if (!calls_named(st[k], "list_iota", 1)) continue;
                if (reads.empty()) reads = local_read_counts(f);
                const std::size_t m = map_of_places(st, k, reads, closures);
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
