#include "runtime/builtin_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tovu::runtime {

namespace {

#define TOVU_BUILTIN(id, cap, ...) constexpr std::string_view kNames_##id[] = {__VA_ARGS__};
#include "runtime/builtin_names.inc"
#undef TOVU_BUILTIN

constexpr BuiltinRow kRows[] = {
#define TOVU_BUILTIN(id, cap, ...) BuiltinRow{BuiltinId::id, BuiltinCap::cap, kNames_##id},
#include "runtime/builtin_names.inc"
#undef TOVU_BUILTIN
};
static_assert(std::size(kRows) == kBuiltinCount);

constexpr std::size_t kMinNameLen = 2;
constexpr std::size_t kMaxNameLen = 96;

// All names sorted by (length, bytes), with the start of each length's run,
// so that a lookup touches only names of the called name's length. Built by
// the compiler: a process that looks up a few names reads a few entries of a
// constant table instead of sorting every name at its first call.
struct Entry {
    std::uint16_t row;
    std::uint8_t alias;  // index into the row's names
};
static_assert(std::size(kRows) <= 0xFFFF);

constexpr std::string_view entry_name(Entry e) { return kRows[e.row].names[e.alias]; }

constexpr std::size_t count_names() {
    std::size_t n = 0;
    for (const BuiltinRow& row : kRows)
        for (std::string_view name : row.names)
            if (name.size() >= kMinNameLen && name.size() <= kMaxNameLen) ++n;
    return n;
}
constexpr std::size_t kNameCount = count_names();

constexpr std::array<Entry, kNameCount> make_entries() {
    std::array<Entry, kNameCount> entries{};
    std::size_t k = 0;
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
        const auto& names = kRows[r].names;
        if (names.size() > 0xFF) throw "a row has more names than an entry can point at";
        for (std::size_t a = 0; a < names.size(); ++a)
            if (names[a].size() >= kMinNameLen && names[a].size() <= kMaxNameLen)
                entries[k++] = Entry{static_cast<std::uint16_t>(r), static_cast<std::uint8_t>(a)};
    }
    std::sort(entries.begin(), entries.end(), [](Entry a, Entry b) {
        const std::string_view x = entry_name(a), y = entry_name(b);
        if (x.size() != y.size()) return x.size() < y.size();
        return x < y;
    });
    return entries;
}
constexpr std::array<Entry, kNameCount> kEntries = make_entries();

constexpr std::array<std::uint32_t, kMaxNameLen + 2> make_starts() {
    std::array<std::uint32_t, kMaxNameLen + 2> start{};
    std::size_t i = 0;
    for (std::size_t len = 0; len <= kMaxNameLen + 1; ++len) {
        while (i < kEntries.size() && entry_name(kEntries[i]).size() < len) ++i;
        start[len] = static_cast<std::uint32_t>(i);
    }
    return start;
}
constexpr std::array<std::uint32_t, kMaxNameLen + 2> kStarts = make_starts();

}  // namespace

std::string_view builtin_cap_text(BuiltinCap c) {
    switch (c) {
        case BuiltinCap::none: return {};
        case BuiltinCap::gui: return "gui";
        case BuiltinCap::fs: return "fs";
        case BuiltinCap::db: return "db";
        case BuiltinCap::net: return "net";
        case BuiltinCap::proc: return "proc";
        case BuiltinCap::clipboard: return "clipboard";
        case BuiltinCap::keys: return "keys";
        case BuiltinCap::p2p: return "p2p";
    }
    return {};
}

std::span<const BuiltinRow> builtin_rows() { return kRows; }

std::optional<BuiltinId> find_core_builtin(std::string_view name) {
    const std::size_t len = name.size();
    if (len < kMinNameLen || len > kMaxNameLen) return std::nullopt;
    const Entry* lo = kEntries.data() + kStarts[len];
    const Entry* hi = kEntries.data() + kStarts[len + 1];
    // Same-length run: plain memcmp ordering equals string_view ordering here.
    while (lo < hi) {
        const Entry* mid = lo + (hi - lo) / 2;
        int c = std::memcmp(entry_name(*mid).data(), name.data(), len);
        if (c == 0) return kRows[mid->row].id;
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return std::nullopt;
}

}  // namespace tovu::runtime
