// Instrument preset commands: an instrument's own presets with their
// descriptions and categories, the effect chains that go with bank
// presets, and patch files. Patch files are read, parsed and built into an
// instrument and a chain before the engine is locked, and written after it
// is released, so the render side never waits on a file or a constructor.
#include <string>
#include <utility>

#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_track_state.h"
#include "daw/inst/preset_catalogue.h"
#include "daw/patch/patch_file.h"
#include "daw/patch/patch_text.h"
#include "daw/patch/preset_fx_table.h"
#include "daw/project/lane_names.h"
#include "daw/project/load.h"
#include "daw/project/low_bass.h"
#include "daw/project/preset_instrument.h"
#include "daw/project/save.h"

namespace tovu::runtime {
namespace {

// Reads and changes the instrument and effect chain of the track that track_at() picks from the
// arguments. The list queries answer an empty list when the track or its instrument is missing. A
// preset is loaded into the instrument already there, under the lock, while a bank chain or a
// patch is built first and then swapped in. Each chain swap is followed by
// fx_lanes_chain_replaced(), because automation lanes refer to effects by position. Loading a
// preset or a patch may also raise a low part, which is then told through st.status.
DawReply inst_presets(DawState& st, const DawArgs& a) {
    std::vector<std::string> names;
    auto g = st.lock();
    daw::Track* t = track_at(st.engine().project, a);
    if (t && t->instrument)
        for (std::string_view n : t->instrument->preset_names()) names.emplace_back(n);
    return daw_text_list(names);
}

// The answer is one flat list of pairs, name then category, so preset n has its name at 2n and its
// category at 2n + 1: three presets give six texts.
DawReply inst_categories(DawState& st, const DawArgs& a) {
    std::vector<std::string> texts;
    auto g = st.lock();
    daw::Track* t = track_at(st.engine().project, a);
    if (t && t->instrument)
        for (const daw::PresetEntry& e : t->instrument->preset_entries()) {
            texts.push_back(e.name);
            texts.push_back(e.category);
        }
    return daw_text_list(texts);
}

DawReply inst_preset(DawState& st, const DawArgs& a) {
    const std::string name = arg_str(a, 1);
    {
        auto g = st.lock();
        if (daw::Track* t = track_at(st.engine().project, a)) {
            if (t->instrument) {
                t->instrument->load_preset(name);
                // Runs after the load, so the level is set on the instrument as the preset left
                // it.
                daw::apply_preset_level(daw::preset_catalogue(), *t->instrument, t->instrument_kind, name);
            }
            // Sits outside the instrument test, so it also runs for a track with no instrument.
            // The status line is replaced only when the call reports a raise.
            if (daw::track_raise_low_part(*t, name)) st.status = daw::raised_bass_status(name);
        }
    }
    st.edited();
    return DawValue::none();
}

DawReply inst_preset_info(DawState& st, const DawArgs& a) {
    const std::string name = arg_str(a, 1);
    auto g = st.lock();
    daw::Track* t = track_at(st.engine().project, a);
    if (!t) return DawValue::str("");
    // The catalogue is asked first, by instrument kind and name, which works even without an
    // instrument. The instrument's own text is used only when the catalogue has none.
    std::string text = daw::preset_info_lookup(daw::preset_catalogue(), t->instrument_kind, name);
    if (text.empty() && t->instrument) text = t->instrument->preset_info(name);
    return DawValue::str(std::move(text));
}

// Answers the number of effects in the preset's chain, 0 for none. It reads no project data, so it
// takes no lock, and the name is argument 0 as there is no track argument.
DawReply inst_preset_has_fx(DawState&, const DawArgs& a) {
    return DawValue::num(static_cast<double>(daw::preset_fx_for(daw::preset_fx_table(), arg_str(a, 0)).size()));
}

// The bank's chain replaces the track's; lanes that automated the old
// slots by position go with them.
DawReply inst_preset_fx(DawState& st, const DawArgs& a) {
    const std::vector<daw::PatchFx> fx = daw::preset_fx_for(daw::preset_fx_table(), arg_str(a, 1));
    // A preset without a chain leaves the track's effects as they are. The answer is -1, the same
    // as for a missing track.
    if (fx.empty()) return DawValue::num(-1);
    std::vector<daw::FxSlot> chain = daw::fx_slots_from_patch(fx, st.sample_rate());
    std::size_t length = 0;
    {
        auto g = st.lock();
        daw::Track* t = track_at(st.engine().project, a);
        if (!t) return DawValue::num(-1);
        // After the swap the local chain holds the old slots, which are destroyed when the
        // function returns and the lock is already gone.
        std::swap(t->effects, chain);
        daw::fx_lanes_chain_replaced(t->auto_lanes);
        length = t->effects.size();
    }
    st.edited();
    return DawValue::num(static_cast<double>(length));
}

// Has three outcomes: a failure with a message when the file does not read or has too many
// effects, 0 when the track is missing or no instrument could be built, and 1 once everything is
// in place.
DawReply inst_load(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 1);
    auto read = daw::read_patch_file(path);
    // Alternative 1 carries the error message, alternative 0 the file's text.
    if (read.index() == 1) return DawReply::fail(std::get<1>(read));
    const daw::PatchText patch = daw::parse_patch_text(std::get<0>(read));
    if (auto too_many = daw::patch_fx_count_error(patch)) return DawReply::fail(path + ": " + *too_many);
    std::unique_ptr<daw::Instrument> inst = daw::build_preset_instrument(patch, st.sample_rate());
    std::vector<daw::FxSlot> chain = daw::fx_slots_from_patch(patch.fx, st.sample_rate());
    const bool keep_name = arg_f64(a, 2) >= 0.5;
    std::size_t track = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        daw::Track* t = track_at(p, a);
        // Tested before the first swap, so the track is either replaced as a whole or left
        // untouched.
        if (!t || !inst) return DawValue::num(0);
        // The pointer's distance from the start of the track list is its index, 2 for the third
        // track. The index is kept because the pointer should not be used once the lock is
        // released.
        track = static_cast<std::size_t>(t - p.tracks.data());
        // The old instrument and chain leave with the swap and are dropped
        // after the lock is released.
        std::swap(t->instrument, inst);
        std::swap(t->effects, chain);
        t->instrument_kind = patch.type;
        t->patch = path;
        // The track takes the patch's name unless the patch has none or the third argument, at 0.5
        // or more, asks to keep the old one.
        if (!patch.name.empty() && !keep_name) t->name = patch.name;
        daw::fx_lanes_chain_replaced(t->auto_lanes);
        if (daw::track_raise_low_part(*t, patch.name)) st.status = daw::raised_bass_status(patch.name);
    }
    track_indices_changed(st, TrackChange::replaced(track));
    st.edited();
    return DawValue::num(1);
}

DawReply inst_save(DawState& st, const DawArgs& a) {
    std::string text;
    {
        auto g = st.lock();
        daw::Track* t = track_at(st.engine().project, a);
        // Answers 0 before any file is touched, so an existing patch file is not overwritten when
        // there is nothing to save.
        if (!t || !t->instrument) return DawValue::num(0);
        text = daw::track_patch_text(*t);
    }
    if (auto err = daw::write_patch_file(arg_str(a, 1), text)) return DawReply::fail(*err);
    return DawValue::num(1);
}

const DawCommand kDawCommandsPresetCommands[] = {
    {"daw_inst_presets", inst_presets},
    {"daw_inst_categories", inst_categories},
    {"daw_inst_preset", inst_preset},
    {"daw_inst_preset_info", inst_preset_info},
    {"daw_inst_preset_has_fx", inst_preset_has_fx},
    {"daw_inst_preset_fx", inst_preset_fx},
    {"daw_inst_load", inst_load},
    {"daw_inst_save", inst_save},
};

}  // namespace

std::span<const DawCommand> daw_preset_commands() { return kDawCommandsPresetCommands; }

}  // namespace tovu::runtime
