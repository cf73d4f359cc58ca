/*
 * Numbers the names a function body, program expression or closure binds, and writes those slot
 * numbers into the syntax tree along with the frame layout that describes them. resolve_body and
 * resolve_expr run a FrameResolver, which collects bound names first and fills in the reads
 * second, and then hand statement blocks to the marking passes. A closure gets a resolver of its
 * own linked to the one around it, so a name found further out becomes a capture. The second pass
 * also folds number literals, tags list statements and gathers the slots each construct writes.
 * The last two functions compare a closure's finished layout with a frame's by name.
 */
#include "runtime/resolve.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/builtin_table.h"
#include "runtime/field_take.h"
#include "runtime/ops.h"

namespace tovu::runtime {

namespace {

// `-1` is read as `0 - 1`, worked out every time it is reached: a cell
// tested against -1 in an inner loop paid a subtraction and a temporary
// for it. A sum, difference or product of two number literals is the
// literal of its value, computed as the operator computes it, so the body
// reads a constant there.
void fold_numbers(lang::Expr& e) {
    const auto& b = e.known<lang::BinOpExpr>();
    if (b.left->kind() != lang::Expr::Number || b.right->kind() != lang::Expr::Number) return;
    const double x = b.left->known<lang::NumberExpr>().value;
    const double y = b.right->known<lang::NumberExpr>().value;
    double v = 0;
    switch (b.op) {
        case lang::BinaryOp::Add: v = x + y; break;
        case lang::BinaryOp::Sub: v = x - y; break;
        case lang::BinaryOp::Mul: v = x * y; break;
        // Other operators stay in the tree and are worked out when the body runs.
        default: return;
    }
    // This destroys the node b refers to, so the operands were copied into x and y first and b
    // must not be used afterwards.
    e.node = lang::NumberExpr{v};
}

// One frame being resolved. Slots are given in two passes: first every name
// the body binds anywhere (a loop may read a name before the statement that
// binds it), then every read of those names.
class FrameResolver {
public:
    explicit FrameResolver(const std::vector<std::string>& params, FrameResolver* outer = nullptr) : outer_(outer) {
        layout_ = std::make_shared<lang::FrameLayout>();
        // Parameters take the first slots in order. A repeated name shares the slot of its first
        // use: (a, b, a) gives param_slots 0, 1, 0 and clears distinct_params.
        for (const auto& p : params) {
            if (find(p) >= 0) layout_->distinct_params = false;
            layout_->param_slots.push_back(slot_for(p));
        }
    }

    std::shared_ptr<const lang::FrameLayout> run_block(lang::Block& b) {
        // Pass 1 has to finish before pass 2 starts: a name not yet collected would be looked for
        // in the enclosing frame and captured, or get no slot at all.
        collect_block(b);
        resolve_block(b);
        // Known only now, because pass 2 sets copies_scope_ as it meets the constructs that need
        // it.
        layout_->scope_read_only = !copies_scope_;
        return layout_;
    }
    std::shared_ptr<const lang::FrameLayout> run_expr(lang::Expr& e) {
        collect_expr(e);
        resolve_expr(e);
        layout_->scope_read_only = !copies_scope_;
        return layout_;
    }

private:
    // Returns the slot a name already has, or appends the name. A slot number is the name's
    // position in layout_->names, so that list may only grow at its end.
    std::int32_t slot_for(const std::string& name) {
        if (std::int32_t s = find(name); s >= 0) return s;
        const auto s = static_cast<std::int32_t>(layout_->names.size());
        layout_->names.push_back(name);
        // Once the index exists each new name must go into it too, because find then stops looking
        // at the list.
        if (!index_.empty()) {
            index_.emplace(name, s);
        } else if (layout_->names.size() > kLinearNames) {
            // The 25th name gets here and indexes all names so far, itself included. A partly
            // filled index would hide the earlier names from find.
            for (std::size_t i = 0; i < layout_->names.size(); ++i)
                index_.emplace(layout_->names[i], static_cast<std::int32_t>(i));
        }
        return s;
    }
    // Gives -1 for a name without a slot.
    std::int32_t find(const std::string& name) const {
        if (!index_.empty()) {
            auto it = index_.find(name);
            return it == index_.end() ? -1 : it->second;
        }
        const auto& names = layout_->names;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<std::int32_t>(i);
        return -1;
    }
    // The slot of a name this frame reads: its own, or for a closure a
    // capture slot when an enclosing frame keeps the name in a slot (the
    // closure copies that slot when it is made).
    std::int32_t find_or_capture(const std::string& name) {
        // The frame's own names win over outer ones. Otherwise the search climbs, and each frame
        // on the way takes a capture slot. If C sits in B and B in A, and x is slot 2 of A, then B
        // records a capture from 2 into its new slot, and C one from that slot into its own.
        std::int32_t s = find(name);
        if (s >= 0 || !outer_) return s;
        const std::int32_t from = outer_->find_or_capture(name);
        if (from < 0) return -1;
        // Captures are made only in pass 2, so their slots come after those of all parameters and
        // bound names. The two functions at the end of the file rely on this when they subtract
        // captures.size(). A second read of the name finds this slot, so a name is captured once.
        s = slot_for(name);
        layout_->captures.emplace_back(from, s);
        return s;
    }

    // ---- pass 1: names bound in this frame ----
    void collect_block(const lang::Block& b) {
        for (const lang::Stmt& st : b) {
            switch (st.kind()) {
                case lang::Stmt::Bind: {
                    const auto& bs = std::get<lang::BindStmt>(st.node);
                    collect_expr(bs.value);
                    slot_for(bs.name);
                    break;
                }
                case lang::Stmt::Expr: collect_expr(std::get<lang::ExprStmt>(st.node).expr); break;
                case lang::Stmt::Return: collect_expr(std::get<lang::ReturnStmt>(st.node).value); break;
            }
        }
    }
    void collect_pattern(const lang::Pattern& p) {
        // Only identifiers bind. Constructor and variant patterns are searched for the identifiers
        // inside them, and the other kinds add nothing.
        switch (p.kind()) {
            case lang::Pattern::Ident: slot_for(std::get<lang::IdentPat>(p.node).name); break;
            case lang::Pattern::Constructor: {
                const auto& c = std::get<lang::ConstructorPat>(p.node);
                if (c.inner) collect_pattern(**c.inner);
                break;
            }
            case lang::Pattern::Variant:
                for (const auto& s : std::get<lang::VariantPat>(p.node).subs) collect_pattern(s);
                break;
            default: break;
        }
    }
    void collect_exprs(const std::vector<lang::Expr>& es) {
        for (const auto& e : es) collect_expr(e);
    }
    // Visits each kind of expression that can hold a binding somewhere below it. A new kind with
    // parts of its own needs a case here and in resolve_expr; otherwise names bound inside it get
    // no slot.
    void collect_expr(const lang::Expr& e) {
        switch (e.kind()) {
            case lang::Expr::Do: collect_block(e.as<lang::DoExpr>().body); break;
            case lang::Expr::If: {
                const auto& f = e.as<lang::IfExpr>();
                collect_expr(*f.cond);
                collect_block(f.then);
                for (const auto& [c, b] : f.elseifs) {
                    collect_expr(c);
                    collect_block(b);
                }
                if (f.else_body) collect_block(*f.else_body);
                break;
            }
            case lang::Expr::For: {
                const auto& f = e.as<lang::ForExpr>();
                collect_expr(*f.iter);
                slot_for(f.var);
                collect_block(f.body);
                break;
            }
            case lang::Expr::While: {
                const auto& w = e.as<lang::WhileExpr>();
                collect_expr(*w.cond);
                collect_block(w.body);
                break;
            }
            case lang::Expr::Match: {
                const auto& m = e.as<lang::MatchExpr>();
                collect_expr(*m.scrutinee);
                for (const auto& arm : m.arms) {
                    collect_pattern(arm.pattern);
                    collect_expr(arm.body);
                }
                break;
            }
            case lang::Expr::Call: {
                const auto& c = e.as<lang::CallExpr>();
                collect_expr(*c.callee);
                collect_exprs(c.args);
                break;
            }
            case lang::Expr::MethodCall: {
                const auto& m = e.as<lang::MethodCallExpr>();
                collect_expr(*m.receiver);
                collect_exprs(m.args);
                break;
            }
            case lang::Expr::Range: {
                const auto& r = e.as<lang::RangeExpr>();
                collect_expr(*r.start);
                collect_expr(*r.end);
                break;
            }
            case lang::Expr::Ref: collect_expr(*e.as<lang::RefExpr>().inner); break;
            case lang::Expr::Await: collect_expr(*e.as<lang::AwaitExpr>().inner); break;
            case lang::Expr::BinOp: {
                const auto& b = e.as<lang::BinOpExpr>();
                collect_expr(*b.left);
                collect_expr(*b.right);
                break;
            }
            case lang::Expr::Array: collect_exprs(e.as<lang::ArrayExpr>().elems); break;
            case lang::Expr::Index: {
                const auto& ix = e.as<lang::IndexExpr>();
                collect_expr(*ix.target);
                collect_expr(*ix.index);
                break;
            }
            default: break;  // closures bind in frames of their own
        }
    }

    // ---- pass 2: record slots; `writes` gathers the slots bound inside the
    // construct being resolved ----
    void note_write(std::int32_t s) {
        // Null while no construct is gathering, as at the top level of a body. A closure's
        // resolver starts with null as well, so what the closure binds does not count as a write
        // of the frame around it.
        if (writes_) writes_->push_back(s);
    }
    void resolve_block(lang::Block& b) {
        for (lang::Stmt& st : b) {
            switch (st.kind()) {
                case lang::Stmt::Bind: {
                    auto& bs = std::get<lang::BindStmt>(st.node);
                    // A separate list, so that the statement's own write, noted below, is not
                    // mistaken for one made by its operands.
                    lang::SlotList value_writes;
                    with_writes(value_writes, [&] { resolve_expr(bs.value); });
                    // Pass 1 gave every bound name a slot, so this finds one.
                    bs.slot = find(bs.name);
                    note_write(bs.slot);
                    // A list statement changes the list in place after its
                    // operands ran; one whose operands may bind the list's
                    // name again runs as the call, which reads the list
                    // before them, as every call reads its arguments.
                    const bool rebinds =
                        std::binary_search(value_writes.begin(), value_writes.end(), bs.slot);
                    bs.list_op = rebinds ? 0 : list_op_of(bs);
                    break;
                }
                case lang::Stmt::Expr: resolve_expr(std::get<lang::ExprStmt>(st.node).expr); break;
                case lang::Stmt::Return: resolve_expr(std::get<lang::ReturnStmt>(st.node).value); break;
            }
        }
    }
    // Recognises statements that update a list under the same name: 1 for the list_push builtin, 2
    // for list_set, 3 for the push method, and 0 for anything else, which runs as an ordinary
    // bind.
    static std::uint8_t list_op_of(const lang::BindStmt& b) {
        // `name = name.push(v)`: the list method's push, under any of its names.
        if (const auto* m = b.value.get_if<lang::MethodCallExpr>()) {
            const auto* recv = m->receiver->get_if<lang::IdentExpr>();
            return recv && recv->name == b.name && m->args.size() == 1 && method_id(m->method) == MethodId::Push ? 3
                                                                                                                 : 0;
        }
        const auto* call = b.value.get_if<lang::CallExpr>();
        if (!call) return 0;
        const auto* callee = call->callee->get_if<lang::IdentExpr>();
        if (!callee) return 0;
        auto id = find_core_builtin(callee->name);
        if (!id) return 0;
        std::uint8_t op = *id == BuiltinId::list_push ? 1 : *id == BuiltinId::list_set ? 2 : 0;
        // The counts include the list itself: list and item for a push, list, index and item for a
        // set. Any other count stays a normal call.
        if (!op || call->args.size() != (op == 1 ? 2u : 3u)) return 0;
        const auto* first = call->args[0].get_if<lang::IdentExpr>();
        // The list passed in must be the name being bound. Pushing onto xs and binding the result
        // to ys has to leave xs alone, so it gives 0.
        if (!first || first->name != b.name) return 0;
        return op;
    }
    void resolve_pattern(const lang::Pattern& p, std::vector<std::pair<std::string, std::int32_t>>& out) {
        switch (p.kind()) {
            case lang::Pattern::Ident: {
                // Entries are added from left to right, and a name that occurs twice in the
                // pattern appears twice with the same slot.
                const auto& name = std::get<lang::IdentPat>(p.node).name;
                std::int32_t s = find(name);
                out.emplace_back(name, s);
                note_write(s);
                break;
            }
            case lang::Pattern::Constructor: {
                const auto& c = std::get<lang::ConstructorPat>(p.node);
                if (c.inner) resolve_pattern(**c.inner, out);
                break;
            }
            case lang::Pattern::Variant:
                for (const auto& s : std::get<lang::VariantPat>(p.node).subs) resolve_pattern(s, out);
                break;
            default: break;
        }
    }
    // Resolves with the slots written collected, sorted, into `into` (and
    // handed on to the construct around): a construct that runs on a copy
    // of the frame puts them back, a list statement looks for its own.
    template <class F>
    void with_writes(lang::SlotList& into, F&& f) {
        lang::SlotList* outer = writes_;
        // Emptied first, so resolving the same tree again does not add to old entries.
        into.clear();
        writes_ = &into;
        f();
        writes_ = outer;
        // Sorting comes first because unique drops only neighbouring duplicates, and the Bind case
        // searches the result with binary_search. Writes 3, 1, 3 become 1, 3.
        std::sort(into.begin(), into.end());
        into.erase(std::unique(into.begin(), into.end()), into.end());
        // The construct around sees these writes as its own; it removes duplicates when it ends.
        if (outer) outer->insert(outer->end(), into.begin(), into.end());
    }
    void resolve_exprs(std::vector<lang::Expr>& es) {
        for (auto& e : es) resolve_expr(e);
    }
    void resolve_expr(lang::Expr& e) {
        // These four kinds, at any depth in the frame, stop it from being marked scope_read_only.
        // An if or a while does not.
        switch (e.kind()) {
            case lang::Expr::Do:
            case lang::Expr::For:
            case lang::Expr::Match:
            case lang::Expr::Closure: copies_scope_ = true; break;
            default: break;
        }
        switch (e.kind()) {
            case lang::Expr::Ident: {
                auto& id = e.as<lang::IdentExpr>();
                // Stays -1 when neither this frame nor an enclosing one keeps the name in a slot.
                id.slot = find_or_capture(id.name);
                break;
            }
            case lang::Expr::Path: {
                auto& p = e.as<lang::PathExpr>();
                // Only a path of one segment can name a local; for longer ones the slot is left
                // untouched.
                if (p.segments.size() == 1) p.slot = find_or_capture(p.segments[0]);
                break;
            }
            case lang::Expr::Do: {
                auto& d = e.as<lang::DoExpr>();
                with_writes(d.writes, [&] { resolve_block(d.body); });
                break;
            }
            case lang::Expr::If: {
                auto& f = e.as<lang::IfExpr>();
                resolve_expr(*f.cond);
                // Branches have no write list of their own, so what they bind goes straight to the
                // construct around the if. The while case works the same way.
                resolve_block(f.then);
                for (auto& [c, b] : f.elseifs) {
                    resolve_expr(c);
                    resolve_block(b);
                }
                if (f.else_body) resolve_block(*f.else_body);
                break;
            }
            case lang::Expr::For: {
                auto& f = e.as<lang::ForExpr>();
                // Resolved outside with_writes, so a name bound inside the iterated expression
                // counts for the surrounding construct and not for the loop.
                resolve_expr(*f.iter);
                f.slot = find(f.var);
                with_writes(f.writes, [&] {
                    // The loop variable is written in every round without a bind statement, so it
                    // has to be noted by hand.
                    note_write(f.slot);
                    resolve_block(f.body);
                });
                break;
            }
            case lang::Expr::While: {
                auto& w = e.as<lang::WhileExpr>();
                resolve_expr(*w.cond);
                resolve_block(w.body);
                break;
            }
            case lang::Expr::Match: {
                auto& m = e.as<lang::MatchExpr>();
                resolve_expr(*m.scrutinee);
                for (auto& arm : m.arms) {
                    // resolve_pattern only appends, so slots from an earlier run must go.
                    arm.pattern_slots.clear();
                    // Each arm lists just its own writes, those of its pattern included.
                    with_writes(arm.writes, [&] {
                        resolve_pattern(arm.pattern, arm.pattern_slots);
                        resolve_expr(arm.body);
                    });
                }
                break;
            }
            case lang::Expr::Call: {
                auto& c = e.as<lang::CallExpr>();
                resolve_expr(*c.callee);
                resolve_exprs(c.args);
                break;
            }
            case lang::Expr::MethodCall: {
                auto& m = e.as<lang::MethodCallExpr>();
                resolve_expr(*m.receiver);
                resolve_exprs(m.args);
                break;
            }
            case lang::Expr::Range: {
                auto& r = e.as<lang::RangeExpr>();
                resolve_expr(*r.start);
                resolve_expr(*r.end);
                break;
            }
            case lang::Expr::Ref: resolve_expr(*e.as<lang::RefExpr>().inner); break;
            case lang::Expr::Await: resolve_expr(*e.as<lang::AwaitExpr>().inner); break;
            case lang::Expr::BinOp: {
                auto& b = e.as<lang::BinOpExpr>();
                resolve_expr(*b.left);
                resolve_expr(*b.right);
                // Runs after both operands are resolved, so folding works from the inside out: in
                // 1 + 2 * 3 the product becomes 6 first and the sum then becomes 7.
                fold_numbers(e);
                break;
            }
            case lang::Expr::Array: resolve_exprs(e.as<lang::ArrayExpr>().elems); break;
            case lang::Expr::Index: {
                auto& ix = e.as<lang::IndexExpr>();
                resolve_expr(*ix.target);
                resolve_expr(*ix.index);
                break;
            }
            case lang::Expr::Closure: {
                auto& c = e.as<lang::ClosureExpr>();
                lang::Block body;
                // The body expression is copied into a block of one statement, and it is this
                // block that gets resolved and kept as c.block.
                body.push_back(lang::Stmt{lang::ExprStmt{*c.body}});
                // Passing this frame lets the closure find names here. Pass 1 is over for this
                // frame, so names bound further down count too. The call can also add capture
                // slots to this frame, whose layout is therefore complete only when its own pass 2
                // ends.
                FrameResolver inner(c.params, this);
                c.layout = inner.run_block(body);
                c.block = std::make_shared<const lang::Block>(std::move(body));
                break;
            }
            default: break;
        }
    }

    // A frame of up to this many names is searched name by name (nearly
    // every function: no hashing, no map to build at load); a larger one
    // gets a hash index.
    static constexpr std::size_t kLinearNames = 24;

    // Not owned. An inner resolver is a local of the outer one's resolve_expr, so the outer always
    // outlives it; null for a frame that is not a closure.
    FrameResolver* outer_;
    std::shared_ptr<lang::FrameLayout> layout_;
    std::unordered_map<std::string, std::int32_t> index_;  // empty while the names are few
    lang::SlotList* writes_ = nullptr;
    bool copies_scope_ = false;
};

}  // namespace

std::shared_ptr<const lang::FrameLayout> resolve_body(lang::Block& body, const std::vector<std::string>& params) {
    FrameResolver r(params);
    auto layout = r.run_block(body);
    // Both marking passes come last, when the slots and list tags are in the tree and the layout
    // has its final size.
    mark_field_takes(body);
    mark_moved_binds(body, *layout);
    return layout;
}

// The form for an expression without parameters. Only a do block at the top is handed to the
// marking passes; any other expression just gets its slots.
std::shared_ptr<const lang::FrameLayout> resolve_expr(lang::Expr& e) {
    FrameResolver r({});
    auto layout = r.run_expr(e);
    // A program's entry block: its frame ends with it.
    if (auto* d = std::get_if<lang::DoExpr>(&e.node)) {
        mark_field_takes(d->body);
        mark_moved_binds(d->body, *layout);
    }
    return layout;
}

bool closure_reads_frame_in_slots_only(const lang::FrameLayout& closure, const lang::FrameLayout& frame) {
    if (!closure.scope_read_only) return false;
    // Captured names sit at the end, so the first `own` entries are the closure's parameters and
    // bound names. With names p, t, x and x captured, own is 2, and the answer is false if the
    // frame has a p or a t. Captures are not checked, as they were copied from slots.
    const std::size_t own = closure.names.size() - closure.captures.size();
    for (std::size_t i = 0; i < own; ++i)
        if (std::find(frame.names.begin(), frame.names.end(), closure.names[i]) != frame.names.end()) return false;
    return true;
}

std::vector<std::int32_t> frame_slots_read_by_name(const lang::FrameLayout& closure, const lang::FrameLayout& frame) {
    std::vector<std::int32_t> out;
    // Collects, in rising order, the frame's slots whose names the closure also has as its own.
    // For a frame with a, b, t and a closure with b, p, a where a is captured, own is 2, only b
    // matches, and the result is slot 1.
    const std::size_t own = closure.names.size() - closure.captures.size();
    // Leaves out the slots the frame itself captured, which lie at the end of its names.
    const std::size_t bound = frame.names.size() - frame.captures.size();
    for (std::size_t i = 0; i < bound; ++i)
        if (std::find(closure.names.begin(), closure.names.begin() + static_cast<std::ptrdiff_t>(own),
                      frame.names[i]) != closure.names.begin() + static_cast<std::ptrdiff_t>(own))
            out.push_back(static_cast<std::int32_t>(i));
    return out;
}

}  // namespace tovu::runtime
