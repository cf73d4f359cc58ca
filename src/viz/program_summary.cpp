/*
 * Turns a program's top-level items into function cards and constant entries ready for drawing.
 * summarize_program goes through the items once; for a function body it fills a call list and a
 * loop flag through the walkers, then make_fn_card groups the list and totals two ranges of kinds.
 * The list and the flag start fresh for each function, so no call carries over from one card to
 * the next.
 */
#include "viz/program_summary.h"

#include <cmath>

#include "platform/number_cast.h"
#include "viz/svg_text.h"

namespace tovu::viz {
void gather_calls(const lang::Expr& e, CallList& calls, bool& has_loop) {
    walk_calls(e, calls, has_loop, CallWalk::Top);
}

FnCard make_fn_card(std::string name, std::vector<std::string> params, CallList calls, bool has_loop, bool is_entry) {
    FnCard card;
    card.name = std::move(name);
    card.params = std::move(params);
    card.groups = group_calls(std::move(calls));
    for (const CallGroup& g : card.groups) {
        // Kinds outside both ranges, such as 15 or 21, stay in groups but add to neither total.
        if (g.kind <= 14) card.tex_calls += g.count;
        else if (g.kind >= 16 && g.kind <= 20) card.audio_calls += g.count;
    }
    card.has_loop = has_loop;
    card.is_entry = is_entry;
    return card;
}

bool is_program_entry_name(std::string_view name) {
    static constexpr std::string_view kNames[] = {"启",       "main",    "start",     "시작",   "inicio",
                                                  "début",    "anfang",  "starten",   "início", "comenzar",
                                                  "commencer", "начать", "начало",    "เริ่ม"};
    // The comparison is exact and case sensitive: "main" matches, "Main" does not.
    for (const std::string_view n : kNames)
        if (n == name) return true;
    return false;
}

std::string constant_value_text(double v) {
    // Infinity and NaN make the difference NaN, so they fail this test and never reach the integer
    // conversion; 3.0 passes it, 2.5 does not.
    if (v - std::trunc(v) == 0.0) return std::to_string(platform::saturate_i64(v));
    return format_fixed2(v);
}

ProgramSummary summarize_program(const lang::Program& items) {
    ProgramSummary out;
    // Held back until the loop ends, so these cards follow the bind cards whatever the source
    // order.
    std::vector<FnCard> fn_cards;
    for (const lang::Item& item : items) {
        if (const auto* b = std::get_if<lang::BindItem>(&item.node)) {
            if (const auto* num = b->value.get_if<lang::NumberExpr>()) {
                out.constants.push_back({b->name, constant_value_text(num->value)});
            } else if (const auto* block = b->value.get_if<lang::DoExpr>()) {
                CallList calls;
                bool has_loop = false;
                // A loop written directly in the block is walked once ahead
                // of everything else, so its calls lead the card.
                for (const lang::Stmt& st : block->body)
                    if (const auto* es = std::get_if<lang::ExprStmt>(&st.node))
                        if (const auto* w = es->expr.get_if<lang::WhileExpr>()) {
                            // Set here because only the loop's body is handed to the walker on the
                            // next line, not the while itself.
                            has_loop = true;
                            walk_block_calls(w->body, calls, has_loop, CallWalk::Top);
                        }
                walk_block_calls(block->body, calls, has_loop, CallWalk::Top);
                out.cards.push_back(make_fn_card(b->name, {}, std::move(calls), has_loop, is_program_entry_name(b->name)));
            }
        } else if (const auto* f = std::get_if<lang::FnItem>(&item.node)) {
            CallList calls;
            bool has_loop = false;
            walk_block_calls(f->body, calls, has_loop, CallWalk::Top);
            // An fn item is never marked as the entry, even when it is named main; only the bind
            // branch tests the name.
            fn_cards.push_back(make_fn_card(f->name, f->params, std::move(calls), has_loop, false));
        }
    }
    for (FnCard& c : fn_cards) out.cards.push_back(std::move(c));
    return out;
}

}  // namespace tovu::viz
