// Prints every built-in the dispatcher serves, one line each, for the
// built-in reference (scripts/gen_builtin_reference.py):
//
//     family <TAB> canonical <TAB> capability <TAB> state <TAB> alias <TAB> alias ...
//
// family      "core" for the core name table (the reference groups those by
//             the table's own headings), else the family that serves it.
// capability  what an isolate must have been granted to call it; empty for
//             none; a condition in brackets when only some calls need it.
// state       "built", "not built", "arm of <canonical>" (the names reach the
//             owner's code, which tells them apart) or "peer keys" (a row of
//             the peer-key family kept in the core table).
// A name two sources hold is listed once, under the first (the core table,
// then the families in the order of this file).
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/daw/assist_commands.h"
#include "builtins/daw/daw_commands.h"
#include "builtins/families.h"
#include "gfx/shape_mesh.h"
#include "runtime/builtin_table.h"
#include "runtime/call_capabilities.h"
#include "runtime/capability.h"
#include "runtime/name_census.h"

using namespace tovu::runtime;

namespace {

std::set<std::string, std::less<>> g_listed;

std::string cap_of(BuiltinCap c) { return std::string(builtin_cap_text(c)); }

std::string joined(std::string_view first, std::string_view second) {
    if (first.empty()) return std::string(second);
    if (second.empty()) return std::string(first);
    return std::string(first) + ", " + std::string(second);
}

// The classifier's answer for a name outside the workstation table.
std::string name_capability(std::string_view name) {
    if (name == "image_fetch") return "fs or net [by the location: none for a data: URL]";
    return joined(capability_for(name).value_or(""), second_capability_for(name).value_or(""));
}

std::string workstation_capability(std::string_view name) {
    const DawCapRow* row = workstation_capability_row(name);
    if (!row) return name_capability(name);
    std::string caps = joined(cap_of(row->first), cap_of(row->second));
    if (caps.empty()) return caps;
    switch (row->when) {
        case DawCapWhen::always: break;
        case DawCapWhen::track_file: caps += " [with a file argument or the sf2 kind]"; break;
        case DawCapWhen::sf2_kind: caps += " [for the sf2 kind]"; break;
        case DawCapWhen::guide_file: caps += " [with a guide song]"; break;
    }
    return caps;
}

void emit(std::string_view family, std::string_view canonical, const std::string& cap, std::string_view state,
          const std::vector<std::string_view>& aliases = {}) {
    if (!g_listed.emplace(canonical).second) return;
    std::string line = std::string(family) + '\t' + std::string(canonical) + '\t' + cap + '\t' + std::string(state);
    for (std::string_view a : aliases) {
        line += '\t';
        line += a;
    }
    std::puts(line.c_str());
}

void emit_names(std::string_view family, const std::vector<std::string_view>& names) {
    for (std::string_view n : names) emit(family, n, name_capability(n), "built");
}

void core_rows() {
    const census::AliasTable& t = census::alias_table();
    std::map<std::string_view, std::string_view> canonical_of;  // id -> canonical
    for (const census::AliasRow& row : t.rows) canonical_of.emplace(row.id, row.names.front());
    // Every name of the table is taken before any family's, so that a
    // family's exact name that is also a core alias is not listed twice.
    for (const census::AliasRow& row : t.rows)
        for (std::string_view n : row.names) g_listed.emplace(n);
    for (const census::AliasRow& row : t.rows) {
        std::string state = row.built ? "built" : "not built";
        if (auto arm = t.arm_owner.find(row.id); arm != t.arm_owner.end())
            state = "arm of " + std::string(canonical_of[arm->second]);
        else if (t.family.contains(row.id))
            state = "peer keys";
        std::string line = "core\t" + std::string(row.names.front()) + '\t' + cap_of(row.cap);
        if (row.names.front() == "image_fetch") line = "core\timage_fetch\t" + name_capability("image_fetch");
        line += '\t' + state;
        for (std::size_t i = 1; i < row.names.size(); ++i) {
            line += '\t';
            line += row.names[i];
        }
        std::puts(line.c_str());
    }
}

void workstation_rows() {
    std::vector<std::string_view> files;
    for (const DawCommand& cmd : daw_core_commands()) {
        if (cmd.name.starts_with("daw_")) emit("workstation", cmd.name, workstation_capability(cmd.name), "built");
        else files.push_back(cmd.name);
    }
    for (std::string_view n : assist_daw_command_names())
        emit("workstation assist", n, workstation_capability(n), "built");
    for (const DawRoute& route : daw_routes()) {
        if (!route.handler || !route.names) continue;
        const std::string family = "workstation " + std::string(route.prefixes[0]);
        for (std::string_view n : route.names()) emit(family, n, workstation_capability(n), "built");
    }
    for (std::string_view n : files) emit("workstation files and dialogs", n, name_capability(n), "built");
}

void shape_rows() {
    std::map<std::string_view, std::vector<std::string_view>> aliases;
    std::vector<std::string_view> order;
    // The shapes are the dispatcher's last resort: a name the families or
    // the core table hold never reaches them.
    for (const tovu::gfx::ShapeNameRow& row : tovu::gfx::shape_name_rows()) {
        if (g_listed.contains(row.name)) continue;
        if (row.name == row.canonical) order.push_back(row.canonical);
        else aliases[row.canonical].push_back(row.name);
    }
    for (std::string_view shape : order) emit("shapes", shape, "", "built", aliases[shape]);
}

}  // namespace

int main() {
    core_rows();
    emit_names("threads and channels", thread_family_names());
    emit_names("byte encodings and system state", fs_family_names());
    emit_names("video", video_family_names());
    emit_names("store", store_family_names());
    emit_names("pixel canvas", px_family_names());
    emit_names("body", body_family_names());
    emit_names("game", game_family_names());
    emit_names("p2p", p2p_family_names());
    shape_rows();
    workstation_rows();
    return 0;
}
