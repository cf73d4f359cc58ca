/*
 * Turns a display name into a ready effect through one constexpr table that pairs each name with a
 * builder function. make_effect finds the row, calls its builder, then writes the effect's default
 * table through set_param, so the object handed out carries those values whatever its constructor
 * set. The list of names is computed from the same table at compile time, so lookup and listing
 * cannot disagree. The namespace-scope data is constant, so calls share no changing state here.
 */
#include "daw/fx/effect_factory.h"

#include <array>

#include "daw/fx/articulator.h"
#include "daw/fx/chorus.h"
#include "daw/fx/colour_bass.h"
#include "daw/fx/comb.h"
#include "daw/fx/comb_reverb.h"
#include "daw/fx/compressor.h"
#include "daw/fx/default_params.h"
#include "daw/fx/delay.h"
#include "daw/fx/digitize.h"
#include "daw/fx/dozarizad.h"
#include "daw/fx/drive.h"
#include "daw/fx/ducker.h"
#include "daw/fx/eq.h"
#include "daw/fx/flanger.h"
#include "daw/fx/freq_shifter.h"
#include "daw/fx/granular_cloud.h"
#include "daw/fx/hyper_chorus.h"
#include "daw/fx/imager.h"
#include "daw/fx/limiter.h"
#include "daw/fx/ott.h"
#include "daw/fx/param_eq.h"
#include "daw/fx/phaser.h"
#include "daw/fx/shimmer_verb.h"
#include "daw/fx/split_drive.h"
#include "daw/fx/stand_in_effect.h"
#include "daw/fx/stutter.h"
#include "daw/fx/transient.h"
#include "daw/fx/volume_shaper.h"
#include "daw/fx/vocoder.h"
#include "daw/fx/vox_effects.h"
#include "daw/fx/vizazed.h"
#include "daw/fx/warp.h"
#include "daw/master/master_chain.h"

namespace tovu::daw {
namespace {

using Builder = std::unique_ptr<Effect> (*)(std::string_view name, float sample_rate);

struct FactoryRow {
    std::string_view name;
    Builder build;  // nullptr: a stand-in that keeps its state
};

// Adapts an effect built from the sample rate alone to the Builder signature and ignores the name.
// Every build<T> is its own function, so a row can hold it as a plain pointer.
template <class T>
std::unique_ptr<Effect> build(std::string_view, float sample_rate) {
    return std::make_unique<T>(sample_rate);
}

// Drive is constructed without a sample rate, so it needs its own adapter to fit the Builder
// signature.
std::unique_ptr<Effect> build_drive(std::string_view, float) { return std::make_unique<Drive>(); }
std::unique_ptr<Effect> build_master(std::string_view, float sample_rate) {
    return tovu_master_new(sample_rate);
}

// Effects built later keep their place here as stand-ins.
constexpr std::array kRows = {
    FactoryRow{"Tovu Master", build_master}, FactoryRow{"Tovu Warp", build<WarpEffect>},
    FactoryRow{"Granular Cloud", build<GranularCloud>}, FactoryRow{"Shimmer Verb", build<ShimmerVerb>},
    FactoryRow{"Tape Stop", build<TapeStop>}, FactoryRow{"Digitize", build<Digitize>},
    FactoryRow{"Limiter", build<Limiter>}, FactoryRow{"Stutter", build<Stutter>},
    FactoryRow{"Hyper Chorus", build<HyperChorus>}, FactoryRow{"Volume Shaper", build<VolumeShaper>},
    FactoryRow{"Param EQ", build<ParamEq>}, FactoryRow{"Colour Bass", build<ColourBass>},
    FactoryRow{"Articulator", build<Articulator>}, FactoryRow{"Transient", build<TransientShaper>},
    FactoryRow{"Imager", build<Imager>}, FactoryRow{"Freq Shifter", build<FreqShifter>},
    FactoryRow{"Flanger", build<Flanger>}, FactoryRow{"Phaser", build<Phaser>},
    FactoryRow{"Comb", build<Comb>}, FactoryRow{"Split Drive", build<SplitDrive>},
    FactoryRow{"OTT", build<Ott>}, FactoryRow{"Dozarizad", build<Dozarizad>},
    FactoryRow{"Vocoder", build<Vocoder>}, FactoryRow{"Ducker", build<Ducker>},
    FactoryRow{"Vizazed Aridizarud", build<RainbowRurarevadi>}, FactoryRow{"Vocal Halo", build<VocalHalo>},
    FactoryRow{"Vox Reverb", build<VoxReverb>}, FactoryRow{"Vox Filter", build<VoxFilter>},
    FactoryRow{"Chorus", build<Chorus>},          FactoryRow{"Drive", build_drive},
    FactoryRow{"EQ", build<ThreeBandEq>},              FactoryRow{"Compressor", build<Compressor>},
    FactoryRow{"Reverb", build<CombReverb>},          FactoryRow{"Delay", build<Delay>},
};

// Evaluated at compile time with its size taken from kRows, so a new row appears here at the same
// index with no second list to edit.
constexpr auto kEffectFactoryNames = [] {
    std::array<std::string_view, kRows.size()> names{};
    for (std::size_t i = 0; i < kRows.size(); ++i) names[i] = kRows[i].name;
    return names;
}();

// A linear scan that stops at the first equal name. The pointer refers to static data and never
// expires.
const FactoryRow* find_row(std::string_view name) {
    for (const auto& r : kRows)
        if (r.name == name) return &r;
    return nullptr;
}

}  // namespace

std::unique_ptr<Effect> make_effect(std::string_view display_name, float sample_rate) {
    const FactoryRow* row = find_row(display_name);
    // Must come before any use of row. Asking for "drive" ends here with null, because the
    // comparison is exact and the row says "Drive".
    if (!row) return nullptr;
    // May be empty, in which case the loop at the end sets nothing and the constructor's values
    // stand.
    const std::span<const ParamDefault> defaults = effect_default_params(row->name);
    std::unique_ptr<Effect> fx;
    if (row->build)
        fx = row->build(row->name, sample_rate);
    else
        fx = std::make_unique<StandInEffect>(row->name, defaults,
                                             row->name == "Vizazed Aridizarud");
    // Whatever the constructor chose, the effect starts from its table.
    for (const auto& d : defaults) fx->set_param(d.name, d.value);
    return fx;
}

// Searches the default tables, not kRows, so the answer does not depend on a builder row.
std::span<const ParamDefault> effect_default_params(std::string_view display_name) {
    const DefaultTable* t = find_default_table(display_name);
    return t ? t->params : std::span<const ParamDefault>{};
}

std::span<const std::string_view> effect_display_names() { return kEffectFactoryNames; }

}  // namespace tovu::daw
