/*
 * Turns JSON texts into plain records. The three public readers share read_array, which settles
 * whether the text is usable at all, and the small field readers, which absorb missing or mistyped
 * fields. The readers keep no state, so they can be called in any order.
 */
#include "daw/fx/rig_view.h"

#include "json/error.h"
#include "json/value.h"

namespace tovu::daw {
namespace {

// A parse error and a non-array both become nullopt, while "[]" is a valid answer that leads to an
// empty list.
std::optional<json::Value> read_array(std::string_view text) {
    try {
        json::Value v = json::parse(text);
        if (!v.is_array()) return std::nullopt;
        return v;
    } catch (const json::ParseError&) {
        return std::nullopt;
    }
}

// The object check comes before find, so an element such as 5 in place of an object gives "" here.
std::string text_field(const json::Value& obj, std::string_view key) {
    const json::Value* v = obj.is_object() ? obj.find(key) : nullptr;
    return v && v->is_string() ? v->as_string() : std::string();
}

double number_field(const json::Value& obj, std::string_view key, double fallback) {
    const json::Value* v = obj.is_object() ? obj.find(key) : nullptr;
    return v && v->is_number() ? v->as_double() : fallback;
}

// Demands a JSON true; the number 1 or the text "true" counts as false.
bool true_field(const json::Value& obj, std::string_view key) {
    const json::Value* v = obj.is_object() ? obj.find(key) : nullptr;
    return v && v->is_bool() && v->as_bool();
}

}  // namespace

std::optional<std::vector<RigNode>> read_rig_nodes(std::string_view text) {
    std::optional<json::Value> arr = read_array(text);
    if (!arr) return std::nullopt;
    std::vector<RigNode> nodes;
    // An element that is not an object still yields a node of defaults, so record i matches array
    // element i.
    for (const json::Value& item : arr->items()) {
        RigNode n;
        n.kind = text_field(item, "kind");
        n.input = number_field(item, "input", -1.0);
        n.out = true_field(item, "out");
        n.bypass = true_field(item, "bypass");
        n.level = number_field(item, "level", 1.0);
        const json::Value* params = item.is_object() ? item.find("params") : nullptr;
        // Sorting makes RigNode's ordered comparison ignore the key order of the text. A value
        // that is not a number is kept as 0.0, not dropped.
        if (params && params->is_object())
            for (const json::Value::Member* m : params->sorted_members())
                n.params.emplace_back(m->first, m->second.is_number() ? m->second.as_double() : 0.0);
        nodes.push_back(std::move(n));
    }
    return nodes;
}

std::optional<std::vector<RigBlockKind>> read_rig_kinds(std::string_view text) {
    std::optional<json::Value> arr = read_array(text);
    if (!arr) return std::nullopt;
    std::vector<RigBlockKind> kinds;
    for (const json::Value& item : arr->items()) {
        RigBlockKind k;
        k.kind = text_field(item, "kind");
        const json::Value* params = item.is_object() ? item.find("params") : nullptr;
        // Here params is an array, and its order is kept.
        if (params && params->is_array())
            for (const json::Value& p : params->items())
                k.params.emplace_back(text_field(p, "name"), number_field(p, "def", 0.5));
        kinds.push_back(std::move(k));
    }
    return kinds;
}

std::optional<std::vector<std::string>> read_rig_presets(std::string_view text) {
    std::optional<json::Value> arr = read_array(text);
    if (!arr) return std::nullopt;
    std::vector<std::string> names;
    for (const json::Value& item : arr->items()) {
        // One element that is not a string discards the whole list, including names already
        // gathered.
        if (!item.is_string()) return std::nullopt;
        names.push_back(item.as_string());
    }
    return names;
}

}  // namespace tovu::daw
