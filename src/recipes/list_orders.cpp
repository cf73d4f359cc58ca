/*
 * Provides two comparison functions for sorting; equal keys give false both ways, as std::sort
 * requires.
 */
#include "recipes/list_orders.h"

#include "daw/soundcat/role_glossary.h"
#include "text/text_case.h"

#include <algorithm>
#include <array>
#include <string>

namespace tovu::recipes {

namespace {

using namespace std::string_view_literals;

// User entries and kinds outside the list share rank 0. The caller has already matched kind and
// user status, so ranks are compared only within one such group.
int category_rank(const PresetEntryKey& e) {
    static constexpr std::array kFactoryKinds{"cinema"sv, "recipe"sv, "razuv"sv, "growl"sv, "nova"sv, "chip"sv};
    const bool factory_synth =
        std::find(kFactoryKinds.begin(), kFactoryKinds.end(), e.kind) != kFactoryKinds.end() && e.tag != "User";
    return factory_synth ? daw::soundcat_category_of_role(e.role) : 0;
}

}  // namespace

bool preset_entry_order(const PresetEntryKey& a, const PresetEntryKey& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    const bool ua = a.tag == "User", ub = b.tag == "User";
    if (ua != ub) return ua;
    return category_rank(a) < category_rank(b);
}

bool named_entry_order(const NamedEntryKey& a, const NamedEntryKey& b) {
    if (a.flag != b.flag) return a.flag;
    // Names differing just in case count as equal.
    return text::utf8_to_lower(a.name) < text::utf8_to_lower(b.name);
}

}  // namespace tovu::recipes
