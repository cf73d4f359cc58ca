/*
 * Turns closures of the lowered program into interpreter function values. The table is filled once
 * from the program; the first closure made of a symbol builds a shared prototype, and each later
 * one adds only its own captured scope. The shared body's address also leads from a function value
 * back to its table entry. A file-wide pointer, set and restored by a scoped guard, tells running
 * code which table to use.
 */
#include "app/closure_values.h"

#include <algorithm>
#include <utility>

#include "lang/ast.h"
#include "lang/free_names.h"
#include "runtime/interpreter.h"
#include "runtime/resolve.h"
#include "runtime/scope.h"

namespace tovu::app {

namespace {

const ClosureTable* g_current = nullptr;

}  // namespace

namespace {

// A callee that is not a constant is a value held at run time. The check for operands comes before
// callee(), so a call without any is passed over.
bool calls_held_value(const mir::MirFunction& f) {
    for (const auto& b : f.blocks)
        for (const auto& s : b.statements)
            if (s.kind == mir::MirStatementKind::Call && !s.operands.empty() && !s.callee().is_constant())
                return true;
    return false;
}

}  // namespace

ClosureTable::ClosureTable(const mir::MirProgram& program) {
    // Keys are views of the function names and entries point at the functions, which is why the
    // program has to outlive the table. A function lacking the closure mark or its source gets no
    // entry, and find gives null for it.
    for (const auto& f : program.functions)
        if (f.closure && f.source) {
            Entry e{&f, nullptr};
            e.calls_held_value = calls_held_value(f);
            entries_.emplace(f.name, std::move(e));
        }
}

const ClosureTable::Entry* ClosureTable::find(std::string_view symbol) const {
    auto it = entries_.find(symbol);
    return it == entries_.end() ? nullptr : &it->second;
}

runtime::Value ClosureTable::make(const Entry& e, std::vector<runtime::Value> captured,
                                  const runtime::Interpreter* in) const {
    if (!e.prototype) {
        // The body as the evaluator runs a closure's: one expression
        // statement, resolved as a frame of its own. Captured names have no
        // slot there, so they are read from the captures.
        const lang::ClosureExpr& src = *e.function->source;
        auto proto = std::make_shared<runtime::FnValue>();
        proto->params = src.params;
        lang::Block body;
        body.push_back(lang::Stmt{lang::ExprStmt{*src.body}});
        // Resolving comes before the move below, which takes the statements out of `body`.
        proto->layout = runtime::resolve_body(body, src.params);
        proto->body = std::make_shared<const lang::Block>(std::move(body));
        e.prototype = std::move(proto);
        // The entry keeps the prototype, and so the body, alive, so this address stays a valid key
        // as long as the table.
        by_body_[e.prototype->body.get()] = &e;
    }
    const auto& names = e.function->captures;
    std::vector<std::pair<std::string, runtime::Value>> bindings;
    bindings.reserve(names.size());
    for (std::size_t i = 0; i < names.size() && i < captured.size(); ++i) {
        // A maybe bound name is bound here only where it was bound.
        if (std::string_view(names[i]).starts_with(mir::kMaybeCapturedValue)) {
            // Such a name takes two places, the value and then a flag. With captured values 5,
            // true, 7 the first name is bound to 5, the flag is skipped and the third name gets 7;
            // with false in the middle only the third is bound.
            if (i + 1 < captured.size() && runtime::truthy(captured[i + 1]))
                bindings.emplace_back(names[i].substr(mir::kMaybeCapturedValue.size()), std::move(captured[i]));
            ++i;
            continue;
        }
        bindings.emplace_back(names[i], std::move(captured[i]));
    }
    if (in && e.function->sees_globals) {
        for (auto& n : lang::free_names(*e.function->source->body, e.function->source->params)) {
            // A captured binding wins over a global of the same name.
            if (std::any_of(bindings.begin(), bindings.end(), [&](const auto& b) { return b.first == n; })) continue;
            if (auto it = in->globals.find(n); it != in->globals.end()) bindings.emplace_back(std::move(n), it->second);
        }
    }
    auto fv = std::make_shared<runtime::FnValue>();
    fv->params = e.prototype->params;
    // Sharing the prototype's body, not copying it, is what lets entry_of recognise this value.
    fv->body = e.prototype->body;
    fv->layout = e.prototype->layout;
    fv->captures = std::make_shared<const runtime::Scope>(runtime::Scope::from_bindings(std::move(bindings)));
    return runtime::Value::fn(std::move(fv));
}

const ClosureTable::Entry* ClosureTable::entry_of(const runtime::FnValue& fn) const {
    auto it = by_body_.find(fn.body.get());
    return it == by_body_.end() ? nullptr : it->second;
}

const ClosureTable* current_closures() { return g_current; }

CurrentClosures::CurrentClosures(const ClosureTable* t) : saved_(g_current) { g_current = t; }
CurrentClosures::~CurrentClosures() { g_current = saved_; }

}  // namespace tovu::app
