#include "runtime/leaf_inline.h"

#include <cstddef>
#include <vector>

#include "runtime/builtin_table.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

constexpr int kLeafDepth = 8;   // nesting of the body's expression
constexpr int kLeafNodes = 24;  // a helper larger than this costs little to call, next to its own work

// The built-ins a helper may call: they work out a number from their
// arguments and nothing else, wherever they are called from.
bool plain_number_builtin(BuiltinId b) {
    switch (b) {
        case BuiltinId::floor:
        case BuiltinId::ceil:
        case BuiltinId::round:
        case BuiltinId::int_part:
        case BuiltinId::abs:
        case BuiltinId::sqrt:
        case BuiltinId::min:
        case BuiltinId::max:
        case BuiltinId::pow:
        case BuiltinId::exp:
        case BuiltinId::ln:
        case BuiltinId::log10:
        case BuiltinId::log2:
        case BuiltinId::len: return true;
        default: return false;
    }
}

struct Substitute {
    const Interpreter& in;
    const lang::FrameLayout& layout;
    std::span<const lang::Expr* const> args;
    int nodes = 0;

    // A name of the helper's own, bound so far: its slot there, and the
    // caller's temporary that stands for it.
    std::vector<std::pair<std::int32_t, lang::Expr>> locals;
    // Top-level bindings read by name.
    std::vector<std::string> globals;

    bool is_param(std::int32_t slot) const {
        for (const std::int32_t p : layout.param_slots)
            if (p == slot) return true;
        return false;
    }
    // The argument a parameter's slot stands for, the temporary of a name
    // bound before, or null for any other name.
    const lang::Expr* argument_of(std::int32_t slot) const {
        for (std::size_t i = 0; i < layout.param_slots.size(); ++i)
            if (layout.param_slots[i] == slot) return args[i];
        for (const auto& [s, e] : locals)
            if (s == slot) return &e;
        return nullptr;
    }

    // A block of one expression statement: an `if` branch's.
    bool branch(lang::Block& b, int depth) {
        if (b.size() != 1 || b[0].kind() != lang::Stmt::Expr) return false;
        return expr(std::get<lang::ExprStmt>(b[0].node).expr, depth + 1);
    }

    // A named slot, or an item of one (an argument written in).
    static bool slot_or_item(const lang::Expr& e) {
        if (e.kind() == lang::Expr::Ident) return true;
        return e.kind() == lang::Expr::Index && e.known<lang::IndexExpr>().target->kind() == lang::Expr::Ident;
    }

    bool expr(lang::Expr& e, int depth) {
        if (depth > kLeafDepth || ++nodes > kLeafNodes) return false;
        switch (e.kind()) {
            case lang::Expr::Number:
            case lang::Expr::Bool:
            case lang::Expr::Str: return true;
            case lang::Expr::Ident: {
                const auto& id = e.as<lang::IdentExpr>();
                const lang::Expr* arg = argument_of(id.slot);
                if (arg) {
                    e = *arg;
                    return true;
                }
                // A top-level binding (no name of the helper's own): read by
                // name where the body is written, which finds the same one
                // while the caller binds no such name (inline_call checks).
                if (id.slot >= 0 || !in.globals.contains(id.name) || in.functions.contains(id.name)) return false;
                globals.push_back(id.name);
                return true;
            }
            case lang::Expr::BinOp: {
                auto& b = e.as<lang::BinOpExpr>();
                return expr(*b.left, depth + 1) && expr(*b.right, depth + 1);
            }
            case lang::Expr::Index: {
                auto& ix = e.as<lang::IndexExpr>();
                // An item of a parameter: the list the caller's slot holds,
                // or the item of it the call hands over (`t[0]` of
                // `fits(trucks[j], p)` reads `trucks[j][0]`).
                return ix.target->kind() == lang::Expr::Ident && expr(*ix.target, depth + 1) &&
                       slot_or_item(*ix.target) && expr(*ix.index, depth + 1);
            }
            case lang::Expr::MethodCall: {
                // A field read of a parameter (`r.value`), or of the item
                // handed over for it (`t.kg` reads `trucks[j].kg`).
                auto& m = e.as<lang::MethodCallExpr>();
                return m.args.empty() && !m.take && m.receiver->kind() == lang::Expr::Ident &&
                       expr(*m.receiver, depth + 1) && slot_or_item(*m.receiver);
            }
            case lang::Expr::Call: {
                // `floor(x / w)`: a built-in no function of the program
                // names otherwise.
                auto& c = e.as<lang::CallExpr>();
                const auto* id = c.callee->get_if<lang::IdentExpr>();
                if (!id || id->slot >= 0 || in.functions.contains(id->name)) return false;
                const auto b = find_core_builtin(id->name);
                if (!b || !plain_number_builtin(*b)) return false;
                for (lang::Expr& a : c.args)
                    if (!expr(a, depth + 1)) return false;
                c.site = {};
                return true;
            }
            case lang::Expr::If: {
                auto& f = e.as<lang::IfExpr>();
                if (!f.else_body || !expr(*f.cond, depth + 1) || !branch(f.then, depth)) return false;
                for (lang::ElseIf& ei : f.elseifs)
                    if (!expr(ei.cond, depth + 1) || !branch(ei.body, depth)) return false;
                return branch(*f.else_body, depth);
            }
            default: return false;
        }
    }
};

}  // namespace

std::unique_ptr<LeafBody> leaf_body_for_call(const Interpreter& in, const FnDef& def,
                                             std::span<const lang::Expr* const> args, std::int32_t first_local) {
    constexpr std::size_t kMaxBinds = 4;
    if (def.is_async || !def.body || def.body->empty() || def.body->size() > kMaxBinds + 1) return nullptr;
    const lang::FrameLayout* layout = def.layout.get();
    // Its parameters are each given once by the call.
    if (!layout || !layout->distinct_params || !layout->captures.empty() ||
        layout->param_slots.size() != args.size())
        return nullptr;
    for (const lang::Expr* a : args) {
        const auto k = a->kind();
        if (k == lang::Expr::Index) {
            // An item of a slot at a slot or a number, read again at each
            // use: the caller checks first that the item is there.
            const auto& ix = a->known<lang::IndexExpr>();
            const auto ik = ix.index->kind();
            if (ix.target->kind() == lang::Expr::Ident && (ik == lang::Expr::Ident || ik == lang::Expr::Number))
                continue;
            return nullptr;
        }
        if (k != lang::Expr::Ident && k != lang::Expr::Number && k != lang::Expr::Bool && k != lang::Expr::Str)
            return nullptr;
    }
    auto out = std::make_unique<LeafBody>();
    Substitute sub{in, *layout, args, 0, {}, {}};
    const lang::Block& body = *def.body;
    std::size_t k = 0;
    for (; k + 1 < body.size() && body[k].kind() == lang::Stmt::Bind; ++k) {
        // `bind b = floor(x / w)`: a name of its own, never a parameter.
        const auto& bs = std::get<lang::BindStmt>(body[k].node);
        if (bs.slot < 0 || sub.is_param(bs.slot) || bs.list_op != 0) return nullptr;
        lang::Expr value = bs.value;
        if (!sub.expr(value, 1)) return nullptr;
        std::int32_t slot = -1;
        for (const auto& [s, e] : sub.locals)
            if (s == bs.slot) slot = e.as<lang::IdentExpr>().slot;
        if (slot < 0) {
            slot = first_local + out->locals++;
            sub.locals.emplace_back(bs.slot, lang::Expr{lang::IdentExpr{std::string(), slot}});
        }
        out->binds.push_back({slot, std::move(value)});
    }
    // After the binds, guards that leave early (`if t.kg + p.kg > MAX {
    // return false }`): the body's value is then `if c { v } else { ... }`
    // over what follows, so nothing after a guard runs unless it lets it.
    std::vector<std::pair<lang::Expr, lang::Expr>> guards;
    for (; k + 1 < body.size(); ++k) {
        if (body[k].kind() != lang::Stmt::Expr) return nullptr;
        const lang::Expr& e = std::get<lang::ExprStmt>(body[k].node).expr;
        const auto* f = e.get_if<lang::IfExpr>();
        if (!f || f->else_body || !f->elseifs.empty() || f->then.size() != 1 ||
            f->then[0].kind() != lang::Stmt::Return)
            return nullptr;
        lang::Expr cond = *f->cond;
        lang::Expr early = std::get<lang::ReturnStmt>(f->then[0].node).value;
        if (!sub.expr(cond, 1) || !sub.expr(early, 1)) return nullptr;
        guards.emplace_back(std::move(cond), std::move(early));
    }
    const lang::Stmt& last = body.back();
    if (last.kind() != lang::Stmt::Expr && last.kind() != lang::Stmt::Return) return nullptr;
    out->value = last.kind() == lang::Stmt::Expr ? std::get<lang::ExprStmt>(last.node).expr
                                                 : std::get<lang::ReturnStmt>(last.node).value;
    if (!sub.expr(out->value, 0)) return nullptr;
    for (std::size_t g = guards.size(); g-- > 0;) {
        lang::IfExpr f;
        f.cond = lang::Box<lang::Expr>(std::move(guards[g].first));
        f.then.push_back(lang::Stmt{lang::ExprStmt{std::move(guards[g].second)}});
        f.else_body.emplace();
        f.else_body->push_back(lang::Stmt{lang::ExprStmt{std::move(out->value)}});
        out->value = lang::Expr{std::move(f)};
    }
    // Every name of the helper is a parameter or one of its binds.
    if (layout->names.size() != args.size() + static_cast<std::size_t>(out->locals)) return nullptr;
    out->globals = std::move(sub.globals);
    return out;
}

}  // namespace tovu::runtime
