// The workstation command dispatcher: prefix families first, in table
// order, then the core names; anything else is an unknown built-in and is
// never handed on to other families.
#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "builtins/daw/assist_commands.h"
#include "builtins/daw/daw_artic_family.h"
#include "builtins/daw/daw_arrx_family.h"
#include "builtins/daw/daw_cloud_family.h"
#include "builtins/daw/daw_duck_family.h"
#include "builtins/daw/daw_imp_family.h"
#include "builtins/daw/daw_lyrf_family.h"
#include "builtins/daw/daw_mix_family.h"
#include "builtins/daw/daw_rvc_family.h"
#include "builtins/daw/daw_fix_family.h"
#include "builtins/daw/daw_script_family.h"
#include "builtins/daw/daw_slc_family.h"
#include "builtins/daw/daw_smp_family.h"
#include "builtins/daw/daw_songan_family.h"
#include "builtins/daw/daw_key_family.h"
#include "builtins/daw/daw_ve_family.h"
#include "builtins/daw/daw_vm_family.h"
#include "builtins/daw/daw_vox_family.h"
#include "builtins/daw/daw_wt_family.h"
#include "builtins/daw/daw_kar_family.h"
#include "builtins/daw/daw_sheet_family.h"
#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_compose_family.h"
#include "builtins/daw/daw_chopx_family.h"
#include "builtins/daw/daw_nx_family.h"
#include "builtins/daw/daw_recipe_family.h"
#include "builtins/daw/daw_song_family.h"
#include "builtins/daw/daw_style_family.h"
#include "builtins/daw/daw_derive_family.h"
#include "builtins/daw/daw_theory_family.h"
#include "builtins/daw/daw_trk_family.h"

namespace tovu::runtime {

namespace {

// The first matching row wins, so narrow rows must stand above the broad ones they overlap:
// "daw_song_an_" and "daw_song_guide" before "daw_song_", and "daw_th_spec" or "daw_roll_arp"
// before "daw_th_" and "daw_roll_". With the last two rows of that kind swapped, the theory family
// would receive the composer's commands. The flag marks a row whose first entry is a whole name.
const DawRoute kRoutes[] = {
    {{"daw_chopx_"}, chopx_builtins, false, chopx_command_names},
    {{"daw_vox_"}, vox_builtins, false, vox_command_names},
    {{"daw_slc_"}, slc_builtins, false, slc_command_names},
    {{"daw_imp_"}, import_builtins, false, import_command_names},
    {{"daw_mix_"}, mix_builtins, false, mix_command_names},
    {{"daw_script_"}, script_builtins, false, script_command_names},
    {{"daw_nx_"}, nx_builtins, false, nx_command_names},
    {{"daw_wt_"}, wt_builtins, false, wt_command_names},
    {{"daw_recipe_"}, recipe_builtins, false, recipe_command_names},
    {{"daw_song_an_"}, songan_builtins, false, songan_command_names},
    {{"daw_song_guide"}, song_guide_builtin, true, song_guide_command_names},
    {{"daw_song_", "daw_deco_", "daw_cycle_", "daw_tune_check"}, song_builtins, false, song_command_names},
    {{"daw_rvc_", "daw_singer_"}, rvc_builtins, false, rvc_command_names},
    {{"daw_ve_"}, ve_builtins, false, ve_command_names},
    {{"daw_vm_"}, vm_builtins, false, vm_command_names},
    {{"daw_smp_"}, smp_builtins, false, smp_command_names},
    {{"daw_sheet_"}, daw_sheet_family, false, daw_sheet_command_names},
    {{"daw_kar_"}, daw_kar_family, false, daw_kar_command_names},
    {{"daw_cloud_"}, daw_cloud_family, false, daw_cloud_command_names},
    {{"daw_trk_"}, trk_builtins, false, trk_command_names},
    {{"daw_duck_"}, duck_builtins, false, duck_command_names},
    {{"daw_key_"}, key_builtins, false, key_command_names},
    {{"daw_lyrf_"}, lyrf_builtins, false, lyrf_command_names},
    {{"daw_artic_"}, artic_builtins, false, artic_command_names},
    {{"daw_arrx_"}, arrx_builtins, false, arrx_command_names},
    {{"daw_fix_", "daw_arr_"}, fix_builtins, false, fix_command_names},
    {{"daw_th_spec", "daw_th_generate", "daw_th_harm", "daw_th_insert_chord", "daw_roll_arp"}, compose_builtins, false, compose_command_names},
    {{"daw_style_", "daw_lib_"}, style_builtins, false, style_command_names},
    {{"daw_derive_"}, derive_builtins, false, derive_command_names},
    {{"daw_th_", "daw_roll_"}, theory_builtins, false, theory_command_names},
};

// "daw_tune_check" and the first entry of a whole-name row are whole names,
// not prefixes.
bool row_matches(const DawRoute& r, std::string_view name) {
    for (std::string_view p : r.prefixes) {
        // Unused places in a row are empty, and every name starts with an empty prefix, so going
        // on would make the row match everything.
        if (p.empty()) break;
        // For example, "daw_song_guide" matches its own row, while "daw_song_guide_x" fails there
        // and goes on to the "daw_song_" row.
        const bool whole = p == "daw_tune_check" || (r.whole_name && p == r.prefixes[0]);
        if (whole ? name == p : name.starts_with(p)) return true;
    }
    return false;
}

std::vector<DawCommand> collect_core() {
    std::vector<DawCommand> all;
// The included list supplies the table functions; each TOVU_DAW_TABLE entry expands to a loop that
// appends that function's commands. The macro must be defined before the include and is removed
// right after it.
#define TOVU_DAW_TABLE(fn) \
    for (const DawCommand& c : fn()) all.push_back(c);
#include "builtins/daw/daw_command_tables.inc"
#undef TOVU_DAW_TABLE
    return all;
}

const std::vector<DawCommand>& core_list() {
    // Built on first use and once only, even when several threads arrive together, then shared
    // unchanged.
    static const std::vector<DawCommand> all = collect_core();
    return all;
}

const std::unordered_map<std::string_view, DawCommandFn>& core_map() {
    static const auto map = [] {
        std::unordered_map<std::string_view, DawCommandFn> m;
        // emplace keeps the entry already present, so when two tables define the same name the
        // earlier one answers. The keys are views and don't own their text, so the names must last
        // as long as the map.
        for (const DawCommand& c : core_list()) m.emplace(c.name, c.fn);
        return m;
    }();
    return map;
}

// Per thread, so an override set by one test thread is not seen by commands dispatched on another.
// Null until the first override is set.
thread_local std::unordered_map<std::string, DawCommandFn>* t_overrides = nullptr;

}  // namespace

std::span<const DawRoute> daw_routes() { return kRoutes; }

const DawRoute* daw_route_for(std::string_view name) {
    // Returns a pointer into the static table, so it stays valid for the life of the program; null
    // means no family claims the name.
    for (const DawRoute& r : kRoutes) {
        if (row_matches(r, name)) return &r;
    }
    return nullptr;
}

std::span<const DawCommand> daw_core_commands() { return core_list(); }

DawReply daw_unknown(std::string_view name) { return DawReply::fail("unknown builtin " + std::string(name)); }

void set_daw_command_override_for_test(std::string_view name, DawCommandFn fn) {
    if (!t_overrides) t_overrides = new std::unordered_map<std::string, DawCommandFn>();
    // A null function removes the override and brings back normal dispatch for that name.
    if (fn) (*t_overrides)[std::string(name)] = fn;
    else t_overrides->erase(std::string(name));
}

DawReply daw_dispatch(DawState& st, std::string_view name, const DawArgs& args) {
    // A device change may replace the engine while a command runs; the
    // command keeps the one it started on alive.
    const std::shared_ptr<daw::SharedEngine> keep = st.shared_ref();
    // Checked before the routes, so a test can replace a family's command as well as a core one.
    if (t_overrides) {
        if (auto it = t_overrides->find(std::string(name)); it != t_overrides->end()) return it->second(st, args);
    }
    // A name claimed by a row ends here whatever the handler answers; a core command whose name
    // begins with a routed prefix could never be reached.
    if (const DawRoute* r = daw_route_for(name)) return r->handler ? r->handler(st, name, args) : daw_unknown(name);
    // Names outside these lengths skip both the core map and the assist commands. A new core
    // command with a name longer than 23 characters would be reported as unknown unless this bound
    // is raised too.
    if (name.size() >= 6 && name.size() <= 23) {
        const auto& map = core_map();
        if (auto it = map.find(name); it != map.end()) return it->second(st, args);
        // Assist commands come last, so a core command of the same name takes precedence. An empty
        // result means the name isn't theirs either.
        if (auto v = run_assist_daw_command(name, args)) return std::move(*v);
    }
    return daw_unknown(name);
}

std::optional<DawReply> daw_prefix_gate(DawState& st, std::string_view name, const DawArgs& args) {
    const bool ours = name.size() == 3 ? name == "fs_"
                                       : name.starts_with("daw_") || name.starts_with("fs_") || name.starts_with("dlg_");
    // An empty optional tells the caller the name belongs elsewhere. Once a prefix is claimed
    // there is always a reply, even if only the unknown built-in failure, as for a bare "fs_".
    if (!ours) return std::nullopt;
    return daw_dispatch(st, name, args);
}

}  // namespace tovu::runtime
