/*
 * Answers lookups over the included tables, from a kind to its texts and from a called name to a
 * kind. Name and colour clamp an unknown kind to the last row, while the group answers without the
 * table above 61.
 */
#include "viz/kinds.h"

#include <algorithm>

namespace tovu::viz {
namespace {

struct KindRow {
    std::string_view name;
    std::string_view group;
    std::string_view color;
};
struct NameKind {
    std::string_view name;
    VizKind kind;
};

#include "viz/kind_table.inc"

}  // namespace

std::string_view viz_kind_name(VizKind kind) { return kKindRows[std::min<VizKind>(kind, kKindCount - 1)].name; }

std::string_view viz_group_name(VizKind kind) { return kind > 61 ? "code" : kKindRows[kind].group; }

std::string_view viz_kind_color(VizKind kind) { return kKindRows[std::min<VizKind>(kind, kKindCount - 1)].color; }

VizKind viz_kind_of(std::string_view name) {
    // The binary search needs kExactNames sorted by bytes; a row out of order can be missed and
    // its name fall through to the prefixes.
    const auto* end = std::end(kExactNames);
    const auto* it = std::lower_bound(std::begin(kExactNames), end, name,
                                      [](const NameKind& row, std::string_view n) { return row.name < n; });
    if (it != end && it->name == name) return it->kind;
    std::size_t best_len = 0;
    VizKind best = kFnCallKind;
    // Scans all prefixes, so their order is free; an empty prefix can never win.
    for (const NameKind& p : kPrefixes)
        if (p.name.size() > best_len && name.starts_with(p.name)) {
            best_len = p.name.size();
            best = p.kind;
        }
    return best;
}

}  // namespace tovu::viz
