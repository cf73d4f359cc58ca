// Effect chain commands: the effect types, adding, removing and reordering
// slots, bypass, wet amount and parameters, defaults, reset, random
// settings and factory presets, and the effects' own text commands,
// queries, state texts and meters. Chain 0.. is a track's, a negative chain
// the master's. Lanes that automate a slot by its position follow the slot
// when it moves and go with it when it is removed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <cmath>
#include <string>

#include "builtins/daw/daw_chain_arg.h"
#include "builtins/daw/daw_commands.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/effect_presets.h"
#include "daw/project/fx_chain_edit.h"
#include "daw/project/lane_names.h"

namespace tovu::runtime {
namespace {

// This is the list and order fx_types reports; fx_add passes its name to fx_slot_new without
// looking here. The size is fixed by hand, so it must change with the entries: too small does not
// compile, too large adds empty names at the end.
constexpr std::array<std::string_view, 34> kEffectTypes = {
    "EQ",          "Compressor",    "Drive",       "Delay",          "Reverb",        "Chorus",
    "Vox Filter",  "Vox Reverb",    "Vocal Halo",  "Vizazed Aridizarud", "Ducker",    "Vocoder",
    "Dozarizad",   "OTT",           "Split Drive", "Comb",           "Phaser",        "Flanger",
    "Freq Shifter", "Imager",       "Transient",   "Articulator",    "Colour Bass",   "Param EQ",
    "Volume Shaper", "Hyper Chorus", "Stutter",    "Limiter",        "Digitize",      "Tape Stop",
    "Shimmer Verb", "Granular Cloud", "Tovu Warp", "Tovu Master",
};

// Names of effect commands that only read: they leave the project unmarked.
bool reading_command(std::string_view name) {
    // A new effect command that only reads has to be added here, otherwise fx_command marks the
    // project as edited each time it is asked.
    return name == "get_param" || name == "meter" || name == "count" || name == "kinds";
}

// Builds the name that ties a lane to a slot's position: slot 2 gives fx2.wet for the wet amount
// and fx2.5 for parameter 5. Because the position is in the name, moving or removing slots has to
// rename lanes too.
std::string lane_name(std::uint64_t slot, std::string_view what) {
    return "fx" + std::to_string(slot) + "." + std::string(what);
}

float daw_commands_fx_arg_f32(const DawArgs& a, std::size_t i) { return static_cast<float>(arg_f64(a, i)); }

DawReply fx_types(DawState&, const DawArgs&) {
    std::vector<std::string> names(kEffectTypes.begin(), kEffectTypes.end());
    return daw_text_list(names);
}

// The slot is built before the lock is taken, so the cost of creating an effect does not fall on
// it. An unknown type or chain gives -1; otherwise the slot goes to the end of the chain and its
// index is returned.
DawReply fx_add(DawState& st, const DawArgs& a) {
    std::optional<daw::FxSlot> slot = daw::fx_slot_new(arg_str(a, 1), st.sample_rate());
    if (!slot) return DawValue::num(-1);
    std::size_t index = 0;
    {
        auto g = st.lock();
        ChainRef c = chain_arg(st.engine().project, a);
        if (!c.slots) return DawValue::num(-1);
        c.slots->push_back(std::move(*slot));
        index = c.slots->size() - 1;
    }
    st.edited();
    return DawValue::num(static_cast<double>(index));
}

DawReply fx_remove(DawState& st, const DawArgs& a) {
    std::optional<daw::FxSlot> removed;  // destroyed after the lock is released
    {
        auto g = st.lock();
        ChainRef c = chain_arg(st.engine().project, a);
        const std::uint64_t s = arg_usize(a, 1);
        // The lane calls below rely on this check: the chain's lanes are used only when its slots
        // were found.
        if (c.slots && s < c.slots->size()) {
            removed = std::move((*c.slots)[s]);
            c.slots->erase(c.slots->begin() + static_cast<std::ptrdiff_t>(s));
            // Slots behind the removed one shift down, and their lanes must shift in the same
            // locked step. After removing slot 1, what was fx2.wet has to read fx1.wet, or it
            // would drive the wrong effect.
            daw::fx_lanes_slot_removed(*c.lanes, static_cast<std::size_t>(s));
        }
    }
    st.edited();
    return DawValue::none();
}

DawReply fx_move(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        ChainRef c = chain_arg(st.engine().project, a);
        const std::uint64_t s = arg_usize(a, 1);
        if (c.slots && s < c.slots->size()) {
            // The fraction is cut towards zero: 2.7 moves by 2 and -1.5 by -1.
            const double off = std::trunc(arg_f64(a, 2));
            // Saturates before the cast, since converting a double outside the 64-bit range is
            // undefined. The upper test uses >= because that constant is 2 to the power 63, one
            // more than the largest value that fits.
            const std::int64_t offset = off >= 9.2233720368547758e18    ? std::numeric_limits<std::int64_t>::max()
                                        : off <= -9.2233720368547758e18 ? std::numeric_limits<std::int64_t>::min()
                                                                        : static_cast<std::int64_t>(off);
            // The lanes follow the position the slot really reached, as returned by the move, not
            // the offset that was asked for. When nothing is returned the lanes stay as they are.
            if (auto to = daw::fx_chain_move(*c.slots, static_cast<std::size_t>(s), offset))
                daw::fx_lanes_slot_moved(*c.lanes, static_cast<std::size_t>(s), *to);
        }
    }
    st.edited();
    return DawValue::none();
}

// An unknown chain counts as empty.
DawReply fx_count(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    ChainRef c = chain_arg(st.engine().project, a);
    return DawValue::num(c.slots ? static_cast<double>(c.slots->size()) : 0.0);
}

DawReply fx_name(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
    return DawValue::str(s ? s->name : std::string());
}

DawReply fx_bypass(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        if (daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a)) s->bypass = arg_flag(a, 2);
    }
    st.edited();
    return DawValue::none();
}

// A missing slot reads as not bypassed.
DawReply fx_bypassed(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
    return DawValue::flag(s && s->bypass);
}

// A missing slot reads as fully wet.
DawReply fx_wet(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
    return DawValue::num(s ? s->wet : 1.0);
}

DawReply fx_set_wet(DawState& st, const DawArgs& a) {
    // Clamped once up front, so the slot and the automation offer below get the same value.
    const float wet = std::clamp(daw_commands_fx_arg_f32(a, 2), 0.0f, 1.0f);
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        if (daw::FxSlot* s = slot_arg(chain_arg(e.project, a), a)) s->wet = wet;
        // The change is also offered as a move on the slot's lane, under the same lock as the
        // write, so the two cannot be separated by another edit.
        offer_chain_value(e, a, lane_name(arg_usize(a, 1), "wet"), wet);
    }
    st.edited();
    return DawValue::none();
}

// Argument 2 is the parameter's number and 3 its value. Unlike the wet amount, the value is passed
// on without a clamp here, since the range depends on the effect.
DawReply fx_set(DawState& st, const DawArgs& a) {
    const float value = daw_commands_fx_arg_f32(a, 3);
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        if (daw::FxSlot* s = slot_arg(chain_arg(e.project, a), a))
            daw::fx_slot_set_param(*s, static_cast<std::size_t>(arg_usize(a, 2)),
                                   value);
        // The parameter's number becomes the lane's suffix, so parameter 3 of slot 1 is offered as
        // fx1.3.
        offer_chain_value(e, a, lane_name(arg_usize(a, 1), std::to_string(arg_usize(a, 2))), value);
    }
    st.edited();
    return DawValue::none();
}

// Names and values alternate in one flat list, so parameter n is at 2n and 2n + 1. A missing slot
// gives an empty list.
DawReply fx_params(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
    std::vector<DawValue> out;
    if (s)
        for (const daw::OwnedParam& p : s->params) {
            out.push_back(DawValue::str(p.name));
            out.push_back(DawValue::num(p.value));
        }
    return DawValue::items(std::move(out));
}

// Looks the default up by the effect's name and leaves the slot's current value alone. -1 stands
// for a missing slot or a parameter number past the end.
DawReply fx_default(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
    if (!s) return DawValue::num(-1);
    const auto defaults = daw::effect_default_params(s->name);
    const std::uint64_t n = arg_usize(a, 2);
    return DawValue::num(n < defaults.size() ? defaults[n].value : -1.0);
}

DawReply fx_reset(DawState& st, const DawArgs& a) {
    {
        auto g = st.lock();
        if (daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a)) daw::fx_slot_reset(*s);
    }
    st.edited();
    return DawValue::none();
}

DawReply fx_random(DawState& st, const DawArgs& a) {
    // Brought into the 32-bit range while still a double, so that the cast below is defined for
    // large and negative seeds.
    const double seed = std::clamp(arg_f64(a, 2), 0.0, 4294967295.0);
    {
        auto g = st.lock();
        if (daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a))
            daw::fx_slot_randomize(*s, static_cast<std::uint32_t>(seed));
    }
    st.edited();
    return DawValue::none();
}

// Argument 2 is the preset's number. The reply says whether it was applied, and is false for a
// missing slot.
DawReply fx_preset(DawState& st, const DawArgs& a) {
    bool applied = false;
    {
        auto g = st.lock();
        if (daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a)) {
            const std::uint64_t n = arg_usize(a, 2);
            applied = daw::fx_slot_apply_preset(*s, static_cast<std::size_t>(n));
        }
    }
    st.edited();
    return DawValue::flag(applied);
}

// Takes an effect type's name, not a slot, so presets can be listed before the effect is in any
// chain, and no lock is needed.
DawReply fx_presets(DawState&, const DawArgs& a) {
    std::vector<std::string> names;
    for (const daw::EffectPreset& p : daw::effect_presets(arg_str(a, 0))) names.emplace_back(p.name);
    return daw_text_list(names);
}

// --- the effects' own texts ---

DawReply fx_info(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
    return DawValue::str(s && s->effect ? s->effect->query(arg_str(a, 2)) : std::string());
}

// Passes a named command with a list of numbers and a text to the effect. The arguments are
// unpacked before the lock and the answer is packed after it, so the lock covers little more than
// the command itself.
DawReply fx_command(DawState& st, const DawArgs& a) {
    std::vector<double> numbers;
    // Numbers are matched by position, so an entry of another kind becomes 0 instead of being
    // skipped: 1, a text and 3 arrive as 1, 0, 3.
    if (a.size() >= 4 && a[3].kind == DawValue::List)
        for (const DawValue& v : a[3].list) numbers.push_back(v.kind == DawValue::Number ? v.number : 0.0);
    const std::string name = arg_str(a, 2);
    std::vector<double> answer;
    {
        auto g = st.lock();
        daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
        if (s && s->effect) answer = s->effect->command(name, numbers, arg_str(a, 4));
    }
    // The decision rests on the command's name alone, not on what the effect answered.
    if (!reading_command(name)) st.edited();
    return daw_number_list(answer);
}

// The text is produced under the lock, so it describes one moment of the effect's state.
DawReply fx_source(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
    return DawValue::str(s && s->effect ? s->effect->state_text() : std::string());
}

// The effect decides whether it accepts the text. The project is marked as edited only if it did,
// so a refused text or a missing slot leaves it unmarked.
DawReply fx_load(DawState& st, const DawArgs& a) {
    const std::string text = arg_str(a, 2);
    bool taken = false;
    {
        auto g = st.lock();
        daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
        taken = s && s->effect && s->effect->load_text(text);
    }
    if (taken) st.edited();
    return DawValue::flag(taken);
}

// The meters are copied out under the lock and widened to doubles after it. Reading them does not
// mark the project, so a display may poll this.
DawReply fx_view(DawState& st, const DawArgs& a) {
    std::vector<float> meters;
    {
        auto g = st.lock();
        daw::FxSlot* s = slot_arg(chain_arg(st.engine().project, a), a);
        if (s && s->effect) meters = s->effect->meters();
    }
    return daw_number_list(std::vector<double>(meters.begin(), meters.end()));
}

// Binds the script names to the handlers above; a new handler needs a row here to be callable.
const DawCommand kDawCommandsFxCommands[] = {
    {"daw_fx_types", fx_types},     {"daw_fx_add", fx_add},         {"daw_fx_remove", fx_remove},
    {"daw_fx_move", fx_move},       {"daw_fx_count", fx_count},     {"daw_fx_name", fx_name},
    {"daw_fx_bypass", fx_bypass},   {"daw_fx_bypassed", fx_bypassed}, {"daw_fx_wet", fx_wet},
    {"daw_fx_set_wet", fx_set_wet}, {"daw_fx_set", fx_set},         {"daw_fx_params", fx_params},
    {"daw_fx_default", fx_default}, {"daw_fx_reset", fx_reset},     {"daw_fx_random", fx_random},
    {"daw_fx_preset", fx_preset},   {"daw_fx_presets", fx_presets}, {"daw_fx_info", fx_info},
    {"daw_fx_command", fx_command}, {"daw_fx_source", fx_source},   {"daw_fx_load", fx_load},
    {"daw_fx_view", fx_view},
};

}  // namespace

// The span refers to the static table, so callers may keep it.
std::span<const DawCommand> daw_fx_commands() { return kDawCommandsFxCommands; }

}  // namespace tovu::runtime
