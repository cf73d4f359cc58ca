#include "builtins/core/item_arith.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "lang/ast.h"
#include "runtime/closure_capture.h"
#include "runtime/min_max.h"
#include "runtime/ops.h"

namespace tovu::runtime {

namespace {

// The one expression a closure value's body is, or null.
const lang::Expr* lone_expr(const FnValue& f) {
    if (!f.body || f.body->size() != 1) return nullptr;
    const auto* stmt = std::get_if<lang::ExprStmt>(&f.body->front().node);
    return stmt ? &stmt->expr : nullptr;
}

std::optional<ItemArith::Op> arith_op(lang::BinaryOp op) {
    switch (op) {
        case lang::BinaryOp::Add: return ItemArith::Op::Add;
        case lang::BinaryOp::Sub: return ItemArith::Op::Sub;
        case lang::BinaryOp::Mul: return ItemArith::Op::Mul;
        case lang::BinaryOp::Div: return ItemArith::Op::Div;
        case lang::BinaryOp::Rem: return ItemArith::Op::Rem;
        case lang::BinaryOp::Lt: return ItemArith::Op::Lt;
        case lang::BinaryOp::Gt: return ItemArith::Op::Gt;
        case lang::BinaryOp::Le: return ItemArith::Op::Le;
        case lang::BinaryOp::Ge: return ItemArith::Op::Ge;
        case lang::BinaryOp::Eq: return ItemArith::Op::Eq;
        case lang::BinaryOp::Ne: return ItemArith::Op::Ne;
        case lang::BinaryOp::And: return ItemArith::Op::And;
        case lang::BinaryOp::Or: return ItemArith::Op::Or;
    }
    return std::nullopt;
}

bool compares(ItemArith::Op op) { return op >= ItemArith::Op::Lt && op <= ItemArith::Op::Ne; }

// The term of a number built-in called with `argc` arguments, or nothing
// for any other built-in or count (a missing argument's default is left to
// the built-in itself).
std::optional<ItemArith::Op> number_builtin_op(BuiltinId id, std::size_t argc) {
    using Op = ItemArith::Op;
    if (argc == 1) {
        switch (id) {
            case BuiltinId::sqrt: return Op::Sqrt;
            case BuiltinId::abs: return Op::Abs;
            case BuiltinId::floor: return Op::Floor;
            case BuiltinId::ceil: return Op::Ceil;
            case BuiltinId::round: return Op::Round;
            case BuiltinId::int_part: return Op::Trunc;
            case BuiltinId::exp: return Op::Exp;
            case BuiltinId::ln: return Op::Ln;
            case BuiltinId::log10: return Op::Log10;
            case BuiltinId::log2: return Op::Log2;
            default: return std::nullopt;
        }
    }
    if (argc == 2) {
        switch (id) {
            case BuiltinId::pow: return Op::Pow;
            case BuiltinId::min: return Op::Min;
            case BuiltinId::max: return Op::Max;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Each number of a block through a built-in of one number.
template <class F>
[[gnu::always_inline]] inline void each_one(const ItemArith::Term& t, const double* __restrict a,
                                            double* __restrict d, std::size_t n, F f) {
    if (t.a_const) {
        const double v = f(a[0]);
        for (std::size_t k = 0; k < n; ++k) d[k] = v;
    } else {
        for (std::size_t k = 0; k < n; ++k) d[k] = f(a[k]);
    }
}
bool joins(ItemArith::Op op) { return op == ItemArith::Op::And || op == ItemArith::Op::Or; }

// The one expression a block of a branch is, or null.
const lang::Expr* lone_expr(const lang::Block& b) {
    if (b.size() != 1) return nullptr;
    const auto* stmt = std::get_if<lang::ExprStmt>(&b.front().node);
    return stmt ? &stmt->expr : nullptr;
}

// A closure inlined into another is at most this deep: a body calling a
// captured closure that calls another, no further.
constexpr int kMostInlined = 3;

// Items worked out at once: each term's block of numbers stays in the
// first level of the cache.
constexpr std::size_t kBlock = 128;

// An operation over a block, a constant operand read once.
template <class F>
[[gnu::always_inline]] inline void each_pair(const ItemArith::Term& t, const double* __restrict a,
                                             const double* __restrict b, double* __restrict d, std::size_t n, F f) {
    if (t.a_const && t.b_const) {
        const double v = f(a[0], b[0]);
        for (std::size_t k = 0; k < n; ++k) d[k] = v;
    } else if (t.b_const) {
        const double y = b[0];
        for (std::size_t k = 0; k < n; ++k) d[k] = f(a[k], y);
    } else if (t.a_const) {
        const double x = a[0];
        for (std::size_t k = 0; k < n; ++k) d[k] = f(x, b[k]);
    } else {
        for (std::size_t k = 0; k < n; ++k) d[k] = f(a[k], b[k]);
    }
}

// Answers kept on the stack: a longer list's go to the heap.
constexpr std::size_t kKeptAnswers = 1024;

// Numbers read as values, for a list's places made from them in one pass.
struct NumberValues {
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;
    const double* at;
    Value operator*() const { return Value::number(*at); }
    NumberValues& operator++() { ++at; return *this; }
    NumberValues operator++(int) { NumberValues was = *this; ++at; return was; }
    bool operator==(const NumberValues& o) const { return at == o.at; }
};

}  // namespace

// The terms of a body, each name found among the parameters in scope (the
// closure's own, or those of a captured closure being inlined, bound to
// the terms of its arguments) or else among the captures of the closure
// the body belongs to.
struct ItemArithBuilder {
    ItemArith& arith;
    const ItemArith::CoreNames* core = nullptr;
    // Which terms are truths (comparisons and their joins), which numbers:
    // each operator takes only the one kind, as it would find it.
    std::array<bool, ItemArith::kMostTerms> truth{};

    struct Scope {
        std::vector<std::pair<std::string_view, std::uint32_t>> params;
        const PartTest::Captured* captured = nullptr;  // the outermost closure's
        const FnValue* fn = nullptr;                   // an inlined closure's
        int depth = 0;
    };

    [[gnu::always_inline]] std::optional<std::uint32_t> add(ItemArith::Term t, bool is_truth = false) {
        if (arith.n_terms_ >= ItemArith::kMostTerms) return std::nullopt;
        arith.terms_[arith.n_terms_] = t;
        truth[arith.n_terms_] = is_truth;
        return static_cast<std::uint32_t>(arith.n_terms_++);
    }

    // A number term, or nothing.
    std::optional<std::uint32_t> number(const lang::Expr& e, const Scope& s) {
        const std::optional<std::uint32_t> t = build(e, s);
        if (!t || truth[*t]) return std::nullopt;
        return t;
    }

    std::optional<Value> captured(const Scope& s, std::string_view name) {
        if (s.fn) {
            const Value* v = closure_capture(*s.fn, name);
            if (!v || v->is_absent()) return std::nullopt;
            return *v;
        }
        return (*s.captured)(name);
    }

    std::optional<std::uint32_t> param(const Scope& s, std::string_view name) {
        for (const auto& [n, t] : s.params)
            if (n == name) return t;
        return std::nullopt;
    }

    std::optional<std::uint32_t> build(const lang::Expr& e, const Scope& s) {
        switch (e.kind()) {
            case lang::Expr::Number: {
                ItemArith::Term t{};
                t.op = ItemArith::Op::Const;
                t.value = e.known<lang::NumberExpr>().value;
                return add(t);
            }
            case lang::Expr::Ident: {
                const std::string& name = e.known<lang::IdentExpr>().name;
                if (const std::optional<std::uint32_t> p = param(s, name)) return p;
                const std::optional<Value> v = captured(s, name);
                if (!v || !v->is_number()) return std::nullopt;
                ItemArith::Term t{};
                t.op = ItemArith::Op::Const;
                t.value = v->as_number();
                return add(t);
            }
            case lang::Expr::BinOp: {
                const auto& b = e.known<lang::BinOpExpr>();
                const std::optional<ItemArith::Op> op = arith_op(b.op);
                if (!op) return std::nullopt;
                const std::optional<std::uint32_t> l = build(*b.left, s);
                if (!l) return std::nullopt;
                const std::optional<std::uint32_t> r = build(*b.right, s);
                if (!r) return std::nullopt;
                // `&&` and `||` join truths; every other operator reads
                // numbers (a truth there is turned down, not converted).
                const bool wants_truths = joins(*op);
                if (truth[*l] != wants_truths || truth[*r] != wants_truths) return std::nullopt;
                ItemArith::Term t{};
                t.op = *op;
                t.a = *l;
                t.b = *r;
                t.a_const = arith.terms_[*l].op == ItemArith::Op::Const;
                t.b_const = arith.terms_[*r].op == ItemArith::Op::Const;
                return add(t, wants_truths || compares(*op));
            }
            case lang::Expr::If: return pick(e.known<lang::IfExpr>(), s);
            case lang::Expr::Index: {
                const auto& ix = e.known<lang::IndexExpr>();
                std::optional<Value> xs = fixed_list(*ix.target, s);
                if (!xs) return std::nullopt;
                const std::optional<std::uint32_t> at = number(*ix.index, s);
                if (!at) return std::nullopt;
                if (arith.n_lists_ >= ItemArith::kMostLists) return std::nullopt;
                ItemArith::Term t{};
                t.op = ItemArith::Op::Read;
                t.a = *at;
                t.list = static_cast<std::uint32_t>(arith.n_lists_);
                arith.lists_[arith.n_lists_++] = std::move(*xs);
                arith.terms_[*at].whole = true;
                if (*at == 0) arith.item_places_ = true;
                return add(t);
            }
            case lang::Expr::Call: return inline_call(e.known<lang::CallExpr>(), s);
            default: return std::nullopt;
        }
    }

    // `if c { a } else if d { b } else { e }` with truths c, d and numbers
    // a, b, e: every branch is worked out and each item takes the one its
    // truths pick. A branch worked out for nothing costs time but cannot
    // fail where the closure would not: a read that would fail turns the
    // whole map down, and the closure is called item by item instead.
    std::optional<std::uint32_t> pick(const lang::IfExpr& e, const Scope& s) {
        if (!e.else_body) return std::nullopt;
        struct Branch {
            std::uint32_t cond, value;
        };
        std::vector<Branch> branches;
        auto branch = [&](const lang::Expr& cond, const lang::Block& body) {
            const std::optional<std::uint32_t> c = build(cond, s);
            if (!c || !truth[*c]) return false;
            const lang::Expr* v = lone_expr(body);
            const std::optional<std::uint32_t> n = v ? number(*v, s) : std::nullopt;
            if (!n) return false;
            branches.push_back({*c, *n});
            return true;
        };
        if (!branch(*e.cond, e.then)) return std::nullopt;
        for (const lang::ElseIf& ei : e.elseifs)
            if (!branch(ei.cond, ei.body)) return std::nullopt;
        const lang::Expr* last = lone_expr(*e.else_body);
        std::optional<std::uint32_t> answer = last ? number(*last, s) : std::nullopt;
        for (auto it = branches.rbegin(); answer && it != branches.rend(); ++it) {
            ItemArith::Term t{};
            t.op = ItemArith::Op::Pick;
            t.c = it->cond;
            t.a = it->value;
            t.b = *answer;
            t.a_const = arith.terms_[t.a].op == ItemArith::Op::Const;
            t.b_const = arith.terms_[t.b].op == ItemArith::Op::Const;
            answer = add(t);
        }
        return answer;
    }

    // The list an item is read from, whatever the item: a captured list, or
    // a row of one at a captured or literal place (`rows[i][j]`), found
    // as an index finds it (a whole number within the list).
    std::optional<Value> fixed_list(const lang::Expr& e, const Scope& s, int depth = 0) {
        std::optional<Value> xs;
        if (const auto* name = e.get_if<lang::IdentExpr>()) {
            if (param(s, name->name)) return std::nullopt;
            xs = captured(s, name->name);
        } else if (const auto* ix = e.get_if<lang::IndexExpr>(); ix && depth < kMostInlined) {
            const std::optional<Value> outer = fixed_list(*ix->target, s, depth + 1);
            std::optional<double> at;
            if (const auto* n = ix->index->get_if<lang::NumberExpr>()) at = n->value;
            if (const auto* name = ix->index->get_if<lang::IdentExpr>(); name && !param(s, name->name))
                if (const std::optional<Value> v = captured(s, name->name); v && v->is_number()) at = v->as_number();
            if (!outer || !at) return std::nullopt;
            const std::vector<Value>& rows = outer->as_list().items();
            if (!(*at >= 0 && *at < static_cast<double>(rows.size())) || std::floor(*at) != *at) return std::nullopt;
            xs = rows[static_cast<std::size_t>(*at)];
        }
        if (!xs || !xs->is_list()) return std::nullopt;
        return xs;
    }

    // `g(a, b)` of a captured closure `|x, y| body` of the same shape: its
    // body's terms with x and y the terms of a and b.
    std::optional<std::uint32_t> inline_call(const lang::CallExpr& call, const Scope& s) {
        if (s.depth >= kMostInlined) return std::nullopt;
        const auto* callee = call.callee->get_if<lang::IdentExpr>();
        if (!callee || param(s, callee->name)) return std::nullopt;
        const std::optional<Value> g = captured(s, callee->name);
        if (!g) return builtin_call(call, callee->name, s);
        if (g->kind() != Value::Fn) return std::nullopt;
        const FnValue& f = g->as_fn();
        const lang::Expr* body = lone_expr(f);
        if (!body || !f.captures || f.params.size() != call.args.size()) return std::nullopt;
        Scope inner;
        inner.fn = &f;
        inner.depth = s.depth + 1;
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            const std::optional<std::uint32_t> a = build(call.args[i], s);
            if (!a) return std::nullopt;
            inner.params.emplace_back(f.params[i], *a);
        }
        // The closure value keeps its body and captures while `g` (a copy
        // held here until the terms are made) lives; the lists it reads are
        // held by the map itself.
        return build(*body, inner);
    }

    // `pow(a, b)`, `sqrt(a)`... of number terms, a name nothing captured
    // holds and the caller says means that core built-in.
    std::optional<std::uint32_t> builtin_call(const lang::CallExpr& call, std::string_view name, const Scope& s) {
        if (!core || !*core) return std::nullopt;
        const std::optional<BuiltinId> id = (*core)(name);
        if (!id) return std::nullopt;
        const std::optional<ItemArith::Op> op = number_builtin_op(*id, call.args.size());
        if (!op) return std::nullopt;
        ItemArith::Term t{};
        t.op = *op;
        const std::optional<std::uint32_t> a = number(call.args[0], s);
        if (!a) return std::nullopt;
        t.a = t.b = *a;
        if (call.args.size() == 2) {
            const std::optional<std::uint32_t> b = number(call.args[1], s);
            if (!b) return std::nullopt;
            t.b = *b;
        }
        t.a_const = arith.terms_[t.a].op == ItemArith::Op::Const;
        t.b_const = arith.terms_[t.b].op == ItemArith::Op::Const;
        return add(t);
    }
};

bool ItemArith::may_compute(const lang::Expr& body) {
    return body.kind() == lang::Expr::BinOp || body.kind() == lang::Expr::Call || body.kind() == lang::Expr::If;
}

std::optional<ItemArith> ItemArith::of(std::string_view param, const lang::Expr& body,
                                       const PartTest::Captured& captured, const CoreNames* core) {
    std::optional<ItemArith> made;
    if (!may_compute(body)) return made;
    // Made where it is answered: a copy of the terms costs as much as a
    // short row's map.
    ItemArith& arith = made.emplace();
    ItemArithBuilder b{arith, core};
    arith.terms_[0] = Term{};
    arith.terms_[0].op = Op::Item;
    arith.n_terms_ = 1;
    ItemArithBuilder::Scope s;
    s.params.emplace_back(param, 0);
    s.captured = &captured;
    const std::optional<std::uint32_t> answer = b.number(body, s);
    if (!answer) {
        made.reset();
        return made;
    }
    arith.answer_ = *answer;
    arith.terms_[*answer].whole = true;
    return made;
}

std::optional<ItemArith> ItemArith::of(const Value& fn, const CoreNames* core) {
    if (fn.kind() != Value::Fn) return std::nullopt;
    const FnValue& f = fn.as_fn();
    if (f.params.size() != 1 || !f.captures) return std::nullopt;
    const lang::Expr* body = lone_expr(f);
    // Asked at every call of list_map: any other body is turned down here.
    if (!body || !may_compute(*body)) return std::nullopt;
    const PartTest::Captured captured = [&f](std::string_view name) -> std::optional<Value> {
        const Value* v = closure_capture(f, name);
        if (!v || v->is_absent()) return std::nullopt;
        return *v;
    };
    return of(f.params[0], *body, captured, core);
}

bool ItemArith::map(const std::vector<Value>& items, std::vector<Value>& out) const {
    return map_items(items.data(), items.size(), out);
}

bool ItemArith::map_from(const std::vector<Value>& items, std::size_t first, std::vector<Value>& out) const {
    if (first > items.size()) return false;
    return map_items(items.data() + first, items.size() - first, out);
}

bool ItemArith::map_places(std::size_t count, std::vector<Value>& out) const { return map_items(nullptr, count, out); }

bool ItemArith::map_items(const Value* items, std::size_t size, std::vector<Value>& out) const {
    const std::size_t n_terms = n_terms_;
    double blocks[kMostTerms][kBlock];
    // The whole numbers a block's index term holds, worked out once for
    // every read at that term (`r[j] - f * prow[j]` reads two lists at j).
    std::int64_t places[kBlock];
    std::uint32_t places_of = kMostTerms;
    bool places_counted = false;  // the places are from, from + 1, ...
    // The answers as plain numbers first, made values in one pass at the
    // end (a list's places made first and then written cost a pass more).
    double kept[kKeptAnswers];
    std::unique_ptr<double[]> more;
    double* answers = kept;
    if (size > kKeptAnswers) {
        more = std::make_unique_for_overwrite<double[]>(size);
        answers = more.get();
    }
    for (std::size_t from = 0; from < size; from += kBlock) {
        const std::size_t n = std::min(kBlock, size - from);
        places_of = kMostTerms;
        places_counted = false;
        for (std::size_t t = 0; t < n_terms; ++t) {
            const Term& term = terms_[t];
            double* d = blocks[t];
            const double* a = blocks[term.a];
            const double* b = blocks[term.b];
            bool ok = true;
            switch (term.op) {
                case Op::Item: {
                    if (!items) {
                        double place = static_cast<double>(from);
                        for (std::size_t k = 0; k < n; ++k, place += 1) d[k] = place;
                        places_of = 0;
                        places_counted = true;
                        break;
                    }
                    const Value* v = items + from;
                    if (!item_places_) {
                        for (std::size_t k = 0; k < n; ++k) {
                            ok &= v[k].is_number();
                            d[k] = v[k].as_number();
                        }
                        break;
                    }
                    // The item is an index (`|j| r[j] ...`): most often
                    // the block's own places (a map of list_iota), read
                    // in a row; else its whole numbers are worked out.
                    bool counted = true;
                    double place = static_cast<double>(from);
                    for (std::size_t k = 0; k < n; ++k, place += 1) {
                        counted &= v[k].is_number() & (v[k].as_number() == place);
                        d[k] = v[k].as_number();
                    }
                    places_of = 0;
                    places_counted = counted;
                    if (counted) break;
                    for (std::size_t k = 0; k < n; ++k) {
                        const double at = v[k].as_number();
                        const bool whole = v[k].is_number() && at >= 0 && at < 9.0e15;
                        const std::int64_t i = whole ? static_cast<std::int64_t>(at) : 0;
                        ok &= whole && static_cast<double>(i) == at;
                        places[k] = i;
                    }
                    break;
                }
                case Op::Const:
                    // The same in every block: written by the first, most
                    // often only its first number.
                    if (from == 0) std::fill(d, d + (term.whole ? n : 1), term.value);
                    break;
                case Op::Read: {
                    if (places_of != term.a) {
                        // As an index reads: a whole number, not below 0.
                        for (std::size_t k = 0; k < n; ++k) {
                            const double at = a[k];
                            const bool whole = at >= 0 && at < 9.0e15;
                            const std::int64_t i = whole ? static_cast<std::int64_t>(at) : 0;
                            ok &= whole && static_cast<double>(i) == at;
                            places[k] = i;
                        }
                        if (!ok) break;
                        places_of = term.a;
                    }
                    const std::vector<Value>& xs = lists_[term.list].as_list().items();
                    const std::uint64_t size = xs.size();
                    const Value* x = xs.data();
                    if (places_of == 0 && places_counted) {
                        if (from + n > size) { ok = false; break; }
                        const Value* row = x + from;
                        for (std::size_t k = 0; k < n; ++k) {
                            ok &= row[k].is_number();
                            d[k] = row[k].as_number();
                        }
                        break;
                    }
                    for (std::size_t k = 0; k < n; ++k) {
                        const std::uint64_t i = static_cast<std::uint64_t>(places[k]);
                        if (i >= size || !x[i].is_number()) { ok = false; break; }
                        d[k] = x[i].as_number();
                    }
                    break;
                }
                case Op::Add: each_pair(term, a, b, d, n, [](double x, double y) { return x + y; }); break;
                case Op::Sub: each_pair(term, a, b, d, n, [](double x, double y) { return x - y; }); break;
                case Op::Mul: each_pair(term, a, b, d, n, [](double x, double y) { return x * y; }); break;
                case Op::Div: each_pair(term, a, b, d, n, [](double x, double y) { return x / y; }); break;
                case Op::Rem: each_pair(term, a, b, d, n, [](double x, double y) { return std::fmod(x, y); }); break;
                // As the operators compare numbers: `==` within their
                // tolerance.
                case Op::Lt: each_pair(term, a, b, d, n, [](double x, double y) { return x < y ? 1.0 : 0.0; }); break;
                case Op::Gt: each_pair(term, a, b, d, n, [](double x, double y) { return x > y ? 1.0 : 0.0; }); break;
                case Op::Le: each_pair(term, a, b, d, n, [](double x, double y) { return x <= y ? 1.0 : 0.0; }); break;
                case Op::Ge: each_pair(term, a, b, d, n, [](double x, double y) { return x >= y ? 1.0 : 0.0; }); break;
                case Op::Eq:
                    each_pair(term, a, b, d, n,
                              [](double x, double y) { return std::fabs(x - y) < kNumberEqTolerance ? 1.0 : 0.0; });
                    break;
                case Op::Ne:
                    each_pair(term, a, b, d, n,
                              [](double x, double y) { return std::fabs(x - y) < kNumberEqTolerance ? 0.0 : 1.0; });
                    break;
                case Op::And: each_pair(term, a, b, d, n, [](double x, double y) { return x * y; }); break;
                case Op::Or: each_pair(term, a, b, d, n, [](double x, double y) { return x + y > 0 ? 1.0 : 0.0; }); break;
                case Op::Sqrt: each_one(term, a, d, n, [](double x) { return std::sqrt(x); }); break;
                case Op::Abs: each_one(term, a, d, n, [](double x) { return std::fabs(x); }); break;
                case Op::Floor: each_one(term, a, d, n, [](double x) { return std::floor(x); }); break;
                case Op::Ceil: each_one(term, a, d, n, [](double x) { return std::ceil(x); }); break;
                case Op::Round: each_one(term, a, d, n, [](double x) { return std::round(x); }); break;
                case Op::Trunc: each_one(term, a, d, n, [](double x) { return std::trunc(x); }); break;
                case Op::Exp: each_one(term, a, d, n, [](double x) { return std::exp(x); }); break;
                case Op::Ln: each_one(term, a, d, n, [](double x) { return std::log(x); }); break;
                case Op::Log10: each_one(term, a, d, n, [](double x) { return std::log10(x); }); break;
                case Op::Log2: each_one(term, a, d, n, [](double x) { return std::log2(x); }); break;
                case Op::Pow: each_pair(term, a, b, d, n, [](double x, double y) { return std::pow(x, y); }); break;
                case Op::Min: each_pair(term, a, b, d, n, number_min); break;
                case Op::Max: each_pair(term, a, b, d, n, number_max); break;
                case Op::Pick: {
                    const double* c = blocks[term.c];
                    // A constant term is written in the first block only.
                    const bool a_one = term.a_const, b_one = term.b_const;
                    for (std::size_t k = 0; k < n; ++k) d[k] = c[k] != 0 ? a[a_one ? 0 : k] : b[b_one ? 0 : k];
                    break;
                }
            }
            if (!ok) return false;
        }
        const double* answer = blocks[answer_];
        std::copy(answer, answer + n, answers + from);
    }
    out.insert(out.end(), NumberValues{answers}, NumberValues{answers + size});
    return true;
}

}  // namespace tovu::runtime
