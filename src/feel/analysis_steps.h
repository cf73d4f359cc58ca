// The reduce, map and select steps of the song analysis and arrangement:
// sample chunks and downmix, spectral band edges and bins, fixed spans,
// peak bars, placed notes, planner sections and clips in time order. Pure
// functions; none keeps state or fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "assist/emotion_arc.h"
#include "daw/project/model.h"
#include "feel/feel_types.h"
#include "music/theory_types.h"

namespace tovu::feel {

// Per chunk of n samples (the last may be shorter) the mean of its samples;
// n below 1 counts as 1.
std::vector<float> chunk_means(const std::vector<float>& samples, std::size_t n);
// Per complete frame of c samples (c at least 2), the mean of its first two.
std::vector<float> analysis_downmix(const std::vector<float>& samples, std::size_t c);
// 40 * (top / 40)^(d / 12) for d = lo..hi.
std::vector<double> log_band_edges(double top, std::int64_t lo, std::int64_t hi);
// Band index (edge_k <= f < edge_k+1) of each bin of a 1,024-point transform.
std::vector<std::int32_t> bin_band_index(double rate, const std::vector<double>& edges, std::size_t first,
                                         std::size_t last);
// Pitch class of each bin in 80..2000 Hz, else -1.
std::vector<std::int32_t> bin_pitch_class(double rate, std::size_t first, std::size_t last);

template <typename T>
std::vector<std::tuple<std::size_t, std::size_t, T>> fixed_spans(std::size_t g, std::size_t t,
                                                                  const std::vector<T>& companion,
                                                                  std::size_t first, std::size_t last) {
    std::vector<std::tuple<std::size_t, std::size_t, T>> out;
    for (std::size_t d = first; d < last && d < companion.size(); ++d) {
        const std::size_t at = d * g;
        if (at > t) break;
        out.emplace_back(at, std::min(t - at, g), companion[d]);
    }
    return out;
}

struct AnalysisBarRow {
    std::uint64_t repeat_group = 0;
    bool excluded = false;
};
std::vector<bool> peak_bar_flags(const std::vector<AnalysisBarRow>& bars, const std::vector<double>& levels,
                                 std::optional<std::uint64_t> group, std::size_t first, std::size_t last);

std::vector<music::TheoryNote> place_and_transpose_notes(const std::vector<music::TheoryNote>& notes, double offset,
                                                         std::int32_t shift);

// Each span as a planner section: energy 0.6, bars = round(length / 4),
// at least 1.
std::vector<assist::ArcSection> arc_sections_at_level(const std::vector<SectionSpan>& spans);

// Clip indices ordered by start (stable; starts that are not numbers last).
std::vector<std::size_t> clips_by_start(const std::vector<daw::Clip>& clips);

}  // namespace tovu::feel
