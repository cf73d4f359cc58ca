// Core built-in ids and the name -> id lookup over runtime/builtin_names.inc.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tovu::runtime {

enum class BuiltinId : std::uint16_t {
#define TOVU_BUILTIN(id, cap, ...) id,
#include "runtime/builtin_names.inc"
#undef TOVU_BUILTIN
};

inline constexpr std::size_t kBuiltinCount = 0
#define TOVU_BUILTIN(id, cap, ...) + 1
#include "runtime/builtin_names.inc"
#undef TOVU_BUILTIN
    ;

// What an isolate must hold to call a built-in.
enum class BuiltinCap : std::uint8_t { none, gui, fs, db, net, proc, clipboard, keys, p2p };

// Text of a capability as isolates grant it ("fs", "net", ...); empty for none.
std::string_view builtin_cap_text(BuiltinCap c);

struct BuiltinRow {
    BuiltinId id;
    BuiltinCap cap;
    std::span<const std::string_view> names;  // canonical name first
};

// Every row of the table, indexed by BuiltinId.
std::span<const BuiltinRow> builtin_rows();

inline const BuiltinRow& builtin_row(BuiltinId id) {
    return builtin_rows()[static_cast<std::size_t>(id)];
}

// Exact byte match of a called name against every name of the table.
// Allocates nothing; names shorter than 2 or longer than 96 bytes never match.
std::optional<BuiltinId> find_core_builtin(std::string_view name);

}  // namespace tovu::runtime
