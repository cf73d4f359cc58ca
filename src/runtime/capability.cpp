/*
 * Maps a built-in's name to the capability it needs. The core table decides first, and only a name
 * without a row there goes on to the prefixes and then to a sorted list. A row that says none ends
 * the search too, so a core name is never judged by its prefix.
 */
#include "runtime/capability.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tovu::runtime {

namespace {

struct PrefixRule {
    std::string_view prefix;
    BuiltinCap cap;
};

constexpr PrefixRule kPrefixes[] = {
#define TOVU_CAP_PREFIX(p, cap) PrefixRule{p, BuiltinCap::cap},
#include "runtime/capability_names.inc"
#undef TOVU_CAP_PREFIX
};

constexpr std::pair<std::string_view, BuiltinCap> kListed[] = {
#define TOVU_CAP_NAME(n, cap) {n, BuiltinCap::cap},
#include "runtime/capability_names.inc"
#undef TOVU_CAP_NAME
};

const std::vector<std::pair<std::string_view, BuiltinCap>>& sorted_list() {
    static const auto list = [] {
        std::vector<std::pair<std::string_view, BuiltinCap>> v(std::begin(kListed), std::end(kListed));
        // Pairs compare by name first, which is the order the binary search in fallback_answer
        // relies on.
        std::sort(v.begin(), v.end());
        return v;
    }();
    return list;
}

CapAnswer fallback_answer(std::string_view name) {
    // The first matching prefix wins, so the order of the rules matters wherever one prefix begins
    // another.
    for (const PrefixRule& r : kPrefixes)
        if (name.starts_with(r.prefix)) return {r.cap, CapSource::prefix};
    const auto& list = sorted_list();
    auto it = std::lower_bound(list.begin(), list.end(), name,
                               [](const auto& e, std::string_view n) { return e.first < n; });
    if (it != list.end() && it->first == name) return {it->second, CapSource::list};
    return {};
}

}  // namespace

CapAnswer classify_name(std::string_view name) {
    if (auto id = find_core_builtin(name)) return {builtin_row(*id).cap, CapSource::row};
    return fallback_answer(name);
}

BuiltinCap fallback_capability(std::string_view name) { return fallback_answer(name).cap; }

std::optional<std::string_view> capability_for(std::string_view name) {
    const BuiltinCap cap = classify_name(name).cap;
    // None becomes nullopt instead of an empty text, so that callers can test for presence alone.
    if (cap == BuiltinCap::none) return std::nullopt;
    return builtin_cap_text(cap);
}

std::optional<std::string_view> second_capability_for(std::string_view name) {
    if (name == "stt_start" || name == "stt_models") return "proc";
    if (name == "fs_reveal") return "proc";
    return std::nullopt;
}

bool is_grantable_cap(std::string_view text) {
    return std::find(std::begin(kGrantableCaps), std::end(kGrantableCaps), text) != std::end(kGrantableCaps);
}

}  // namespace tovu::runtime
