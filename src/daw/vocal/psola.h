// Pitch-synchronous overlap-add resynthesis: grains of two source periods
// cut around pitch marks, spaced for the wanted pitch, read through a time
// map from output time to source time. Every tuner ends here.
#pragma once

#include <span>
#include <vector>

#include "daw/vocal/pitch_track.h"

namespace tovu::daw::vocal {

struct TimeAnchor {
    double out_time = 0.0;
    double src_time = 0.0;
};

// A span of the source placed on the output (the first four fields of the
// vocal editor's notes).
struct TimeSegment {
    double src_start = 0.0, src_end = 0.0, start = 0.0, end = 0.0;
};

std::vector<TimeAnchor> time_anchors_from_blobs(std::span<const TimeSegment> segments);
double output_time_of_source(std::span<const TimeSegment> segments, double src_time);
// Output time -> source time through a map (identity when empty).
double map_out_to_src(std::span<const TimeAnchor> map, double out_time);

// Ascending pitch marks (one per period) of a mono source.
std::vector<long long> pitch_marks(std::span<const float> mono, double rate, const PitchCurve& curve);

// `n` stereo frames of output; ratios one per curve frame of output time
// (beyond the list 1), limited to 0.5 .. 2.
std::vector<float> psola_render(std::span<const float> stereo, std::span<const float> mono, float sample_rate,
                                const PitchCurve& curve, std::span<const TimeAnchor> map,
                                std::span<const float> ratios, std::size_t n);

}  // namespace tovu::daw::vocal
