// Instrument commands: parameters by name, kind defaults, random settings,
// A/B comparison, the instrument's own commands, queries, plots and kit
// parts; SoundFont preset choice and the General MIDI SoundFont setting;
// the guitar rig's node graph, block catalogue and presets.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "builtins/daw/daw_chain_arg.h"
#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_steps.h"
#include "builtins/daw/daw_track_state.h"
#include "daw/engine/automation.h"
#include "daw/fx/rig_view.h"
#include "daw/inst/inst_compare.h"
#include "daw/inst/instrument_factory.h"
#include "daw/project/load.h"
#include "daw/sampler/soundfont_bank.h"

namespace tovu::runtime {
namespace {

// The comparison records of the workstation, kept by track position: they
// follow inserted tracks, and go when tracks move or go, when a track's
// instrument is replaced and when the project is replaced.
struct AbPart {
    // Commands reach this through comparisons(), which also registers the listeners that keep it
    // in step with the tracks. Reading the part directly before that would create it without them.
    daw::InstrumentComparisons records;
};

// Translates a track change into the matching call on the records. Insertion and replacement pass
// the position c.from, because the records are keyed by position; a move or a removal passes none,
// so those calls cannot single out one track.
void ab_track_changed(DawState& st, const TrackChange& c) {
    daw::InstrumentComparisons& r = st.part<AbPart>().records;
    switch (c.kind) {
        case TrackChange::Moved: r.on_track_moved(); break;
        case TrackChange::Removed: r.on_track_removed(); break;
        case TrackChange::Inserted: r.on_track_inserted(c.from); break;
        case TrackChange::Replaced: r.on_instrument_replaced(c.from); break;
    }
}

void ab_project_replaced(DawState& st) { st.part<AbPart>().records.on_project_replaced(); }

// Registers the two listeners on the first use only. The find_part test must come before st.part,
// whose result exists from then on; with the order reversed the listeners would not be added, and
// without the test they would be added again on each call, so one inserted track would shift the
// records several times.
daw::InstrumentComparisons& comparisons(DawState& st) {
    if (!st.find_part<AbPart>()) {
        st.track_listeners.push_back(&ab_track_changed);
        st.on_project_replaced.push_back(&ab_project_replaced);
    }
    return st.part<AbPart>().records;
}

// Gives a borrowed pointer, null both for a missing track and for a track without an instrument.
// Callers take the engine lock first and use the pointer only while they hold it, since the track
// owns the instrument.
daw::Instrument* instrument_arg(daw::Project& p, const DawArgs& a) {
    daw::Track* t = track_at(p, a);
    return t ? t->instrument.get() : nullptr;
}

// Flattens the parameters into name, value, name, value, so three parameters give six entries and
// the name of parameter i sits at 2 * i.
DawValue param_list(const daw::ParamViews& params) {
    std::vector<DawValue> out;
    out.reserve(params.size() * 2);
    for (const daw::ParamView& p : params) {
        out.push_back(DawValue::str(std::string(p.name)));
        out.push_back(DawValue::num(p.value));
    }
    return DawValue::items(std::move(out));
}

// Caps the value before narrowing it. With a 32-bit unsigned, 4294967296 would wrap to 0 in a
// plain cast and pick the first item; here it becomes 4294967295.
unsigned arg_u32(const DawArgs& a, std::size_t i) {
    return static_cast<unsigned>(std::min<std::uint64_t>(arg_usize(a, i), std::numeric_limits<unsigned>::max()));
}

// Answers -1 alike for a missing track, a track without an instrument and an unknown parameter
// name.
DawReply inst_get(DawState& st, const DawArgs& a) {
    const std::string name = arg_str(a, 1);
    auto g = st.lock();
    daw::Instrument* inst = instrument_arg(st.engine().project, a);
    const std::optional<float> v = inst ? inst->get_param(name) : std::nullopt;
    return DawValue::num(v ? *v : -1.0);
}

// Answers one number per requested name, in the order asked, so the caller can pair them by
// position. One lock covers the whole loop, which keeps the engine from changing between two of
// the values.
DawReply inst_get_many(DawState& st, const DawArgs& a) {
    if (a.size() < 2 || a[1].kind != DawValue::List) return DawValue::items({});
    std::vector<DawValue> out;
    auto g = st.lock();
    daw::Instrument* inst = instrument_arg(st.engine().project, a);
    for (const DawValue& v : a[1].list) {
        // An entry that is not text is looked up as an empty name instead of being skipped,
        // because leaving it out would shift the answers after it.
        const std::optional<float> got =
            inst ? inst->get_param(v.kind == DawValue::Text ? std::string_view(v.text) : std::string_view())
                 : std::nullopt;
        out.push_back(DawValue::num(got ? *got : -1.0));
    }
    return DawValue::items(std::move(out));
}

// A value that does not fit a parameter (infinite once narrowed) is
// ignored; the automation writer ignores it too.
DawReply inst_set(DawState& st, const DawArgs& a) {
    const std::string name = arg_str(a, 1);
    const float value = static_cast<float>(arg_f64(a, 2));
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        // The finite test turns away NaN as well as infinity.
        if (daw::Instrument* inst = instrument_arg(e.project, a); inst && std::isfinite(value))
            inst->set_param(name, value);
        // The index is compared at 64 bits before it is narrowed. The touch depends only on the
        // track existing, so it is also passed on for a track that has no instrument.
        const std::uint64_t track = arg_usize(a, 0);
        if (track < e.project.tracks.size())
            daw::engine_touch_param(e, daw::TouchTarget::Track, static_cast<std::size_t>(track), name, value);
    }
    // Runs after the inner block has released the engine lock, and also when no parameter was set.
    st.edited();
    return DawValue::none();
}

DawReply inst_params(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::Instrument* inst = instrument_arg(st.engine().project, a);
    // The reply is built before the lock is released, so the parameter views are not read once
    // another thread may change the instrument.
    return inst ? param_list(inst->params()) : DawValue::items({});
}

// The default of a fresh instrument of the track's kind, built outside the
// engine lock.
DawReply inst_default(DawState& st, const DawArgs& a) {
    // The kind is copied out under the lock, so the track pointer is not needed while the new
    // instrument is built.
    std::string kind;
    {
        auto g = st.lock();
        daw::Track* t = track_at(st.engine().project, a);
        if (!t) return DawValue::num(-1);
        kind = t->instrument_kind;
    }
    std::unique_ptr<daw::Instrument> fresh = daw::make_instrument(kind, st.sample_rate());
    const std::optional<float> v = fresh ? fresh->get_param(arg_str(a, 1)) : std::nullopt;
    return DawValue::num(v ? *v : -1.0);
}

DawReply inst_random(DawState& st, const DawArgs& a) {
    // Converting a negative or too large double to an unsigned integer is undefined, so the sign
    // is dropped and the size capped first: -7.9 gives seed 7, and 5000000000 gives 4294967295.
    const auto seed = static_cast<std::uint32_t>(std::min(std::fabs(arg_f64(a, 1)), 4294967295.0));
    bool changed = false;
    {
        auto g = st.lock();
        if (daw::Instrument* inst = instrument_arg(st.engine().project, a)) changed = inst->randomize(seed);
    }
    // Only a change reported by the instrument counts as an edit; a missing instrument leaves the
    // flag false.
    if (changed) st.edited();
    return DawValue::flag(changed);
}

DawReply inst_ab(DawState& st, const DawArgs& a) {
    daw::InstrumentComparisons& ab = comparisons(st);
    int side = 0;
    {
        auto g = st.lock();
        daw::Instrument* inst = instrument_arg(st.engine().project, a);
        if (!inst) return DawValue::num(-1);
        // The record is filed under the track position from argument 0, the same key inst_ab_side
        // looks up. The toggle works on the live instrument, hence the lock around it.
        side = ab.toggle(static_cast<std::size_t>(arg_usize(a, 0)), *inst);
    }
    st.edited();
    return DawValue::num(side);
}

// Reads the records without touching the project or its lock; -1 means that no side is on record
// for the position.
DawReply inst_ab_side(DawState& st, const DawArgs& a) {
    const std::optional<int> side = comparisons(st).side(static_cast<std::size_t>(arg_usize(a, 0)));
    return DawValue::num(side ? *side : -1);
}

// Passes the command name and one text argument, with an empty list for the numeric ones. The
// answer is kept outside the block so that the reply is made after unlocking, and it stays empty
// when there is no instrument. The edit is reported for every command, whatever it did.
DawReply inst_command(DawState& st, const DawArgs& a) {
    std::vector<double> answer;
    {
        auto g = st.lock();
        if (daw::Instrument* inst = instrument_arg(st.engine().project, a))
            answer = inst->command(arg_str(a, 1), {}, arg_str(a, 2));
    }
    st.edited();
    return daw_number_list(answer);
}

DawReply inst_info(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::Instrument* inst = instrument_arg(st.engine().project, a);
    return DawValue::str(inst ? inst->query(arg_str(a, 1)) : std::string());
}

DawReply inst_plot(DawState& st, const DawArgs& a) {
    std::vector<float> plot;
    {
        auto g = st.lock();
        if (daw::Instrument* inst = instrument_arg(st.engine().project, a)) plot = inst->plot(arg_str(a, 1), arg_u32(a, 2));
    }
    // Widens the floats to doubles after the lock is released, as the plot is already a copy of
    // its own.
    return daw_number_list(std::vector<double>(plot.begin(), plot.end()));
}

DawReply inst_parts(DawState& st, const DawArgs& a) {
    std::vector<std::string> names;
    auto g = st.lock();
    // The instrument hands out string views, so the names are copied into strings while the lock
    // still protects it.
    if (daw::Instrument* inst = instrument_arg(st.engine().project, a))
        for (std::string_view n : inst->parts()) names.emplace_back(n);
    return daw_text_list(names);
}

DawReply inst_part(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::Instrument* inst = instrument_arg(st.engine().project, a);
    // A missing instrument answers 0, which cannot be told apart from part 0.
    return DawValue::num(inst ? inst->part() : 0);
}

// Unlike sf_select, this does not call st.edited(), so choosing a part is not reported as an edit.
DawReply inst_select_part(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    if (daw::Instrument* inst = instrument_arg(st.engine().project, a)) inst->select_part(arg_u32(a, 1));
    return DawValue::none();
}

// --- SoundFonts ---

DawReply sf_presets(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::Instrument* inst = instrument_arg(st.engine().project, a);
    return daw_text_list(inst ? inst->sf_presets() : std::vector<std::string>{});
}

DawReply sf_preset(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::Instrument* inst = instrument_arg(st.engine().project, a);
    return DawValue::num(inst ? inst->sf_preset() : 0);
}

DawReply sf_select(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        // An oversized index arrives as the largest unsigned value and does not wrap round to a
        // low preset.
        if (daw::Instrument* inst = instrument_arg(st.engine().project, a)) inst->sf_select_index(arg_u32(a, 1));
    }
    st.edited();
    return DawValue::none();
}

// Loads the bank without the engine lock: only the path is kept here.
DawReply gm_sf2_set(DawState& st, const DawArgs& a) {
    const std::string path = absolute_path_text(arg_str(a, 0));
    // An empty path clears the setting, after which imports use the built-in General MIDI sounds
    // by default.
    if (path.empty()) {
        st.gm_soundfont_path.clear();
        return DawValue::num(0);
    }
    auto loaded = daw::load_soundfont_cached(path);
    // A failed load returns before the path is stored, so the earlier setting stays in force.
    if (const std::string* err = std::get_if<std::string>(&loaded)) {
        st.status = "Soundfont failed: " + *err;
        return DawValue::num(-1);
    }
    // The reference points into the bank held by loaded, which has to stay alive until the name
    // and count have been used.
    const daw::SoundFontBank& bank = *std::get<daw::SoundFontPtr>(loaded);
    const std::size_t count = bank.presets.size();
    st.gm_soundfont_path = path;
    st.status = "Soundfont loaded: " + bank.name + " (" + std::to_string(count) + " presets)";
    return DawValue::num(static_cast<double>(count));
}

DawReply gm_sf2_get(DawState& st, const DawArgs&) { return DawValue::str(st.gm_soundfont_path); }

// --- guitar rig ---

DawValue pair_list(const std::vector<std::pair<std::string, double>>& pairs) {
    std::vector<DawValue> out;
    for (const auto& [name, value] : pairs) {
        out.push_back(DawValue::str(name));
        out.push_back(DawValue::num(value));
    }
    return DawValue::items(std::move(out));
}

// Reads the effect's node description as text, parses it, then asks the effect for each node's
// meter. A missing slot, an empty one and a description that does not parse all give an empty
// list. The lock is held throughout, because the effect is called again inside the loop.
DawReply rig_view(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
    if (!s || !s->effect) return DawValue::items({});
    const auto nodes = daw::read_rig_nodes(s->effect->query("nodes"));
    if (!nodes) return DawValue::items({});
    std::vector<DawValue> out;
    for (std::size_t i = 0; i < nodes->size(); ++i) {
        const daw::RigNode& n = (*nodes)[i];
        // The command takes its numbers as a span of doubles, so the node index is converted and
        // kept in a local that the one-element span can point to.
        const double index = static_cast<double>(i);
        const std::vector<double> meter = s->effect->command("meter", std::span<const double>(&index, 1), "");
        // Seven values per node, in this fixed order; the parameters are a nested name and value
        // list, and a meter that answers nothing reads as 0.
        out.push_back(DawValue::items({DawValue::str(n.kind), DawValue::num(n.input), DawValue::flag(n.out),
                                       DawValue::flag(n.bypass), DawValue::num(n.level), pair_list(n.params),
                                       DawValue::num(meter.empty() ? 0.0 : meter.front())}));
    }
    return DawValue::items(std::move(out));
}

DawReply rig_catalog(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
    if (!s || !s->effect) return DawValue::items({});
    const auto kinds = daw::read_rig_kinds(s->effect->query("kinds"));
    if (!kinds) return DawValue::items({});
    std::vector<DawValue> out;
    // Each block kind is a pair: its name, then a nested name and value list of its parameters.
    for (const daw::RigBlockKind& k : *kinds) out.push_back(DawValue::items({DawValue::str(k.kind), pair_list(k.params)}));
    return DawValue::items(std::move(out));
}

DawReply rig_presets(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
    if (!s || !s->effect) return DawValue::items({});
    const auto names = daw::read_rig_presets(s->effect->query("presets"));
    return names ? daw_text_list(*names) : DawValue::items({});
}

// The handlers have internal linkage, so a new one can be reached from outside only through an
// entry here.
const DawCommand kDawCommandsInstrumentCommands[] = {
    {"daw_inst_get", inst_get},
    {"daw_inst_get_many", inst_get_many},
    {"daw_inst_set", inst_set},
    {"daw_inst_params", inst_params},
    {"daw_inst_default", inst_default},
    {"daw_inst_random", inst_random},
    {"daw_inst_ab", inst_ab},
    {"daw_inst_ab_side", inst_ab_side},
    {"daw_inst_command", inst_command},
    {"daw_inst_info", inst_info},
    {"daw_inst_plot", inst_plot},
    {"daw_inst_parts", inst_parts},
    {"daw_inst_part", inst_part},
    {"daw_inst_select_part", inst_select_part},
    {"daw_sf_presets", sf_presets},
    {"daw_sf_preset", sf_preset},
    {"daw_sf_select", sf_select},
    {"daw_gm_sf2_set", gm_sf2_set},
    {"daw_gm_sf2_get", gm_sf2_get},
    {"daw_rig_view", rig_view},
    {"daw_rig_catalog", rig_catalog},
    {"daw_rig_presets", rig_presets},
};

}  // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const DawCommand> daw_instrument_commands() { return kDawCommandsInstrumentCommands; }

}  // namespace tovu::runtime
