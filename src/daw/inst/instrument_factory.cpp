/*
 * Maps a kind string to a new instrument, and lists the kinds with their display names. One
 * constexpr table supplies the list and the names, while make_instrument compares the string with
 * its own chain of literals before it consults the table. A string must therefore be spelled the
 * same in both places.
 */
#include "daw/inst/instrument_factory.h"

#include <array>

#include "daw/inst/chip.h"
#include "daw/inst/cinema.h"
#include "daw/inst/drum_kit.h"
#include "daw/inst/nova.h"
#include "daw/inst/param_names.h"
#include "daw/inst/pluck.h"
#include "daw/inst/preset_names.h"
#include "daw/inst/razuv.h"
#include "daw/inst/stand_in_instrument.h"
#include "daw/inst/synth_x.h"
#include "daw/inst/voice.h"
#include "daw/inst/zarad.h"
#include "daw/sampler/sampler.h"
#include "daw/script/script_devices.h"
#include "daw/slicer/tovu_slicer.h"

namespace tovu::daw {
namespace {

// Both views point at string literals, so they stay valid for the whole run and can be handed out
// without copying.
struct InstrumentFactoryKindRow {
    std::string_view kind;
    std::string_view display_name;
};

// The row order is the order in which instrument_kinds lists the kinds. A new row is listed and
// named at once, but its own class is built only after make_instrument gains a branch for it.
constexpr std::array kInstrumentFactoryKinds = {
    InstrumentFactoryKindRow{"synth", "Tovu Rodiv E"}, InstrumentFactoryKindRow{"drums", "Tovu Rozuziro"},
    InstrumentFactoryKindRow{"growl", "Tovu Zarad"},   InstrumentFactoryKindRow{"voice", "Tovu Voice"},
    InstrumentFactoryKindRow{"razuv", "Tovu Razuv"},   InstrumentFactoryKindRow{"pluck", "Tovu Pluck"},
    InstrumentFactoryKindRow{"cinema", "Tovu Cinema"}, InstrumentFactoryKindRow{"slicer", "Tovu Slicer"},
    InstrumentFactoryKindRow{"script", "Script Synth"}, InstrumentFactoryKindRow{"sampler", "Sampler"},
    InstrumentFactoryKindRow{"chip", "Tovu Chip"},     InstrumentFactoryKindRow{"nova", "Tovu Zori"},
};

// Built at compile time and sized from the table, so entry i is the kind of row i and the two
// cannot drift apart.
constexpr auto kKindNames = [] {
    std::array<std::string_view, kInstrumentFactoryKinds.size()> names{};
    for (std::size_t i = 0; i < kInstrumentFactoryKinds.size(); ++i) names[i] = kInstrumentFactoryKinds[i].kind;
    return names;
}();

StandInKind stand_in_kind(const InstrumentFactoryKindRow& row) {
    StandInKind k{row.kind, row.display_name, {}, {}, false, true};
    const std::string_view kind = row.kind;
    // These kinds load a whole state: every parameter returns to its
    // default before the given pairs apply.
    k.full_state_load = kind == "nova" || kind == "razuv" || kind == "voice" || kind == "growl";
    // A singer is never skipped as silent.
    k.quiet = kind != "voice";
    k.presets = builtin_preset_names(kind);
    // The wavetable synth's fixed parameters are known with their defaults;
    // tools read some of them (octaves, levels) before its sound exists.
    if (kind == "razuv") k.defaults = razuv_fixed_params();
    if (kind == "chip") k.defaults = chip_param_defaults();
    return k;
}

}  // namespace

// The caller owns the result and must check it for null, which is the answer to an unknown kind.
std::unique_ptr<Instrument> make_instrument(std::string_view kind, float sample_rate) {
    // The shortest kinds have four letters (chip, nova) and the longest seven (sampler), so other
    // lengths, the empty string included, end here. A new kind outside that range needs these
    // bounds widened, or it is refused despite its row and branch.
    if (kind.size() < 4 || kind.size() > 7) return nullptr;
    if (kind == "synth") return std::make_unique<SynthX>(sample_rate);
    if (kind == "drums") return std::make_unique<DrumKit>(sample_rate);
    if (kind == "cinema") return std::make_unique<Cinema>(sample_rate);
    if (kind == "voice") return std::make_unique<TovuVoice>(sample_rate);
    if (kind == "chip") return std::make_unique<Chip>(sample_rate);
    if (kind == "sampler") return std::make_unique<Sampler>(sample_rate);
    if (kind == "razuv") return std::make_unique<TovuRazuv>(sample_rate);
    if (kind == "growl") return std::make_unique<Zarad>(sample_rate);
    if (kind == "nova") return std::make_unique<TovuNova>(sample_rate);
    if (kind == "script") return std::make_unique<ScriptSynth>(sample_rate);
    if (kind == "pluck") return std::make_unique<TovuPluck>(sample_rate);
    if (kind == "slicer") return std::make_unique<TovuSlicer>(sample_rate);
    for (const auto& row : kInstrumentFactoryKinds)
        if (row.kind == kind) return std::make_unique<StandInInstrument>(stand_in_kind(row));
    return nullptr;
}

// The span looks into a constant with static storage, so callers may keep it.
std::span<const std::string_view> instrument_kinds() { return kKindNames; }

std::string_view instrument_display_name(std::string_view kind) {
    // The match is exact and case-sensitive: "drums" gives "Tovu Rozuziro", while "Drums" matches
    // no row and gives an empty view.
    for (const auto& row : kInstrumentFactoryKinds)
        if (row.kind == kind) return row.display_name;
    return {};
}

}  // namespace tovu::daw
