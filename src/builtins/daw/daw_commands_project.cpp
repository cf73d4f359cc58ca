// Project, undo, metadata and status commands: new, open, save, the undo
// history of document snapshots, the free-form metadata and the status line.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_style_family.h"
#include "daw/engine/engine_load.h"
#include "daw/project/convert.h"
#include "daw/project/default_chains.h"
#include "daw/project/doc.h"
#include "daw/project/doc_change.h"
#include "daw/project/load.h"
#include "daw/project/save.h"

namespace tovu::runtime {

namespace {

constexpr std::size_t kMaxUndoSteps = 100;

constexpr double kPalette[] = {0xED4A37, 0xF7941E, 0xF7D846, 0x45C870, 0x3BAAEB, 0x4A64D8, 0x9A53D6};

DawReply new_project(DawState& st, const DawArgs&) {
    daw_project_replaced(st);
    {
        auto g = st.lock();
        daw::load_project(st.engine(), daw::project_named("Untitled", 120.0), std::nullopt, st.audio_cache);
        daw::ensure_master_compressor(st.engine().project, st.sample_rate());
    }
    st.undo.clear();
    st.redo.clear();
    st.project_path.clear();
    st.dirty = false;
    st.baseline = project_snapshot_json(st);
    return DawValue::none();
}

DawReply project_load(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 0);
    auto entry = daw::load_project_entry(path);
    if (auto* err = std::get_if<std::string>(&entry)) {
        // A document that does not read changes nothing.
        st.status = "Open failed: " + *err;
        return DawValue::num(0);
    }
    daw_project_replaced(st);
    const daw::ProjectDoc& doc = std::get<daw::ProjectDoc>(entry);
    const std::optional<std::string> base = daw::project_base_folder(path);
    daw::preload_project_audio(doc, base, st.audio_cache);
    {
        auto g = st.lock();
        daw::load_project(st.engine(), doc, base, st.audio_cache);
    }
    st.project_path = path;
    st.undo.clear();
    st.redo.clear();
    st.dirty = false;
    st.baseline = project_snapshot_json(st);
    st.status = "Opened " + path;
    return DawValue::num(1);
}

// A saved project always carries the current style story and fields.
void refresh_style_description(DawState& st) { style_story_fields(st); }

// Saving works on a private copy of the project: the engine is locked only
// while the document is taken, never while files are written.
std::optional<std::string> save_to(DawState& st, const std::string& path, bool side_files) {
    daw::ProjectDoc doc;
    {
        auto g = st.lock();
        doc = daw::project_to_doc(st.engine().project);
    }
    daw::LoadContext ctx;
    ctx.sample_rate = st.sample_rate();
    ctx.base = st.project_path.empty() ? std::nullopt : daw::project_base_folder(st.project_path);
    ctx.cache = &st.audio_cache;
    const daw::Project copy = daw::project_from_doc(doc, ctx);
    return daw::save_project(copy, path, side_files);
}

std::string saved_file_stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// A project nobody named goes by the file it is saved as, and follows it
// through Save as: the window's title, the bounce's suggestion and the
// exports' titles then say what the file says. The name comes with the
// file, not with an edit: when nothing else waits to be recorded it joins
// the recorded state without an undo step of its own. Answers the name
// it had, when it changed.
std::optional<std::string> name_after_saved_file(DawState& st, const std::string& path) {
    const std::string stem = saved_file_stem(path);
    const std::string was = [&] {
        auto g = st.lock();
        return st.engine().project.name;
    }();
    if (stem.empty() || was == stem) return std::nullopt;
    if (!was.empty() && was != "Untitled" && (st.project_path.empty() || was != saved_file_stem(st.project_path)))
        return std::nullopt;
    const bool recorded = project_snapshot_json(st) == st.baseline;
    {
        auto g = st.lock();
        st.engine().project.name = stem;
    }
    if (recorded) st.baseline = project_snapshot_json(st);
    return was;
}

DawReply project_save(DawState& st, const DawArgs& a) {
    std::string path = arg_str(a, 0);
    if (path.empty()) path = st.project_path;
    if (path.empty()) return DawValue::num(0);
    refresh_style_description(st);
    const std::string baseline = st.baseline;
    const std::optional<std::string> was = name_after_saved_file(st, path);
    if (auto err = save_to(st, path, true)) {
        if (was) {
            auto g = st.lock();
            st.engine().project.name = *was;
        }
        st.baseline = baseline;
        st.status = "Save failed: " + *err;
        return DawValue::num(0);
    }
    st.project_path = path;
    st.dirty = false;
    st.status = "Saved " + path;
    return DawValue::num(1);
}

DawReply project_save_copy(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 0);
    if (path.empty()) return DawValue::num(0);
    refresh_style_description(st);
    return DawValue::flag(!save_to(st, path, false));
}

DawReply project_name(DawState& st, const DawArgs&) {
    auto g = st.lock();
    return DawValue::str(st.engine().project.name);
}

DawReply set_project_name(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        st.engine().project.name = arg_str(a, 0);
    }
    st.edited();
    return DawValue::none();
}

DawReply project_path(DawState& st, const DawArgs&) { return DawValue::str(st.project_path); }

DawReply set_project_path(DawState& st, const DawArgs& a) {
    st.project_path = arg_str(a, 0);
    return DawValue::none();
}

DawReply undo_push(DawState& st, const DawArgs&) {
    std::string snap = project_snapshot_json(st);
    if (snap == st.baseline) return DawValue::none();
    st.undo.push_back(std::move(st.baseline));
    st.baseline = std::move(snap);
    if (st.undo.size() > kMaxUndoSteps) st.undo.erase(st.undo.begin());
    st.redo.clear();
    return DawValue::none();
}

// Pops snapshots until one restores; the baseline goes to `other`.
bool step(DawState& st, std::vector<std::string>& from, std::vector<std::string>& other) {
    while (!from.empty()) {
        std::string snap = std::move(from.back());
        from.pop_back();
        if (!restore_project_snapshot(st, snap)) continue;
        other.push_back(st.baseline);
        st.baseline = std::move(snap);
        st.edited();
        return true;
    }
    return false;
}

DawReply undo(DawState& st, const DawArgs&) {
    // Changes never recorded become a step of their own, so that redo
    // brings them back.
    std::string snap = project_snapshot_json(st);
    if (snap != st.baseline) {
        st.undo.push_back(std::move(st.baseline));
        st.baseline = std::move(snap);
    }
    step(st, st.undo, st.redo);
    return DawValue::none();
}

DawReply redo(DawState& st, const DawArgs&) {
    step(st, st.redo, st.undo);
    return DawValue::none();
}

// What going back (or forward) to `target` would change, in a few words;
// "" when there is no such step or it does not read.
std::string change_to(DawState& st, const std::string* target) {
    if (!target) return "";
    daw::ParseResult there = daw::parse_project_doc(*target);
    if (!there.ok) return "";
    daw::ProjectDoc here;
    {
        auto g = st.lock();
        here = daw::project_to_doc(st.engine().project);
    }
    return daw::describe_doc_change(here, there.doc);
}

DawReply undo_name(DawState& st, const DawArgs&) {
    // Changes never recorded are what an undo takes back first.
    const std::string snap = project_snapshot_json(st);
    const std::string* target = snap != st.baseline ? &st.baseline : st.undo.empty() ? nullptr : &st.undo.back();
    return DawValue::str(change_to(st, target));
}

DawReply redo_name(DawState& st, const DawArgs&) {
    return DawValue::str(change_to(st, st.redo.empty() ? nullptr : &st.redo.back()));
}

DawReply can_undo(DawState& st, const DawArgs&) { return DawValue::flag(!st.undo.empty()); }
DawReply can_redo(DawState& st, const DawArgs&) { return DawValue::flag(!st.redo.empty()); }
DawReply dirty(DawState& st, const DawArgs&) { return DawValue::flag(st.dirty); }

DawReply set_dirty(DawState& st, const DawArgs& a) {
    st.dirty = arg_flag(a, 0);
    return DawValue::none();
}

DawReply rev(DawState& st, const DawArgs&) {
    std::uint64_t engine_rev = 0;
    {
        auto g = st.lock();
        engine_rev = st.engine().revision;
    }
    return DawValue::num(static_cast<double>(engine_rev + st.revision));
}

DawReply status(DawState& st, const DawArgs&) {
    std::string out = std::move(st.status);
    st.status.clear();
    return DawValue::str(std::move(out));
}

DawReply meta_get(DawState& st, const DawArgs& a) {
    const std::string key = arg_str(a, 0);
    auto g = st.lock();
    for (const auto& [k, v] : st.engine().project.meta) {
        if (k == key) return DawValue::str(v);
    }
    return DawValue::str("");
}

DawReply meta_set(DawState& st, const DawArgs& a) {
    std::string key = arg_str(a, 0), value = arg_str(a, 1);
    {
        auto g = st.lock();
        auto& meta = st.engine().project.meta;
        auto it = std::find_if(meta.begin(), meta.end(), [&](const auto& kv) { return kv.first == key; });
        if (it != meta.end()) it->second = std::move(value);
        else meta.emplace_back(std::move(key), std::move(value));
    }
    st.edited();
    return DawValue::none();
}

DawReply palette(DawState&, const DawArgs&) { return daw_number_list({std::begin(kPalette), std::end(kPalette)}); }

const DawCommand kDawCommandsProjectCommands[] = {
    {"daw_new", new_project},
    {"daw_project_load", project_load},
    {"daw_project_save", project_save},
    {"daw_project_save_copy", project_save_copy},
    {"daw_project_name", project_name},
    {"daw_set_project_name", set_project_name},
    {"daw_project_path", project_path},
    {"daw_set_project_path", set_project_path},
    {"daw_undo_push", undo_push},
    {"daw_undo", undo},
    {"daw_redo", redo},
    {"daw_undo_name", undo_name},
    {"daw_redo_name", redo_name},
    {"daw_can_undo", can_undo},
    {"daw_can_redo", can_redo},
    {"daw_dirty", dirty},
    {"daw_set_dirty", set_dirty},
    {"daw_rev", rev},
    {"daw_status", status},
    {"daw_meta_get", meta_get},
    {"daw_meta_set", meta_set},
    {"daw_palette", palette},
};

}  // namespace

std::span<const DawCommand> daw_project_commands() { return kDawCommandsProjectCommands; }

}  // namespace tovu::runtime
