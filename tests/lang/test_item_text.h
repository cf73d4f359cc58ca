// Items have no debug text of their own; tests print them in the same style
// so whole programs can be compared as one string.
#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "lang/ast.h"
#include "lang/token.h"

namespace tovu::lang::testing {

// Only the inside goes through debug_escape; the outer quotes are added afterwards so that they
// stay unescaped.
inline std::string quoted(const std::string& s) {
    std::string out(1, '"');
    out += debug_escape(s);
    out += '"';
    return out;
}

// Declared early because the two functions call each other: a Mod item prints its nested items
// through items_text.
inline std::string item_text(const Item& item);

// Keeps the order of the items and writes the separator before each one but the first, so an empty
// list prints as [].
inline std::string items_text(const std::vector<Item>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += item_text(items[i]);
    }
    return out + "]";
}

inline std::string texts_text(const std::vector<std::string>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        out += quoted(v[i]);
    }
    return out + "]";
}

// The lambda is compiled once for each alternative of the variant, and `if constexpr` drops the
// branches whose members that type lacks. The last branch takes whatever type is left over, so a
// new kind of item needs its own branch above it unless it also has a path and an alias.
inline std::string item_text(const Item& item) {
    return std::visit(
        [](const auto& n) -> std::string {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, BindItem>) {
                return "Bind(" + quoted(n.name) + ", " + debug_text(n.value) + ")";
            } else if constexpr (std::is_same_v<T, FnItem>) {
                return "Fn { name: " + quoted(n.name) + ", params: " + texts_text(n.params) +
                       ", body: " + debug_text(n.body) + ", is_async: " + (n.is_async ? "true" : "false") +
                       " }";
            } else if constexpr (std::is_same_v<T, ModItem>) {
                return "Mod { name: " + quoted(n.name) + ", items: " + items_text(n.items) + " }";
            } else if constexpr (std::is_same_v<T, TypeItem>) {
                return "Type { name: " + quoted(n.name) + ", text: " + quoted(n.text) + " }";
            } else if constexpr (std::is_same_v<T, FormItem>) {
                return "Form { name: " + quoted(n.name) + ", fields: " + texts_text(n.fields) + " }";
            } else if constexpr (std::is_same_v<T, ChooseItem>) {
                // Variants are pairs of a name and a number, printed like tuples: A with 0 and B
                // with 2 give [("A", 0), ("B", 2)].
                std::string out = "Choose { name: " + quoted(n.name) + ", variants: [";
                for (std::size_t i = 0; i < n.variants.size(); ++i) {
                    if (i) out += ", ";
                    out += '(';
                    out += quoted(n.variants[i].first);
                    out += ", ";
                    out += std::to_string(n.variants[i].second);
                    out += ')';
                }
                return out + "] }";
            } else {
                // The alias is dereferenced only when it is set; otherwise the bare word None is
                // printed, without quotes, so it can't be confused with an alias of that name.
                return "Use { path: " + quoted(n.path) + ", alias: " +
                       (n.alias ? "Some(" + quoted(*n.alias) + ")" : std::string("None")) + " }";
            }
        },
        item.node);
}

}  // namespace tovu::lang::testing
