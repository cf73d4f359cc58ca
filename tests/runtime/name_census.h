// Every name a tovu program can call a built-in by: the core name table as
// its source lists it (every built-in with all of its names, built or not)
// and the exact names of the families that serve their own (the workstation
// commands, the body, game and peer-to-peer families). Tests that must cover
// the whole library walk these, so a new built-in cannot be left out.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/daw/assist_commands.h"
#include "builtins/daw/daw_commands.h"
#include "builtins/families.h"
#include "runtime/builtin_table.h"

namespace tovu::runtime::census {

struct AliasRow {
    std::string_view id;
    BuiltinCap cap;
    bool built;
    std::vector<std::string_view> names;
};

struct AliasTable {
    std::vector<AliasRow> rows;
    std::map<std::string_view, std::string_view> arm_owner;  // row id -> owner id
    std::set<std::string_view> family;                        // ids outside the core built-ins
};

inline const AliasTable& alias_table() {
    static const AliasTable table = [] {
        AliasTable t;
#define TOVU_BUILTIN(id, cap, ...) t.rows.push_back({#id, BuiltinCap::cap, true, {__VA_ARGS__}});
#define TOVU_BUILTIN_PENDING(id, cap, ...) t.rows.push_back({#id, BuiltinCap::cap, false, {__VA_ARGS__}});
#define TOVU_BUILTIN_ARM_OF(id, owner) t.arm_owner.emplace(#id, #owner);
#define TOVU_BUILTIN_FAMILY(id) t.family.insert(#id);
#include "runtime/builtin_names.inc"
#undef TOVU_BUILTIN
#undef TOVU_BUILTIN_PENDING
#undef TOVU_BUILTIN_ARM_OF
#undef TOVU_BUILTIN_FAMILY
        return t;
    }();
    return table;
}

// Every daw_ command a route serves. A route with a handler but no name
// list is reported through `missing_list` (its first prefix).
inline std::set<std::string> routed_workstation_names(std::vector<std::string>* missing_list = nullptr) {
    std::set<std::string> names;
    for (const DawCommand& cmd : daw_core_commands())
        if (cmd.name.starts_with("daw_")) names.emplace(cmd.name);
    for (std::string_view n : assist_daw_command_names()) names.emplace(n);
    for (const DawRoute& row : daw_routes()) {
        if (!row.handler) continue;
        if (!row.names) {
            if (missing_list) missing_list->emplace_back(row.prefixes[0]);
            continue;
        }
        for (std::string_view n : row.names()) names.emplace(n);
    }
    return names;
}

// The exact names of the families outside the core table.
inline std::set<std::string> family_names() {
    std::set<std::string> names = routed_workstation_names();
    for (std::string_view n : body_family_names()) names.emplace(n);
    for (std::string_view n : game_family_names()) names.emplace(n);
    for (std::string_view n : p2p_family_names()) names.emplace(n);
    for (std::string_view n : {"file_read_hex", "file_write_hex", "thread_spawn"}) names.emplace(n);
    return names;
}

}  // namespace tovu::runtime::census
