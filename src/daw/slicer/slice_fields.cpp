/*
 * Writes and reads one slice field by number, with a double as the common form for frames,
 * decibels, flags and the rest. The setter clamps the value to the range of its field, converts
 * it, and then repairs the end so that the slice keeps at least one frame. The getter is its
 * mirror and gives flags as 0 or 1.
 */
#include <algorithm>
#include <cmath>

#include "daw/slicer/slicer_types.h"

namespace tovu::daw {

void slice_set_field(SlicerSlice& s, int field, double v, std::uint64_t frames) {
    // An infinite or not-a-number value leaves the slice untouched; std::clamp would let a NaN
    // through to the integer casts below, where the result is undefined.
    if (!std::isfinite(v)) return;
    const auto frames_u32 = [](double x) { return static_cast<std::uint32_t>(std::clamp(x, 0.0, 4294967295.0)); };
    switch (field) {
    case kFieldStart:
        // One frame below the largest end, so that the end after it (at
        // least start + 1) still fits: a saved state read without its audio
        // allows every 32-bit frame.
        s.start = frames_u32(std::min({std::trunc(v), static_cast<double>(frames == 0 ? 0 : frames - 1), 4294967294.0}));
        break;
    case kFieldEnd: s.end = frames_u32(std::min(std::trunc(v), static_cast<double>(frames))); break;
    case kFieldGain: s.gain = static_cast<float>(std::clamp(v, -48.0, 12.0)); break;
    case kFieldPan: s.pan = static_cast<float>(std::clamp(v, -1.0, 1.0)); break;
    case kFieldSemis: s.semis = static_cast<float>(std::clamp(std::round(v), -24.0, 24.0)); break;
    case kFieldCents: s.cents = static_cast<float>(std::clamp(v, -100.0, 100.0)); break;
    case kFieldReverse: s.reverse = v > 0.5; break;
    // The two trims are limited separately, so together they may cover more than the slice;
    // bake_slice then returns nothing.
    case kFieldTrimS: s.trim_s = static_cast<float>(std::clamp(v, 0.0, 0.95)); break;
    case kFieldTrimE: s.trim_e = static_cast<float>(std::clamp(v, 0.0, 0.95)); break;
    case kFieldFadeIn: s.fade_in = static_cast<float>(std::clamp(v, 0.0, 2000.0)); break;
    case kFieldFadeOut: s.fade_out = static_cast<float>(std::clamp(v, 0.0, 2000.0)); break;
    case kFieldGate: s.gate = v > 0.5; break;
    case kFieldLoop: s.loop = v > 0.5; break;
    case kFieldChoke: s.choke = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 8.0)); break;
    default: return;
    }
    // A start moved past the end pulls the end along: start 5000 with end 3000 gives end 5001.
    if (s.end <= s.start) s.end = s.start + 1;
}

double slice_get_field(const SlicerSlice& s, int field) {
    switch (field) {
    case kFieldStart: return s.start;
    case kFieldEnd: return s.end;
    case kFieldGain: return s.gain;
    case kFieldPan: return s.pan;
    case kFieldSemis: return s.semis;
    case kFieldCents: return s.cents;
    case kFieldReverse: return s.reverse ? 1 : 0;
    case kFieldTrimS: return s.trim_s;
    case kFieldTrimE: return s.trim_e;
    case kFieldFadeIn: return s.fade_in;
    case kFieldFadeOut: return s.fade_out;
    case kFieldGate: return s.gate ? 1 : 0;
    case kFieldLoop: return s.loop ? 1 : 0;
    case kFieldChoke: return s.choke;
    default: return 0;
    }
}

}  // namespace tovu::daw
