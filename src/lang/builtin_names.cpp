#include "lang/builtin_names.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tovu::lang {
namespace {

// The exact names, ordered by byte length and bytewise inside one length.
constexpr std::string_view kExactNames[] = {
#define TOVU_BUILTIN_NAME(len, text) std::string_view(text, len),
#include "lang/builtin_names.inc"
#undef TOVU_BUILTIN_NAME
};

// Every entry's declared length is its real length.
#define TOVU_BUILTIN_NAME(len, text) static_assert(sizeof(text) - 1 == (len));
#include "lang/builtin_names.inc"
#undef TOVU_BUILTIN_NAME

constexpr std::size_t kMaxLen = TOVU_BUILTIN_NAMES_MAX_LEN;
constexpr std::size_t kCount = std::size(kExactNames);
static_assert(kCount == TOVU_BUILTIN_NAMES_COUNT);

constexpr bool exact_names_ordered() {
    for (std::size_t i = 1; i < kCount; ++i) {
        const auto& a = kExactNames[i - 1];
        const auto& b = kExactNames[i];
        if (a.size() > b.size()) return false;
        if (a.size() == b.size() && !(a < b)) return false;  // also rules out duplicates
    }
    return kExactNames[0].size() >= 2 && kExactNames[kCount - 1].size() == kMaxLen;
}
static_assert(exact_names_ordered());

// kGroupStart[n] is the index of the first exact name of n bytes or more, so
// the names of length n are [kGroupStart[n], kGroupStart[n + 1]).
constexpr std::array<std::size_t, kMaxLen + 2> make_group_starts() {
    std::array<std::size_t, kMaxLen + 2> starts{};
    std::size_t i = 0;
    for (std::size_t n = 0; n < starts.size(); ++n) {
        while (i < kCount && kExactNames[i].size() < n) ++i;
        starts[n] = i;
    }
    return starts;
}
constexpr auto kGroupStart = make_group_starts();

constexpr bool has_prefix(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && name.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool is_builtin_name(std::string_view name) noexcept {
    // Families whose members are served by dispatchers of their own.
    if (has_prefix(name, "fs_") || has_prefix(name, "st_") || has_prefix(name, "px_") ||
        has_prefix(name, "daw_") || has_prefix(name, "dlg_") || has_prefix(name, "body_") ||
        has_prefix(name, "video_")) {
        return true;
    }
    const std::size_t n = name.size();
    if (n == 1) {
        const char c = name[0];
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    }
    if (n < 2 || n > kMaxLen) return false;
    const auto* first = kExactNames + kGroupStart[n];
    const auto* last = kExactNames + kGroupStart[n + 1];
    return std::binary_search(first, last, name);
}

}  // namespace tovu::lang
