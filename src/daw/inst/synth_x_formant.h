// Rodiv E's vowel formants: band-passes at f1 and f2 (damping 0.28) on each
// side of a voice, the four side by side as lanes (F1 left, F2 left, F1
// right, F2 right) stepping by their held maps. Each frame is a chain of
// four dependent operations; a voice alone leaves the processor waiting on
// it, so the render steps each voice's formants in the frame loop of the
// main filters, where the voices' chains and the filters' overlap. Both
// forms take one step, formant_step, so their bits are the same (the maps
// are made by formant_maps in synth_x_filter.h).
#pragma once

#include <cstddef>

#include "daw/dsp/floats4.h"
#include "daw/inst/synth_x.h"

namespace tovu::daw::synth_x_detail {

// The formants' held maps (E's rows for F1, F2, F1, F2) and how the band
// outputs mix into the voice.
struct FormantMaps {
    Floats4 e[4];
    float c1, c2;  // the two coefficients, as the filters' caches keep them
    float f1_hz, f2_hz, rate;
    float keep, amount;
};

// One frame of a voice's formants at its input l, r; returns the voice's
// two outputs x (1 - amount) + amount (1.6 F1 + F2).
[[gnu::always_inline]] inline void formant_step(const FormantMaps& f, Floats4& low, Floats4& band, float& l,
                                                float& r) {
    const Floats4 u = Floats4{l, l, r, r} - low;
    const Floats4 du = f.e[0] * u + f.e[1] * band;
    const Floats4 db = f.e[2] * u + f.e[3] * band;
    low -= du;
    band += db;
    l = l * f.keep + f.amount * (1.6f * band[0] + band[1]);
    r = r * f.keep + f.amount * (1.6f * band[2] + band[3]);
}

// A voice's formant filters (F1 left, F2 left, F1 right, F2 right) as lanes.
inline void formant_load(const SynthXFilter* filters, Floats4& low, Floats4& band) {
    low = Floats4{filters[0].low, filters[1].low, filters[2].low, filters[3].low};
    band = Floats4{filters[0].band, filters[1].band, filters[2].band, filters[3].band};
}

// Leaves the filters as synth_x_filter leaves them.
inline void formant_store(const FormantMaps& f, Floats4 low, Floats4 band, SynthXFilter* filters) {
    const float hz[4] = {f.f1_hz, f.f2_hz, f.f1_hz, f.f2_hz}, coeff[4] = {f.c1, f.c2, f.c1, f.c2};
    for (int j = 0; j < 4; ++j) {
        filters[j].low = low[j];
        filters[j].band = band[j];
        filters[j].cached_cutoff = hz[j];
        filters[j].cached_rate = f.rate;
        filters[j].coeff = coeff[j];
    }
}

// The formants of the two voices of a main filter group (lanes 2i, 2i + 1
// of the group's first voice, then of the second), for the group's frame
// loop: over frames where a voice has ended, its lanes pass (`pass`), and
// without `second` the second voice's formants do not step.
struct FormantPair {
    Floats4 low[2], band[2];
    Ints4 pass;
    bool second;
};

// One frame of a pair's formants at the group's input lanes (l, r of the
// first voice, then of the second), each lane with formant_step's operations
// in its order; returns the group's inputs with the formants' outputs, but
// the lanes of `pass` (a voice past its frames) as they came; without
// kPass, `pass` must be clear. Without `second`, the second voice does not
// step: its lanes must pass, or be a silent voice's (zero input and state,
// whose outputs are then zero as they came).
template <bool kPass = true>
[[gnu::always_inline]] inline Floats4 formant_pair_step(const FormantMaps& f, Floats4 (&low)[2], Floats4 (&band)[2],
                                                        Floats4 in, Ints4 pass, bool second) {
    const Floats4 x[2] = {__builtin_shufflevector(in, in, 0, 0, 1, 1), __builtin_shufflevector(in, in, 2, 2, 3, 3)};
    for (int j = 0; j < 2; ++j) {
        if (j == 1 && !second) break;
        const Floats4 u = x[j] - low[j];
        const Floats4 du = f.e[0] * u + f.e[1] * band[j];
        const Floats4 db = f.e[2] * u + f.e[3] * band[j];
        low[j] -= du;
        band[j] += db;
    }
    const Floats4 f1 = __builtin_shufflevector(band[0], band[1], 0, 2, 4, 6);
    const Floats4 f2 = __builtin_shufflevector(band[0], band[1], 1, 3, 5, 7);
    const Floats4 out = in * f.keep + f.amount * (1.6f * f1 + f2);
    if constexpr (!kPass) return out;
    return (Floats4)(((Ints4)in & pass) | ((Ints4)out & ~pass));
}

}  // namespace tovu::daw::synth_x_detail
