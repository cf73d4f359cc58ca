#include "runtime/field_take.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/builtin_table.h"

namespace tovu::runtime {

namespace {

bool updates_list(const lang::CallExpr& c) {
    const auto* id = c.callee->get_if<lang::IdentExpr>();
    if (!id) return false;
    const auto b = find_core_builtin(id->name);
    return b && (*b == BuiltinId::list_set || *b == BuiltinId::list_push);
}

// A call of a name no built-in answers to and no local holds: a function
// of the program, or a form's constructor.
bool program_call(const lang::CallExpr& c) {
    const auto* id = c.callee->get_if<lang::IdentExpr>();
    return id && id->slot < 0 && !find_core_builtin(id->name);
}

// A form made anew, as forms are named (`Editor(...)`).
bool makes_form(const lang::CallExpr& c) {
    if (!program_call(c)) return false;
    const std::string& name = c.callee->known<lang::IdentExpr>().name;
    return !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
}

// The field read that is the first argument of `c`, when it reads a local's
// field; null otherwise.
lang::MethodCallExpr* first_field_read(lang::CallExpr& c) {
    if (c.args.empty() || c.args[0].kind() != lang::Expr::MethodCall) return nullptr;
    auto& m = c.args[0].as<lang::MethodCallExpr>();
    const auto* id = m.receiver->get_if<lang::IdentExpr>();
    return m.args.empty() && id && id->slot >= 0 ? &m : nullptr;
}

// The candidate reads, in order, the binds of one local's name to another
// (`bind a = xs`) or to a field of another (`bind xs = t.f`), and the slots
// some scoping construct binds.
struct Candidates {
    std::vector<lang::MethodCallExpr*> reads;
    std::vector<lang::BindStmt*> binds;
    std::vector<lang::BindStmt*> field_binds;
    std::vector<std::int32_t> scoped;

    void block(lang::Block& b) {
        for (lang::Stmt& st : b) switch (st.kind()) {
                case lang::Stmt::Bind: {
                    auto& bs = std::get<lang::BindStmt>(st.node);
                    bs.take = false;  // a body resolved again is marked anew
                    const auto* id = bs.value.get_if<lang::IdentExpr>();
                    if (id && id->slot >= 0 && bs.slot >= 0 && id->slot != bs.slot && !bs.list_op) binds.push_back(&bs);
                    if (bs.value.kind() == lang::Expr::MethodCall && bs.slot >= 0 && !bs.list_op) {
                        const auto& m = bs.value.known<lang::MethodCallExpr>();
                        const auto* t = m.receiver->get_if<lang::IdentExpr>();
                        if (m.args.empty() && t && t->slot >= 0 && t->slot != bs.slot) field_binds.push_back(&bs);
                    }
                    expr(bs.value);
                    break;
                }
                case lang::Stmt::Expr: expr(std::get<lang::ExprStmt>(st.node).expr); break;
                case lang::Stmt::Return: expr(std::get<lang::ReturnStmt>(st.node).value); break;
            }
    }
    void exprs(std::vector<lang::Expr>& es) {
        for (lang::Expr& e : es) expr(e);
    }
    void expr(lang::Expr& e) {
        switch (e.kind()) {
            case lang::Expr::Do: {
                auto& d = e.as<lang::DoExpr>();
                scoped.insert(scoped.end(), d.writes.begin(), d.writes.end());
                block(d.body);
                break;
            }
            case lang::Expr::If: {
                auto& f = e.as<lang::IfExpr>();
                expr(*f.cond);
                block(f.then);
                for (auto& ei : f.elseifs) {
                    expr(ei.cond);
                    block(ei.body);
                }
                if (f.else_body) block(*f.else_body);
                break;
            }
            case lang::Expr::For: {
                // (The loop's own name is put back after it too, which the
                // walk below follows: AfterTake's For.)
                auto& f = e.as<lang::ForExpr>();
                for (const std::int32_t w : f.writes)
                    if (w != f.slot) scoped.push_back(w);
                expr(*f.iter);
                block(f.body);
                break;
            }
            case lang::Expr::While: {
                auto& w = e.as<lang::WhileExpr>();
                expr(*w.cond);
                block(w.body);
                break;
            }
            case lang::Expr::Match: {
                auto& m = e.as<lang::MatchExpr>();
                expr(*m.scrutinee);
                for (lang::MatchArm& arm : m.arms) {
                    scoped.insert(scoped.end(), arm.writes.begin(), arm.writes.end());
                    for (const auto& [name, s] : arm.pattern_slots) scoped.push_back(s);
                    expr(arm.body);
                }
                break;
            }
            case lang::Expr::Call: {
                auto& c = e.as<lang::CallExpr>();
                expr(*c.callee);
                if (updates_list(c))
                    if (lang::MethodCallExpr* m = first_field_read(c)) reads.push_back(m);
                // A form remade from a field a function of the program changes
                // (`Editor(put(ed.undo, ed.top, e), ed.top + 1)`): that function
                // copies the list at its first change while the form still
                // holds it. A helper that only reads a field keeps its
                // parameters lent, so calls elsewhere are left alone.
                if (makes_form(c))
                    for (lang::Expr& a : c.args)
                        if (a.kind() == lang::Expr::Call && program_call(a.as<lang::CallExpr>()))
                            if (lang::MethodCallExpr* m = first_field_read(a.as<lang::CallExpr>())) reads.push_back(m);
                exprs(c.args);
                break;
            }
            case lang::Expr::MethodCall: {
                auto& m = e.as<lang::MethodCallExpr>();
                expr(*m.receiver);
                exprs(m.args);
                break;
            }
            case lang::Expr::Range: {
                auto& r = e.as<lang::RangeExpr>();
                expr(*r.start);
                expr(*r.end);
                break;
            }
            case lang::Expr::Ref: expr(*e.as<lang::RefExpr>().inner); break;
            case lang::Expr::Await: expr(*e.as<lang::AwaitExpr>().inner); break;
            case lang::Expr::BinOp: {
                auto& b = e.as<lang::BinOpExpr>();
                expr(*b.left);
                expr(*b.right);
                break;
            }
            case lang::Expr::Array: exprs(e.as<lang::ArrayExpr>().elems); break;
            case lang::Expr::Index: {
                auto& ix = e.as<lang::IndexExpr>();
                expr(*ix.target);
                expr(*ix.index);
                break;
            }
            default: break;  // a closure's body is a frame of its own
        }
    }
};

// The walk of a body in the order it runs, from the call `self` is the
// first argument of on (or from the bind `moved`, whose value is `self`
// when that is not null):
// `live` while the path being followed has passed that call's arguments
// (`self` reads slot `t`), or that bind, and has neither bound `t` anew nor
// ended. A branch is followed on its own and the paths that go on past it
// join; a loop that goes round live is walked a second time. Any read of
// `t` while live but of another field of a take (noted in `keeps`), and
// anything the walk does not know, spoils it.
struct AfterTake {
    std::int32_t t;
    const lang::MethodCallExpr* self;
    const lang::BindStmt* moved = nullptr;
    std::vector<std::string> keeps{};
    bool live = false;
    bool found = false;
    bool bad = false;

    void block(const lang::Block& b) {
        for (const lang::Stmt& st : b) {
            if (bad) return;
            switch (st.kind()) {
                case lang::Stmt::Bind: {
                    const auto& bs = std::get<lang::BindStmt>(st.node);
                    expr(bs.value);
                    if (bs.slot == t) live = false;
                    if (&bs == moved) live = found = true;
                    break;
                }
                case lang::Stmt::Expr: expr(std::get<lang::ExprStmt>(st.node).expr); break;
                case lang::Stmt::Return:
                    expr(std::get<lang::ReturnStmt>(st.node).value);
                    live = false;  // the frame ends
                    break;
            }
        }
    }
    void exprs(const std::vector<lang::Expr>& es) {
        for (const lang::Expr& e : es) expr(e);
    }
    void read(std::int32_t slot) {
        if (live && slot == t) bad = true;
    }
    // A name given to a call, or a method's receiver, may be read where it
    // is once the other arguments are worked out (a list changed in place,
    // a list handed over): a bind among those arguments that moved it
    // would leave the call nothing.
    void read_again(const lang::Expr& a) {
        if (a.kind() == lang::Expr::Ident) read(a.known<lang::IdentExpr>().slot);
    }
    // What the rest of the walk must not see done while live.
    void unknown() {
        if (live) bad = true;
    }
    void expr(const lang::Expr& e) {
        if (bad) return;
        switch (e.kind()) {
            case lang::Expr::Number:
            case lang::Expr::Bool:
            case lang::Expr::Str:
            case lang::Expr::Unit: return;
            case lang::Expr::Ident: read(e.known<lang::IdentExpr>().slot); return;
            case lang::Expr::Path: read(e.known<lang::PathExpr>().slot); return;
            case lang::Expr::MethodCall: {
                const auto& m = e.known<lang::MethodCallExpr>();
                const auto* id = m.receiver->get_if<lang::IdentExpr>();
                if (self && id && id->slot == t && m.args.empty()) {
                    if (!live) return;
                    if (m.method == self->method) bad = true;
                    else if (std::find(keeps.begin(), keeps.end(), m.method) == keeps.end()) keeps.push_back(m.method);
                    return;
                }
                expr(*m.receiver);
                exprs(m.args);
                read_again(*m.receiver);
                return;
            }
            case lang::Expr::Call: {
                const auto& c = e.known<lang::CallExpr>();
                expr(*c.callee);
                const bool mine = !c.args.empty() && c.args[0].kind() == lang::Expr::MethodCall &&
                                  &c.args[0].known<lang::MethodCallExpr>() == self;
                if (!mine) {
                    exprs(c.args);
                    for (const lang::Expr& a : c.args) read_again(a);
                    return;
                }
                // The field is let go of once the other arguments are read.
                if (live) bad = true;  // the loop's next round reads it again
                for (std::size_t k = 1; k < c.args.size(); ++k) expr(c.args[k]);
                live = found = true;
                return;
            }
            case lang::Expr::BinOp: {
                const auto& b = e.known<lang::BinOpExpr>();
                expr(*b.left);
                expr(*b.right);
                return;
            }
            case lang::Expr::Array: exprs(e.known<lang::ArrayExpr>().elems); return;
            case lang::Expr::Range: {
                const auto& r = e.known<lang::RangeExpr>();
                expr(*r.start);
                expr(*r.end);
                return;
            }
            case lang::Expr::Ref: expr(*e.known<lang::RefExpr>().inner); return;
            case lang::Expr::Await: expr(*e.known<lang::AwaitExpr>().inner); return;
            case lang::Expr::Index: {
                // The two parts' order differs between the walks: a take
                // inside either is not made.
                const auto& ix = e.known<lang::IndexExpr>();
                const bool before = found;
                expr(*ix.target);
                expr(*ix.index);
                if (!before && found) bad = true;
                return;
            }
            case lang::Expr::Do: block(e.known<lang::DoExpr>().body); return;
            case lang::Expr::If: {
                const auto& f = e.known<lang::IfExpr>();
                expr(*f.cond);
                bool cond_live = live, out = false;
                block(f.then);
                out = live;
                for (const auto& ei : f.elseifs) {
                    live = cond_live;
                    expr(ei.cond);
                    cond_live = live;
                    block(ei.body);
                    out = out || live;
                }
                live = cond_live;
                if (f.else_body) block(*f.else_body);
                live = out || live;
                return;
            }
            case lang::Expr::Match: {
                const auto& m = e.known<lang::MatchExpr>();
                expr(*m.scrutinee);
                const bool subject_live = live;
                bool out = subject_live;  // no arm fits
                for (const lang::MatchArm& arm : m.arms) {
                    live = subject_live;
                    expr(arm.body);
                    out = out || live;
                }
                live = out;
                return;
            }
            case lang::Expr::While: {
                const auto& w = e.known<lang::WhileExpr>();
                const bool entry = live;
                expr(*w.cond);
                block(w.body);
                if (live && !entry) {
                    expr(*w.cond);
                    block(w.body);
                }
                live = live || entry;
                return;
            }
            case lang::Expr::For: {
                const auto& f = e.known<lang::ForExpr>();
                expr(*f.iter);
                if (f.slot == t) {
                    // `for r in rows` names each item `r` on a copy of the
                    // scope, and the `r` of before comes back after the
                    // loop: the body's reads are of the items, and the
                    // walk goes on past the loop as it came to it (a take
                    // of an item inside ends with its round).
                    const bool entry = live;
                    live = false;
                    block(f.body);
                    live = entry;
                    return;
                }
                const bool iter_live = live;
                block(f.body);
                if (live && !iter_live) block(f.body);
                live = live || iter_live;
                return;
            }
            case lang::Expr::Closure: {
                // A closure reads of the frame only the names it captures
                // (the resolver's list): one made after the take that does
                // not capture `t` never sees the field let go, as
                // `list_map(list_iota(12), |m| Month(0, []))` at the top of
                // the next round of a loop whose put back grows `r.orders`.
                const auto& c = e.known<lang::ClosureExpr>();
                if (!live) return;
                if (!c.layout) {
                    unknown();
                    return;
                }
                for (const auto& [there, here] : c.layout->captures)
                    if (there == t) bad = true;
                return;
            }
            default: unknown(); return;
        }
    }
};

}  // namespace

void mark_field_takes(lang::Block& body) {
    Candidates found;
    found.block(body);
    for (lang::MethodCallExpr* m : found.reads) {
        const std::int32_t t = m->receiver->known<lang::IdentExpr>().slot;
        if (std::find(found.scoped.begin(), found.scoped.end(), t) != found.scoped.end()) continue;
        AfterTake walk{t, m};
        walk.block(body);
        if (!walk.found || walk.bad) continue;
        m->take = true;
        m->keeps = std::move(walk.keeps);
    }
    for (lang::BindStmt* b : found.field_binds) {
        auto& m = b->value.as<lang::MethodCallExpr>();
        m.take = false;  // a body resolved again is marked anew
        const std::int32_t t = m.receiver->known<lang::IdentExpr>().slot;
        if (std::find(found.scoped.begin(), found.scoped.end(), t) != found.scoped.end()) continue;
        AfterTake walk{t, &m, b};
        walk.block(body);
        if (!walk.found || walk.bad) continue;
        m.take = true;
        m.keeps = std::move(walk.keeps);
    }
}

void mark_moved_binds(lang::Block& body, const lang::FrameLayout& layout) {
    Candidates found;
    found.block(body);
    for (lang::BindStmt* b : found.binds) {
        const std::int32_t t = b->value.known<lang::IdentExpr>().slot;
        if (std::find(found.scoped.begin(), found.scoped.end(), t) != found.scoped.end()) continue;
        // A captured name's slot is filled from the closure's own value.
        const bool captured = std::any_of(layout.captures.begin(), layout.captures.end(),
                                          [&](const auto& c) { return c.second == t; });
        if (captured) continue;
        AfterTake walk{t, nullptr, b};
        walk.block(body);
        b->take = walk.found && !walk.bad;
    }
}

bool let_go_of_field(Value& form, std::string_view field, const std::vector<std::string>& keeps, const Value& arg) {
    if (form.kind() != Value::Struct || form.struct_ptr().use_count() != 1 ||
        (!arg.is_list() && arg.kind() != Value::Struct))
        return false;
    auto& record = const_cast<StructValue&>(form.as_struct());
    Value* at = record.find(field);
    const std::vector<std::string>& fields = record.names->fields;
    // The very list, or the very record (`bind club = game.club`, whose
    // own list changes next), the field holds.
    if (!at || at->kind() != arg.kind()) return false;
    if (arg.is_list() ? !at->as_list().same(arg.as_list()) : !(at->struct_ptr() == arg.struct_ptr())) return false;
    for (const std::string& keep : keeps) {
        const bool has = std::any_of(fields.begin(), fields.end(), [&](const std::string& f) { return f == keep; });
        if (!has) return false;
    }
    *at = Value();
    return true;
}

namespace {

// Whether `at` holds the very list or record `arg` holds.
bool holds_same(const Value& at, const Value& arg) {
    if (at.kind() != arg.kind()) return false;
    return arg.is_list() ? at.as_list().same(arg.as_list()) : at.struct_ptr() == arg.struct_ptr();
}

constexpr std::uint64_t kNamesBits = (std::uint64_t{1} << 48) - 1;

}  // namespace

bool let_go_of_field(Value& form, std::string_view field, const std::vector<std::string>& keeps, const Value& arg,
                     std::atomic<std::uint64_t>& found) {
    if (form.kind() != Value::Struct || form.struct_ptr().use_count() != 1 ||
        (!arg.is_list() && arg.kind() != Value::Struct))
        return false;
    auto& record = const_cast<StructValue&>(form.as_struct());
    const std::uint64_t names = reinterpret_cast<std::uintptr_t>(record.names);
    const std::uint64_t seen = found.load(std::memory_order_relaxed);
    if (seen && (seen & kNamesBits) == names) {
        Value& at = record.value(seen >> 48);
        if (!holds_same(at, arg)) return false;
        at = Value();
        return true;
    }
    const Value* at = record.find(field);
    if (!at || names > kNamesBits || !let_go_of_field(form, field, keeps, arg)) return false;
    const auto place = static_cast<std::uint64_t>(at - record.values());
    if (place <= 0xFFFF) found.store(names | (place << 48), std::memory_order_relaxed);
    return true;
}

bool let_go_of_field(Value& form, const lang::MethodCallExpr& m, const Value& arg) {
    return let_go_of_field(form, m.method, m.keeps, arg);
}

}  // namespace tovu::runtime
