#include "runtime/logic_chain.h"

#include <algorithm>
#include <cmath>

#include "platform/number_cast.h"
#include "runtime/ops.h"
#include "runtime/value.h"

namespace tovu::runtime::compact {

namespace {

// More tests than this and a chain is left to the ops (the jumps between
// tests are kept in 16 bits, and a longer chain is no common test).
constexpr std::size_t kMostChainTests = 64;

class ChainPlanner {
public:
    ChainPlanner(std::int32_t named, const std::function<std::int32_t(const lang::Expr&)>& constant)
        : named_(named), constant_(constant) {}

    std::optional<Chain> plan(const lang::Expr& e) {
        if (!fits(e)) return std::nullopt;
        if (leaves_ < 2 || leaves_ > kMostChainTests) return std::nullopt;
        out_.start = lay(e, kChainTrue, kChainFalse);
        if (too_many_) return std::nullopt;
        return std::move(out_);
    }

private:
    bool named_slot(const lang::Expr& e) const {
        if (e.kind() != lang::Expr::Ident) return false;
        const std::int32_t s = e.known<lang::IdentExpr>().slot;
        return s >= 0 && s < named_;
    }
    static bool whole_constant(const lang::Expr& e) {
        if (e.kind() != lang::Expr::Number) return false;
        const double d = e.known<lang::NumberExpr>().value;
        return d >= 0 && d < 65536 && d == std::floor(d);
    }
    // `+`, `-` or `*` of named slots, constants and such (a few levels
    // deep): worked out without running anything.
    bool calc_index(const lang::Expr& e, int depth) const {
        if (e.kind() == lang::Expr::Number || named_slot(e)) return true;
        if (e.kind() != lang::Expr::BinOp || depth > 3) return false;
        const auto& b = e.known<lang::BinOpExpr>();
        if (b.op != lang::BinaryOp::Add && b.op != lang::BinaryOp::Sub && b.op != lang::BinaryOp::Mul) return false;
        return calc_index(*b.left, depth + 1) && calc_index(*b.right, depth + 1);
    }
    // A named slot, a constant, `xs[k]`, `xs[j]`, `xs[r * 3 + 1]` or
    // `xs[ks[k]]`: read without running anything.
    bool plain_operand(const lang::Expr& e) const {
        switch (e.kind()) {
            case lang::Expr::Number:
            case lang::Expr::Bool:
            case lang::Expr::Str:
            case lang::Expr::Unit: return true;
            case lang::Expr::Ident: return true;
            case lang::Expr::Index: {
                const auto& ix = e.known<lang::IndexExpr>();
                if (!named_slot(*ix.target)) return false;
                if (whole_constant(*ix.index) || named_slot(*ix.index)) return true;
                if (ix.index->kind() == lang::Expr::BinOp) return calc_index(*ix.index, 0);
                if (ix.index->kind() != lang::Expr::Index) return false;
                const auto& key = ix.index->known<lang::IndexExpr>();
                return named_slot(*key.target) && whole_constant(*key.index);
            }
            default: return false;
        }
    }
    bool fits(const lang::Expr& e) {
        if (e.kind() != lang::Expr::BinOp) return false;
        const auto& b = e.known<lang::BinOpExpr>();
        if (b.op == lang::BinaryOp::And || b.op == lang::BinaryOp::Or) return fits(*b.left) && fits(*b.right);
        if (b.op < lang::BinaryOp::Eq || b.op > lang::BinaryOp::Ge) return false;
        ++leaves_;
        return plain_operand(*b.left) && plain_operand(*b.right);
    }

    // The list's place among the chain's lists.
    std::uint8_t need_list(std::int32_t slot, std::uint32_t n) {
        for (ChainNeed& nd : out_.needs)
            if (nd.kind == ChainNeed::kList && nd.slot == slot) {
                nd.n = std::max(nd.n, n);
                return nd.place;
            }
        if (lists_ == kMostChainLists) {
            too_many_ = true;
            return 0;
        }
        out_.needs.push_back({ChainNeed::kList, slot, 0, n, lists_, 0});
        return lists_++;
    }
    void need_present(std::int32_t slot) {
        for (const ChainNeed& nd : out_.needs)
            if ((nd.kind == ChainNeed::kPresent || nd.kind == ChainNeed::kList) && nd.slot == slot) return;
        out_.needs.push_back({ChainNeed::kPresent, slot, 0, 0, 0, 0});
    }
    void need_index(std::int32_t index, std::int32_t list, std::uint8_t list_place) {
        for (const ChainNeed& nd : out_.needs)
            if (nd.kind == ChainNeed::kIndex && nd.slot == index && nd.list == list) return;
        out_.needs.push_back({ChainNeed::kIndex, index, list, 0, 0, list_place});
    }
    void need_key(std::int32_t keys, std::int32_t list, std::uint32_t k, std::uint8_t keys_place,
                  std::uint8_t list_place) {
        for (const ChainNeed& nd : out_.needs)
            if (nd.kind == ChainNeed::kKey && nd.slot == keys && nd.list == list && nd.n == k) return;
        out_.needs.push_back({ChainNeed::kKey, keys, list, k, keys_place, list_place});
    }

    ChainOperand operand(const lang::Expr& e) {
        ChainOperand o;
        if (e.kind() == lang::Expr::Ident && !named_slot(e)) {
            const std::string_view name = e.known<lang::IdentExpr>().name;
            o.kind = ChainOperand::kGlobal;
            const auto known = std::find(out_.global_names.begin(), out_.global_names.end(), name);
            if (known != out_.global_names.end()) {
                o.at = static_cast<std::int32_t>(known - out_.global_names.begin());
                return o;
            }
            if (out_.global_names.size() == kMostChainGlobals) {
                too_many_ = true;
                return o;
            }
            o.at = static_cast<std::int32_t>(out_.global_names.size());
            out_.global_names.push_back(name);
            out_.globals.push_back(-1);
            return o;
        }
        if (e.kind() == lang::Expr::Ident) {
            o.at = e.known<lang::IdentExpr>().slot;
            need_present(o.at);
            return o;
        }
        if (e.kind() != lang::Expr::Index) {
            o.at = constant_(e);
            return o;
        }
        const auto& ix = e.known<lang::IndexExpr>();
        o.at = ix.target->known<lang::IdentExpr>().slot;
        if (ix.index->kind() == lang::Expr::Number) {
            o.kind = ChainOperand::kItem;
            o.k = static_cast<std::uint32_t>(ix.index->known<lang::NumberExpr>().value);
            o.list = need_list(o.at, o.k + 1);
            return o;
        }
        if (ix.index->kind() == lang::Expr::BinOp) {
            o.kind = ChainOperand::kItemCalc;
            o.list = need_list(o.at, 0);
            if (out_.calcs.size() == kMostChainCalcs) {
                too_many_ = true;
                return o;
            }
            o.k = static_cast<std::uint32_t>(out_.calcs.size());
            ChainCalc calc;
            calc.first = static_cast<std::uint32_t>(out_.steps.size());
            steps(*ix.index);
            calc.steps = static_cast<std::uint32_t>(out_.steps.size()) - calc.first;
            out_.calcs.push_back(calc);
            out_.needs.push_back({ChainNeed::kCalc, o.at, o.at, o.k, 0, o.list});
            return o;
        }
        if (ix.index->kind() == lang::Expr::Ident) {
            o.kind = ChainOperand::kItemAt;
            o.keys = ix.index->known<lang::IdentExpr>().slot;
            o.list = need_list(o.at, 0);
            need_index(o.keys, o.at, o.list);
            return o;
        }
        const auto& key = ix.index->known<lang::IndexExpr>();
        o.kind = ChainOperand::kItemVia;
        o.keys = key.target->known<lang::IdentExpr>().slot;
        o.k = static_cast<std::uint32_t>(key.index->known<lang::NumberExpr>().value);
        o.list = need_list(o.at, 0);
        o.key_list = need_list(o.keys, o.k + 1);
        need_key(o.keys, o.at, o.k, o.key_list, o.list);
        return o;
    }

    void steps(const lang::Expr& e) {
        ChainStep s;
        if (e.kind() == lang::Expr::Number) {
            s.number = e.known<lang::NumberExpr>().value;
        } else if (e.kind() == lang::Expr::Ident) {
            s.kind = ChainStep::kSlot;
            s.slot = e.known<lang::IdentExpr>().slot;
        } else {
            const auto& b = e.known<lang::BinOpExpr>();
            steps(*b.left);
            steps(*b.right);
            s.kind = ChainStep::kOp;
            s.op = b.op;
        }
        out_.steps.push_back(s);
    }

    // Lays out the tests of `e`, going on to `t` when it holds and to `f`
    // when not; gives its first test. The right side is laid out first:
    // the left one goes on to it.
    std::int16_t lay(const lang::Expr& e, std::int16_t t, std::int16_t f) {
        const auto& b = e.known<lang::BinOpExpr>();
        if (b.op == lang::BinaryOp::And) {
            const std::int16_t right = lay(*b.right, t, f);
            return lay(*b.left, right, f);
        }
        if (b.op == lang::BinaryOp::Or) {
            const std::int16_t right = lay(*b.right, t, f);
            return lay(*b.left, t, right);
        }
        ChainTest test;
        test.op = b.op;
        test.left = operand(*b.left);
        test.right = operand(*b.right);
        test.if_true = t;
        test.if_false = f;
        out_.tests.push_back(test);
        return static_cast<std::int16_t>(out_.tests.size() - 1);
    }

    std::int32_t named_;
    const std::function<std::int32_t(const lang::Expr&)>& constant_;
    std::size_t leaves_ = 0;
    std::uint8_t lists_ = 0;
    bool too_many_ = false;
    Chain out_;
};

// `rows`: the items of the chain's lists, in their places.
[[gnu::always_inline]] inline const Value& chain_operand(const ChainOperand& o, const Value* base,
                                                         const Value* consts, const Value* const* rows,
                                                         const std::uint64_t* calcs, const Value* const* globals) {
    switch (o.kind) {
        case ChainOperand::kPlain: return o.at >= 0 ? base[o.at] : consts[~o.at];
        case ChainOperand::kItem: return rows[o.list][o.k];
        case ChainOperand::kItemAt: return rows[o.list][platform::saturate_u64(base[o.keys].as_number())];
        case ChainOperand::kItemVia:
            return rows[o.list][platform::saturate_u64(rows[o.key_list][o.k].as_number())];
        case ChainOperand::kItemCalc: return rows[o.list][calcs[o.k]];
        case ChainOperand::kGlobal: return *globals[o.at];
    }
    return consts[0];
}

// The number of an index worked out, as the machine's arithmetic has it;
// false when a name holds no number.
bool calc_number(const Chain& chain, const ChainCalc& calc, const Value* base, double& out) {
    double stack[8];
    std::size_t n = 0;
    for (std::uint32_t i = 0; i < calc.steps; ++i) {
        const ChainStep& s = chain.steps[calc.first + i];
        switch (s.kind) {
            case ChainStep::kNumber: stack[n++] = s.number; break;
            case ChainStep::kSlot: {
                const Value& v = base[s.slot];
                if (!v.is_number()) return false;
                stack[n++] = v.as_number();
                break;
            }
            case ChainStep::kOp: {
                const double y = stack[--n];
                double& x = stack[n - 1];
                x = s.op == lang::BinaryOp::Add ? x + y : s.op == lang::BinaryOp::Sub ? x - y : x * y;
                break;
            }
        }
    }
    out = stack[0];
    return true;
}

}  // namespace

std::optional<Chain> plan_logic_chain(const lang::Expr& e, std::int32_t named,
                                      const std::function<std::int32_t(const lang::Expr&)>& constant) {
    return ChainPlanner(named, constant).plan(e);
}

int logic_chain_value(const Chain& chain, const Value* base, const Value* consts, const Value* const* globals) {
    // Every leaf's reads cannot fail: then no test runs anything, and the
    // ones the value does not depend on may go untested.
    const Value* rows[kMostChainLists];
    std::size_t sizes[kMostChainLists];
    std::uint64_t calcs[kMostChainCalcs];
    for (const ChainNeed& nd : chain.needs) {
        const Value& v = base[nd.slot];
        switch (nd.kind) {
            case ChainNeed::kPresent:
                if (v.is_absent()) return -1;
                break;
            case ChainNeed::kList: {
                if (!v.is_list()) return -1;
                const auto& items = v.as_list().items();
                if (items.size() < nd.n) return -1;
                rows[nd.place] = items.data();
                sizes[nd.place] = items.size();
                break;
            }
            case ChainNeed::kKey: {
                // Read the way an item read takes its index (a number,
                // truncated, below 0 the first item).
                const Value& key = rows[nd.place][nd.n];
                if (!key.is_number() || platform::saturate_u64(key.as_number()) >= sizes[nd.list_place]) return -1;
                break;
            }
            case ChainNeed::kIndex:
                if (!v.is_number() || platform::saturate_u64(v.as_number()) >= sizes[nd.list_place]) return -1;
                break;
            case ChainNeed::kCalc: {
                double d = 0;
                if (!calc_number(chain, chain.calcs[nd.n], base, d)) return -1;
                calcs[nd.n] = platform::saturate_u64(d);
                if (calcs[nd.n] >= sizes[nd.list_place]) return -1;
                break;
            }
        }
    }
    const ChainTest* tests = chain.tests.data();
    std::int16_t at = chain.start;
    while (at >= 0) {
        const ChainTest& t = tests[at];
        const Value& l = chain_operand(t.left, base, consts, rows, calcs, globals);
        const Value& r = chain_operand(t.right, base, consts, rows, calcs, globals);
        bool holds;
        if (l.is_number() && r.is_number()) [[likely]] {
            const double x = l.as_number(), y = r.as_number();
            switch (t.op) {
                case lang::BinaryOp::Eq: holds = std::fabs(x - y) < kNumberEqTolerance; break;
                case lang::BinaryOp::Ne: holds = !(std::fabs(x - y) < kNumberEqTolerance); break;
                case lang::BinaryOp::Lt: holds = x < y; break;
                case lang::BinaryOp::Gt: holds = x > y; break;
                case lang::BinaryOp::Le: holds = x <= y; break;
                default: holds = x >= y; break;
            }
        } else if (t.op == lang::BinaryOp::Eq || t.op == lang::BinaryOp::Ne) {
            holds = values_equal(l, r) == (t.op == lang::BinaryOp::Eq);
        } else {
            // An order of values that are not two numbers may fail.
            return -1;
        }
        at = holds ? t.if_true : t.if_false;
    }
    return at == kChainTrue ? 1 : 0;
}

}  // namespace tovu::runtime::compact
