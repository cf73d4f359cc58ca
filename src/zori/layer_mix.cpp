/*
 * Maps genre, role and layer kind to mix settings through fixed tables and a little arithmetic.
 * The functions share no state and can be called in any order. An empty optional means that no
 * settings apply to the track, which differs from settings of zero. Words are compared exactly, so
 * a genre or role in another case or spelling counts as unknown.
 */
#include "zori/layer_mix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>

#include "recipes/section_kinds.h"
#include "zori/patch_choice.h"

namespace tovu::zori {

namespace {

using SV = std::string_view;

bool one_of(SV w, std::initializer_list<SV> words) { return std::find(words.begin(), words.end(), w) != words.end(); }

}  // namespace

float genre_pump(SV genre) {
    double s = recipes::genre_sidechain_amount(genre);
    // A Nova genre without an amount of its own still pumps: 0.6 / 0.85 gives about 0.71. Amounts
    // from 0.85 up reach the full 1.
    if (s <= 0.0 && is_nova_genre(genre)) s = 0.6;
    return static_cast<float>(std::clamp(s / 0.85, 0.0, 1.0));
}

// NaN, infinities and tempos of 30 or less all become 120.
double context_tempo(double t) { return std::isfinite(t) && t > 30.0 ? t : 120.0; }

bool wants_top_layer(const daw::NovaPreset& p, SV genre) {
    return one_of(p.family, {"fm", "talk", "growl", "neuro", "riddim", "wobble"}) &&
           one_of(genre, {"riddim", "dubstep", "neurofunk", "hardstyle", "bass house", "colour bass", "drum and bass"});
}

// The drive is lifted to at least 0.45 before the pump share is added, then capped at 0.9: a drive
// of 0.3 with a pump of 1 gives 0.6.
Settings top_layer_overrides(float drive, const NovaSongContext& ctx) {
    return {{"sub on", 0.0f},
            {"dist on", 1.0f},
            {"dist drive", std::min(std::max(drive, 0.45f) + 0.15f * ctx.pump, 0.9f)},
            {"img on", 1.0f},
            {"img width", 0.8f},
            {"img mono", 0.0f}};
}

std::optional<Settings> nova_duck_settings(SV role, std::uint8_t kind, const NovaSongContext& ctx) {
    const SV g = ctx.genre;
    float d = 0.0f;
    if (one_of(g, {"edm", "house", "garage", "trance", "big room", "deep house", "bass house", "future bass",
                   "colour bass", "melodic dubstep"}))
        d = 1.0f;
    else if (one_of(g, {"riddim", "dubstep", "hardstyle"}))
        d = 0.8f;
    else if (one_of(g, {"techno", "acid techno"}))
        d = 0.7f;
    else if (one_of(g, {"neurofunk", "breakbeat", "synthwave", "drum and bass"}))
        d = 0.6f;
    else if (one_of(g, {"trap", "hyperpop"}))
        d = 0.5f;
    else
        return std::nullopt;
    // In these two genres only the bass and its sub layer duck; other tracks get no settings.
    if ((g == "trap" || g == "hyperpop") && !(role == "bass" || kind == 2)) return std::nullopt;
    float h = 0, c = 0, e = 0;
    // The sub layer is tested before the roles, so it gets its own values whatever role is passed.
    // h is the hold in milliseconds, c the share of a beat and e the depth out of 30.
    if (kind == 2) {
        h = 30, c = 0.25f, e = 10;
    } else if (role == "pad") {
        h = 40, c = 0.5f, e = 12;
    } else if (role == "bass") {
        h = 20, c = 0.25f, e = 7;
    } else if (role == "lead") {
        h = 20, c = 0.375f, e = 4;
    } else if (role == "chord") {
        h = 30, c = 0.5f, e = 9;
    } else if (role == "pluck") {
        h = 20, c = 0.375f, e = 5;
    } else {
        return std::nullopt;
    }
    // NaN is caught first because clamp would pass it through; infinities end at the limits.
    const double tempo = std::isnan(ctx.tempo) ? 120.0 : std::clamp(ctx.tempo, 40.0, 220.0);
    const float beat = static_cast<float>(60.0 / tempo);
    // Hold and release together fill c beats, with at least 0.04 s of release. A house bass at 120
    // has 0.25 * 0.5 - 0.02 = 0.105 s, which becomes a release setting of about 0.25.
    const float r = std::max(c * beat - h / 1000.0f, 0.04f);
    return Settings{{"depth", std::min(1.0f, d * e / 30.0f)},
                    {"attack", std::bit_cast<float>(0x3E97739Fu)},
                    {"hold", std::min(1.0f, h / 200.0f)},
                    {"release", std::sqrt(std::clamp((r - 0.03f) / 1.17f, 0.0f, 1.0f))},
                    {"curve", 0.35f}};
}

float layer_cut_hz(SV name) { return one_of(name, {"Wet Gargle", "Hungry Zarad", "Laser Wobble"}) ? 120.0f : 95.0f; }

std::optional<std::pair<float, float>> nova_low_cut(const daw::NovaPreset& p, std::uint8_t kind, SV genre) {
    switch (kind) {
        case 1: return std::pair{0.8125f, layer_cut_hz(p.name)};
        case 2: return std::pair{0.9375f, 140.0f};
        case 3: return std::pair{0.8125f, 600.0f};
        case 0:
        case 4: break;
        default: return std::nullopt;
    }
    const bool nova = is_nova_genre(genre);
    float ceiling = 0.0f;
    if (p.role == "pad")
        ceiling = nova ? 160.0f : 100.0f;
    else if (p.role == "lead")
        ceiling = nova ? 170.0f : 110.0f;
    else if (p.role == "chord")
        ceiling = nova ? 140.0f : 90.0f;
    else if (p.role == "pluck")
        ceiling = nova ? 200.0f : 110.0f;
    else
        return std::nullopt;
    // Frequency of the preset's lowest key, with key 69 at 440 Hz. Cutting at no more than 0.7 of
    // it spares the lowest note unless the floor of 40 Hz applies: key 48 is 130.8 Hz, so a Nova
    // pad is cut at about 91.6 instead of 160.
    const float lowest = 440.0f * std::exp2((static_cast<float>(p.range_low) - 69.0f) / 12.0f);
    return std::pair{0.5625f, std::max(40.0f, std::min(ceiling, 0.7f * lowest))};
}

float eq_frequency_value(float hz) {
    // 20 Hz maps to 0 and 640 Hz to 0.5. A negative frequency makes the logarithm NaN and ends at
    // 0, as does zero through the clamp.
    const float v = std::log2(hz / 20.0f) / 10.0f;
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace tovu::zori
