// The Zarad skin plan: a bass line re-cut into hits on a style's rhythm
// grid, build-up rolls before phrase changes, automation lanes shaped hit by
// hit and a one-line report. Pure: the same inputs and seed give the same plan.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

struct SkinNote {
    double start = 0;
    double length = 0;
    std::uint8_t key = 36;
    float velocity = 0.8f;
};

struct SkinStyle {
    std::string_view name;
    std::array<std::string_view, 4> patterns;  // step grids by phrase label mod 4
    double gate_fraction;
    double gate_min_length;
    std::array<float, 2> amp_decay;    // short hits, hits of 0.6 beats or more
    std::array<float, 2> amp_sustain;
    float drive_base, drive_accent, cut_floor, cut_peak;
    unsigned position_count;
    float glide_chance, chirp_chance;
    bool vowel_swing;
};

// riddim, brostep, neuro, melodic.
const std::array<SkinStyle, 4>& skin_styles();
// The style a word names exactly, else one the notes suggest.
const SkinStyle& choose_skin_style(std::string_view word, const std::vector<SkinNote>& notes);

struct SkinHit {
    double start = 0;
    double length = 0;
    std::size_t source = 0;
    float velocity = 0;
    std::uint8_t key = 0;
};

struct RiserWindow {
    double start = 0;
    double end = 0;
};

struct SkinLane {
    std::string name;
    std::vector<AutoPoint> points;
};

struct SkinPlan {
    std::vector<SkinHit> hits;
    std::vector<SkinLane> lanes;
    std::string report;
    std::vector<RiserWindow> windows;
};

// The instrument's current value of a parameter, or nothing when it has none.
using ParamLookup = std::function<std::optional<float>(std::string_view)>;

SkinPlan growl_skin_plan(const std::vector<SkinNote>& notes, double from, double to, const SkinStyle& style,
                         float amount, float motion, std::uint64_t seed, const ParamLookup& current);

// The bar (1-based) each window leads into.
std::vector<std::string> riser_bar_labels(const std::vector<RiserWindow>& windows);

}  // namespace tovu::assist
