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

struct Entry {
    std::string_view name;
    BuiltinId id;
};

// All names sorted by (length, bytes), with the start of each length's run,
// so that a lookup touches only names of the called name's length.
struct NameIndex {
    std::vector<Entry> entries;
    std::array<std::uint32_t, kMaxNameLen + 2> start{};

    NameIndex() {
        for (const BuiltinRow& row : kRows)
            for (std::string_view n : row.names)
                if (n.size() >= kMinNameLen && n.size() <= kMaxNameLen) entries.push_back({n, row.id});
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
            return a.name < b.name;
        });
        std::size_t i = 0;
        for (std::size_t len = 0; len <= kMaxNameLen + 1; ++len) {
            while (i < entries.size() && entries[i].name.size() < len) ++i;
            start[len] = static_cast<std::uint32_t>(i);
        }
    }
};

const NameIndex& name_index() {
    static const NameIndex index;
    return index;
}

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
    const NameIndex& ix = name_index();
    const Entry* lo = ix.entries.data() + ix.start[len];
    const Entry* hi = ix.entries.data() + ix.start[len + 1];
    // Same-length run: plain memcmp ordering equals string_view ordering here.
    while (lo < hi) {
        const Entry* mid = lo + (hi - lo) / 2;
        int c = std::memcmp(mid->name.data(), name.data(), len);
        if (c == 0) return mid->id;
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return std::nullopt;
}

}  // namespace tovu::runtime
