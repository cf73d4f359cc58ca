/*
 * Condenses parsed programs into the function, declaration and import summaries of a
 * RenderContext. summarize_modules gathers the function names of all modules and then summarises
 * each one; summarize_items sorts its items into three lists and hands function bodies to
 * summarize_fn. That walks the body's expressions, merges neighbouring calls and counts them by
 * category. The walkers append to lists and flags owned by their caller, so results build up in
 * source order and nothing is kept between runs.
 */
#include "viz/ast_summary.h"

#include <cmath>

#include "platform/number_cast.h"
#include "viz/svg_text.h"

namespace tovu::viz {
namespace {

// Gives the one expression a statement carries. The reference points into the statement, so it
// must not outlive it.
const lang::Expr& stmt_expr(const lang::Stmt& st) {
    switch (st.kind()) {
        case lang::Stmt::Bind: return std::get<lang::BindStmt>(st.node).value;
        case lang::Stmt::Expr: return std::get<lang::ExprStmt>(st.node).expr;
        case lang::Stmt::Return: break;
    }
    return std::get<lang::ReturnStmt>(st.node).value;
}

// The kind is worked out from the bare name alone, so calls with the same name get the same kind
// wherever they appear.
void record_call(CallList& calls, std::string_view name) { calls.emplace_back(std::string(name), viz_kind_of(name)); }

std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Declared early because this function and walk_calls call each other.
void walk_tree_only(const lang::Expr& e, CallList& calls, bool& has_loop);

}  // namespace

void walk_block_calls(const lang::Block& block, CallList& calls, bool& has_loop, CallWalk rules) {
    for (const lang::Stmt& st : block) walk_calls(stmt_expr(st), calls, has_loop, rules);
}

// Records calls depth first in two modes. Outside WholeTree, a callee that is not a plain
// identifier is not recorded, though its arguments are still walked, and for loops do not count as
// loops while while loops do. has_loop is only ever set to true, so the caller must start it at
// false.
void walk_calls(const lang::Expr& e, CallList& calls, bool& has_loop, CallWalk rules) {
    using K = lang::Expr::Kind;
    const bool whole = rules == CallWalk::WholeTree;
    switch (e.kind()) {
        case K::Call: {
            const auto& c = e.known<lang::CallExpr>();
            if (const auto* id = c.callee->get_if<lang::IdentExpr>()) {
                // The call is recorded before its arguments are walked, so f(g(x)) lists f and
                // then g.
                record_call(calls, id->name);
            } else if (whole) {
                if (const auto* path = c.callee->get_if<lang::PathExpr>()) {
                    // Only the last segment is kept, so a::b::c() is recorded as c; an empty path
                    // records nothing.
                    if (!path->segments.empty()) record_call(calls, path->segments.back());
                } else {
                    // Covers callees that are themselves expressions: for f()() the inner call is
                    // walked and f is recorded once.
                    walk_calls(*c.callee, calls, has_loop, rules);
                }
            }
            for (const lang::Expr& a : c.args) walk_calls(a, calls, has_loop, rules);
            break;
        }
        case K::If: {
            const auto& i = e.known<lang::IfExpr>();
            walk_calls(*i.cond, calls, has_loop, rules);
            walk_block_calls(i.then, calls, has_loop, rules);
            for (const lang::ElseIf& ei : i.elseifs) {
                walk_calls(ei.cond, calls, has_loop, rules);
                walk_block_calls(ei.body, calls, has_loop, rules);
            }
            if (i.else_body) walk_block_calls(*i.else_body, calls, has_loop, rules);
            break;
        }
        case K::For: {
            const auto& f = e.known<lang::ForExpr>();
            if (whole) has_loop = true;
            walk_calls(*f.iter, calls, has_loop, rules);
            walk_block_calls(f.body, calls, has_loop, rules);
            break;
        }
        case K::While: {
            const auto& w = e.known<lang::WhileExpr>();
            has_loop = true;
            walk_calls(*w.cond, calls, has_loop, rules);
            walk_block_calls(w.body, calls, has_loop, rules);
            break;
        }
        case K::Do: walk_block_calls(e.known<lang::DoExpr>().body, calls, has_loop, rules); break;
        case K::BinOp: {
            const auto& b = e.known<lang::BinOpExpr>();
            walk_calls(*b.left, calls, has_loop, rules);
            walk_calls(*b.right, calls, has_loop, rules);
            break;
        }
        case K::Array:
            for (const lang::Expr& el : e.known<lang::ArrayExpr>().elems) walk_calls(el, calls, has_loop, rules);
            break;
        default:
            // Leaf expressions such as literals also come through here in whole-tree mode and end
            // in the default case there.
            if (whole) walk_tree_only(e, calls, has_loop);
            break;
    }
}

// The variants only the whole-tree walk enters: method calls, matches,
// ranges, indexing, references, awaits and closures.
namespace {
void walk_tree_only(const lang::Expr& e, CallList& calls, bool& has_loop) {
    using K = lang::Expr::Kind;
    constexpr CallWalk kWhole = CallWalk::WholeTree;
    switch (e.kind()) {
        case K::MethodCall: {
            const auto& m = e.known<lang::MethodCallExpr>();
            walk_calls(*m.receiver, calls, has_loop, kWhole);
            // The receiver goes first, so a().b().c() is listed as a, b, c, the order in which it
            // is written. Recording before the receiver would reverse the chain.
            record_call(calls, m.method);
            for (const lang::Expr& a : m.args) walk_calls(a, calls, has_loop, kWhole);
            break;
        }
        case K::Match: {
            const auto& m = e.known<lang::MatchExpr>();
            walk_calls(*m.scrutinee, calls, has_loop, kWhole);
            for (const lang::MatchArm& arm : m.arms) walk_calls(arm.body, calls, has_loop, kWhole);
            break;
        }
        case K::Range: {
            const auto& r = e.known<lang::RangeExpr>();
            walk_calls(*r.start, calls, has_loop, kWhole);
            walk_calls(*r.end, calls, has_loop, kWhole);
            break;
        }
        case K::Index: {
            const auto& ix = e.known<lang::IndexExpr>();
            walk_calls(*ix.target, calls, has_loop, kWhole);
            walk_calls(*ix.index, calls, has_loop, kWhole);
            break;
        }
        case K::Ref: walk_calls(*e.known<lang::RefExpr>().inner, calls, has_loop, kWhole); break;
        case K::Await: walk_calls(*e.known<lang::AwaitExpr>().inner, calls, has_loop, kWhole); break;
        case K::Closure: walk_calls(*e.known<lang::ClosureExpr>().body, calls, has_loop, kWhole); break;
        default: break;
    }
}
}  // namespace

// Appends to the given list and does not clear it, so results from several expressions can be
// gathered in one.
void collect_calls(const lang::Expr& e, CallList& calls, bool& has_loop) {
    walk_calls(e, calls, has_loop, CallWalk::WholeTree);
}

// Merges only neighbouring calls with the same name, which keeps the sequence readable: load,
// load, draw, load becomes load twice, draw once, load once. The list is taken by value so that
// the names can be moved out of it.
std::vector<CallGroup> group_calls(CallList calls) {
    std::vector<CallGroup> groups;
    for (auto& [callee, kind] : calls) {
        // The comparison has to come before the move below, which leaves callee without its text.
        if (!groups.empty() && groups.back().name == callee) {
            ++groups.back().count;
            continue;
        }
        groups.push_back({std::move(callee), 1, kind});
    }
    return groups;
}

// Builds the summary of one body. The name is expected to be qualified already, and is_entry is
// passed in because it depends on the bare name.
FnSummary summarize_fn(std::string name, std::vector<std::string> params, const lang::Block& body, bool is_entry) {
    FnSummary fn;
    fn.name = std::move(name);
    fn.params = std::move(params);
    fn.is_entry = is_entry;
    CallList calls;
    walk_block_calls(body, calls, fn.has_loop, CallWalk::WholeTree);
    fn.calls = group_calls(std::move(calls));
    // Adds whole groups, so a run of two calls of kind 16 raises audio_calls by 2. Kinds outside
    // these ranges, such as 15 or 33, stay in fn.calls but enter no total. The ranges depend on
    // the numbering used by viz_kind_of.
    for (const CallGroup& g : fn.calls) {
        if (g.kind <= 14) fn.tex_calls += g.count;
        else if (g.kind >= 16 && g.kind <= 20) fn.audio_calls += g.count;
        else if (g.kind >= 23 && g.kind <= 27) fn.crypto_calls += g.count;
        else if (g.kind >= 28 && g.kind <= 32) fn.physics_calls += g.count;
        else if (g.kind == 40 || g.kind == 41) fn.ai_calls += g.count;
    }
    return fn;
}

// Collects bare names, without module prefixes, so functions of the same name in different modules
// share one entry.
void collect_fn_names(const lang::Program& items, std::unordered_set<std::string>& set) {
    for (const lang::Item& item : items) {
        if (const auto* f = std::get_if<lang::FnItem>(&item.node)) set.insert(f->name);
        else if (const auto* b = std::get_if<lang::BindItem>(&item.node)) {
            // A binding whose value is a do block counts as a function. summarize_items uses the
            // same rule, and the two must agree or the set and the summaries would differ.
            if (b->value.kind() == lang::Expr::Do) set.insert(b->name);
        } else if (const auto* m = std::get_if<lang::ModItem>(&item.node)) {
            collect_fn_names(m->items, set);
        }
    }
}

// Gives a short text for a declared value. Strings, arrays and other expressions get a fixed
// placeholder, so their contents do not appear.
std::string decl_value_text(const lang::Expr& value) {
    switch (value.kind()) {
        case lang::Expr::Str: return "\"\xE2\x80\xA6\"";
        case lang::Expr::Number: {
            const double v = value.known<lang::NumberExpr>().value;
            // Whole numbers print without decimals: 3.0 becomes 3, while 2.5 goes on to
            // format_fixed2. The finite check is needed because infinity equals its own truncation
            // and would otherwise be treated as a whole number.
            if (std::isfinite(v) && v == std::trunc(v)) return std::to_string(platform::saturate_i64(v));
            return format_fixed2(v);
        }
        case lang::Expr::Bool: return value.known<lang::BoolExpr>().value ? "true" : "false";
        case lang::Expr::Array: return "[\xE2\x80\xA6]";
        default: return "\xE2\x80\xA6";
    }
}

// Appends one module level to the three output lists. Nested modules are entered where they stand,
// so their entries sit between those of their neighbours in source order.
void summarize_items(const lang::Program& items, const std::string& prefix, std::vector<FnSummary>& fns,
                     std::vector<DeclSummary>& decls, std::vector<std::string>& uses) {
    // An empty prefix marks the top level and adds no separator. A function f in module b inside
    // module a reaches this as prefix a::b and becomes a::b::f.
    const auto qualified = [&prefix](const std::string& name) { return prefix.empty() ? name : prefix + "::" + name; };
    for (const lang::Item& item : items) {
        switch (item.kind()) {
            case lang::Item::Fn: {
                const auto& f = std::get<lang::FnItem>(item.node);
                // The entry test gets the bare name, so a main inside a nested module is marked as
                // well.
                fns.push_back(summarize_fn(qualified(f.name), f.params, f.body, is_entry_name(f.name)));
                break;
            }
            case lang::Item::Bind: {
                const auto& b = std::get<lang::BindItem>(item.node);
                // A do block bound to a name is listed as a function without parameters; other
                // values become declarations.
                if (b.value.kind() == lang::Expr::Do)
                    fns.push_back(summarize_fn(qualified(b.name), {}, b.value.known<lang::DoExpr>().body,
                                               is_entry_name(b.name)));
                else
                    decls.push_back({qualified(b.name), decl_value_text(b.value)});
                break;
            }
            case lang::Item::Mod: {
                const auto& m = std::get<lang::ModItem>(item.node);
                summarize_items(m.items, qualified(m.name), fns, decls, uses);
                break;
            }
            case lang::Item::Type: {
                const auto& t = std::get<lang::TypeItem>(item.node);
                decls.push_back({qualified(t.name), "type " + t.text});
                break;
            }
            case lang::Item::Form: {
                const auto& f = std::get<lang::FormItem>(item.node);
                decls.push_back({qualified(f.name), "form {" + joined(f.fields, ", ") + "}"});
                break;
            }
            case lang::Item::Choose: {
                const auto& c = std::get<lang::ChooseItem>(item.node);
                std::vector<std::string> names;
                // Only the first member of each variant pair is shown.
                for (const auto& v : c.variants) names.push_back(v.first);
                decls.push_back({qualified(c.name), "choose {" + joined(names, " | ") + "}"});
                break;
            }
            case lang::Item::Use: {
                const auto& u = std::get<lang::UseItem>(item.node);
                // Imports keep their path as written and do not get the module prefix.
                uses.push_back(u.alias ? u.path + " as " + *u.alias : u.path);
                break;
            }
        }
    }
}

bool is_entry_name(std::string_view name) {
    // The comparison is byte for byte and case-sensitive, so Main does not match. Some literals
    // are split in two because a hex escape takes in all hex digits that follow it, and a next
    // letter such as c or b would become part of the escape.
    static constexpr std::string_view kEntryNames[] = {
        "main",   "start",   "\xE5\x90\xAF", "\xE5\xA7\x8B", "\xEC\x8B\x9C\xEC\x9E\x91", "\xE5\xA7\x8B\xE3\x82\x81",
        "inicio", "in\xC3\xAD" "cio", "d\xC3\xA9" "but", "anfang", "starten", "comenzar", "commencer",
        "\xD0\xBD\xD0\xB0\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C", "\xD0\xBD\xD0\xB0\xD1\x87\xD0\xB0\xD0\xBB\xD0\xBE",
        "\xE0\xB9\x80\xE0\xB8\xA3\xE0\xB8\xB4\xE0\xB9\x88\xE0\xB8\xA1"};
    for (const std::string_view n : kEntryNames)
        if (n == name) return true;
    return false;
}

std::string module_file_name(std::string_view path) {
    // Accepts both kinds of slash. A path without one is returned whole, and a path ending in one
    // gives an empty name.
    const std::size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string astviz_legend(const std::vector<ModuleSummary>& modules) {
    std::uint64_t fns = 0, sums[5] = {};
    for (const ModuleSummary& m : modules)
        for (const FnSummary& f : m.fns) {
            ++fns;
            sums[0] += f.tex_calls;
            sums[1] += f.audio_calls;
            sums[2] += f.crypto_calls;
            sums[3] += f.physics_calls;
            sums[4] += f.ai_calls;
        }
    // The words line up by index with sums as filled above, so a new category has to be added in
    // both places at the same position.
    static constexpr std::string_view kWords[5] = {"vtex", "audio", "crypto", "physics", "ai"};
    std::vector<std::string> parts = {std::to_string(modules.size()) + " files", std::to_string(fns) + " fns"};
    // File and function counts are shown even when zero, the categories only when used: 2 modules
    // with 5 functions and 3 audio calls give three parts, "2 files", "5 fns" and "3 audio".
    for (int i = 0; i < 5; ++i)
        if (sums[i] != 0) parts.push_back(std::to_string(sums[i]) + " " + std::string(kWords[i]));
    return joined(parts, " \xC2\xB7 ");
}

RenderContext summarize_modules(std::string title, const std::vector<SourceModule>& modules) {
    RenderContext ctx;
    ctx.title = std::move(title);
    // Modules without items are skipped in both passes; testing first keeps the dereference valid.
    for (const SourceModule& m : modules)
        if (m.items) collect_fn_names(*m.items, ctx.fn_name_set);
    for (const SourceModule& m : modules) {
        if (!m.items) continue;
        ModuleSummary s;
        summarize_items(*m.items, "", s.fns, s.decls, s.uses);
        // A module that yields nothing is left out, so positions in ctx.modules need not match
        // those in the input.
        if (s.fns.empty() && s.decls.empty() && s.uses.empty()) continue;
        s.name = module_file_name(m.path);
        ctx.modules.push_back(std::move(s));
    }
    return ctx;
}

}  // namespace tovu::viz
