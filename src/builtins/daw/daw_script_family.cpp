/*
 * Compiles user scripts into instruments and effects, places them in the project, and swaps new
 * source into the ones already there. Each command enters through script_builtins, which picks a
 * handler by name. The two add commands follow one pattern: read the sample rate under the lock,
 * build the device with the lock released, then take the lock again to insert it. They answer with
 * the new index, or -1 when nothing was added. Reload instead walks the live project, matching
 * devices by the path they report, and answers with a count.
 */
#include "builtins/daw/daw_script_family.h"

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_chain_arg.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_track_state.h"
#include "daw/script/script_devices.h"
#include "json/value.h"

namespace tovu::runtime {
namespace {

// An empty reply means the source compiled; otherwise the reply is the compile error. The compiled
// result is dropped, so the project is untouched.
DawReply script_check(const DawArgs& a) {
    auto compiled = daw::script_compile(arg_str(a, 0), arg_str(a, 1) == "instrument");
    if (auto* err = std::get_if<std::string>(&compiled)) return DawValue::str(*err);
    return DawValue::str("");
}

DawReply script_inst_add(DawState& st, const DawArgs& a) {
    const std::string name = arg_str(a, 0), source = arg_str(a, 1), path = arg_str(a, 2);
    float rate = 0.0f;
    {
        auto g = st.lock();
        rate = st.engine().sample_rate;
    }
    // Compiled outside the lock: the runtimes and their delay lines are
    // allocated here, never on the render thread.
    auto synth = std::make_unique<daw::ScriptSynth>(rate);
    if (std::string err = synth->compile(source); !err.empty()) {
        st.status = "Script instrument: " + err;
        return DawValue::num(-1);
    }
    synth->set_path(path);
    std::size_t n = 0;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // The count before the push is also the new track's index and picks its colour: with 3
        // tracks present, the new one gets index 3 and palette_colour(3). Counting, checking the
        // limit and pushing share one lock, so the index cannot go stale in between.
        n = p.tracks.size();
        if (n >= daw::kMaxProjectTracks) return DawValue::num(-1);
        daw::Track t = daw::track_new(name, false, palette_colour(n), std::move(synth));
        t.instrument_kind = "script";
        p.tracks.push_back(std::move(t));
    }
    st.edited();
    return DawValue::num(static_cast<double>(n));
}

DawReply script_fx_add(DawState& st, const DawArgs& a) {
    float rate = 0.0f;
    {
        auto g = st.lock();
        rate = st.engine().sample_rate;
    }
    auto made = daw::script_fx_new(rate, arg_str(a, 2), arg_str(a, 3));
    if (auto* err = std::get_if<std::string>(&made)) {
        st.status = "Script effect: " + *err;
        return DawValue::num(-1);
    }
    std::unique_ptr<daw::ScriptFx> fx = std::move(std::get<std::unique_ptr<daw::ScriptFx>>(made));
    daw::FxSlot slot;
    slot.name = arg_str(a, 1);
    // Knobs must be copied from the program before fx is moved into the slot, as fx is null
    // afterwards.
    for (const daw::ScriptParam& k : fx->program()->params)
        slot.params.push_back({k.name, daw::script_knob_default(k)});
    slot.effect = std::move(fx);
    std::size_t index = 0;
    {
        auto g = st.lock();
        ChainRef c = chain_arg(st.engine().project, a);
        // The chain is looked up only now, under the lock that guards the push. If there is none,
        // the finished slot is discarded.
        if (!c.slots) return DawValue::num(-1);
        c.slots->push_back(std::move(slot));
        index = c.slots->size() - 1;
    }
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

// The knob list a reloaded effect reports, or nothing when it does not read.
std::optional<daw::OwnedParams> params_from_text(const std::string& text) {
    // Accepts an array of name and number pairs: [["Mix", 0.5]] gives one knob. One malformed pair
    // rejects the whole list, while an empty array is a valid list of no knobs.
    try {
        const json::Value v = json::parse(text);
        if (!v.is_array()) return std::nullopt;
        daw::OwnedParams out;
        for (const json::Value& pair : v.items()) {
            if (!pair.is_array() || pair.items().size() != 2 || !pair.items()[0].is_string() ||
                !pair.items()[1].is_number())
                return std::nullopt;
            out.push_back({pair.items()[0].as_string(), static_cast<float>(pair.items()[1].as_double())});
        }
        return out;
    } catch (const json::ParseError&) {
        return std::nullopt;
    }
}

std::size_t reload_scripts_in_chain(std::vector<daw::FxSlot>& chain, const std::string& path,
                                    const std::string& source) {
    std::size_t count = 0;
    for (daw::FxSlot& slot : chain) {
        if (!slot.effect || slot.effect->query("path") != path) continue;
        // An empty reply counts as not reloaded: the slot keeps its knobs and is left out of the
        // count.
        if (slot.effect->command("load_source", {}, source).empty()) continue;
        // When the knob list can't be read, the old knobs stay, yet the slot still counts as
        // reloaded.
        if (auto params = params_from_text(slot.effect->query("params"))) slot.params = std::move(*params);
        ++count;
    }
    return count;
}

DawReply script_reload(DawState& st, const DawArgs& a) {
    const std::string path = arg_str(a, 0), source = arg_str(a, 1);
    // Instruments take path and source together as one JSON object, whereas effects are handed the
    // bare source.
    json::Writer w(json::Layout::Compact);
    w.begin_object();
    w.key("path");
    w.string(path);
    w.key("source");
    w.string(source);
    w.end_object();
    const std::string config = w.take();
    std::size_t count = 0;
    {
        // One lock spans the whole sweep, so tracks and chains can't change while being walked. A
        // path used once on the master chain and once as a track's instrument counts 2.
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        count += reload_scripts_in_chain(p.master_effects, path, source);
        for (daw::Track& t : p.tracks) {
            count += reload_scripts_in_chain(t.effects, path, source);
            if (t.instrument_kind == "script" && t.instrument && t.instrument->query("path") == path &&
                !t.instrument->command("load_source", {}, config).empty())
                ++count;
        }
    }
    if (count > 0) st.edited();
    return DawValue::num(static_cast<double>(count));
}

}  // namespace

std::span<const std::string_view> script_command_names() {
    // Static storage keeps the returned span valid after the call. A name added here also needs a
    // branch in script_builtins.
    static constexpr std::string_view kNames[] = {"daw_script_check", "daw_script_inst_add", "daw_script_fx_add",
                                                  "daw_script_reload"};
    return kNames;
}

DawReply script_builtins(DawState& st, std::string_view name, const DawArgs& a) {
    if (name == "daw_script_check") return script_check(a);
    if (name == "daw_script_inst_add") return script_inst_add(st, a);
    if (name == "daw_script_fx_add") return script_fx_add(st, a);
    if (name == "daw_script_reload") return script_reload(st, a);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
