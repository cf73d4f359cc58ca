/*
 * Measures frame loudness and bin magnitudes, finds spectral peaks, filters pitch values and sorts
 * lists. No state is kept: a caller passes the returned list of one step to the next, such as
 * magnitudes to the peak search. Most sorts work in place, while sorted_guide_notes and
 * segment_pitch order a copy and leave the caller's data alone.
 */
#include "daw/vocal/vocal_lists.h"

#include "seqhelp/peak_meter_steps.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw::vocal {

std::vector<float> centred_frame_rms(std::span<const float> mono, std::size_t hop, std::size_t window,
                                     std::size_t first, std::size_t end) {
    std::vector<float> out;
    if (end > first) out.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) {
        const std::size_t centre = i * hop, half = window / 2;
        // Near the start the window slides right and keeps its length: with hop 100 and window
        // 400, frame 1 has centre 100 and covers samples 0..399. Only the end of the audio
        // shortens it, so the mean divides by to - from, not by window.
        const std::size_t from = centre > half ? centre - half : 0;
        const std::size_t to = std::min(mono.size(), from + window);
        if (from >= to) {
            out.push_back(0.0f);
            continue;
        }
        float sq = 0.0f;
        for (std::size_t k = from; k < to; ++k) sq += mono[k] * mono[k];
        out.push_back(std::sqrt(sq / static_cast<float>(to - from)));
    }
    return out;
}

// Element 0 of the result is bin `first`. spectral_peaks takes an index as the bin number, so a
// list meant for it has to start at bin 0.
std::vector<float> bin_magnitudes(std::span<const float> re, std::span<const float> im, std::size_t first,
                                  std::size_t end) {
    std::vector<float> out;
    end = std::min({end, re.size(), im.size()});
    for (std::size_t k = first; k < end; ++k) out.push_back(std::sqrt(re[k] * re[k] + im[k] * im[k]));
    return out;
}

std::vector<SpectralPeak> spectral_peaks(std::span<const float> m, float peak_max, double sample_rate,
                                         std::size_t first, std::size_t last) {
    std::vector<SpectralPeak> out;
    // Bin 0 has no left neighbour to compare with. Two equal top bins give one peak, at the lower
    // bin. At 48000 Hz, bin 10 becomes 117.1875 Hz.
    first = std::max<std::size_t>(first, 1);
    for (std::size_t k = first; k <= last && k + 1 < m.size(); ++k)
        if (m[k] > 0.2f * peak_max && m[k] > m[k - 1] && m[k] >= m[k + 1])
            out.push_back({static_cast<double>(k) * sample_rate / 4096.0, m[k]});
    return out;
}

std::vector<float> voiced_neighbours(std::span<const float> track, std::size_t i) {
    std::vector<float> out;
    if (i < 2 || i + 2 >= track.size()) return out;
    for (std::size_t j = i - 2; j <= i + 2; ++j)
        if (track[j] > 0.0f) out.push_back(track[j]);
    return out;
}

std::vector<float> voiced_values(std::span<const float> values) {
    std::vector<float> out;
    for (float v : values)
        if (v > 0.0f) out.push_back(v);
    return out;
}

std::vector<float> audible_pitches(std::span<const float> values) {
    std::vector<float> out;
    for (float v : values)
        if (v > 20.0f) out.push_back(v);
    return out;
}

// The values must hold no NaN, which has no place in a `<` order; voiced_values drops it because
// NaN > 0 is false.
void pitch_window_order(std::vector<float>& values) { std::stable_sort(values.begin(), values.end()); }
void take_pitch_order(std::vector<float>& values) { std::stable_sort(values.begin(), values.end()); }
void segment_pitch_order(std::vector<double>& values) { std::stable_sort(values.begin(), values.end()); }

void guide_order(std::vector<const TuneTarget*>& guides) {
    std::stable_sort(guides.begin(), guides.end(),
                     [](const TuneTarget* a, const TuneTarget* b) { return a->start < b->start; });
}

std::vector<TuneTarget> sorted_guide_notes(std::span<const TuneTarget> guides) {
    std::vector<TuneTarget> out(guides.begin(), guides.end());
    std::stable_sort(out.begin(), out.end(), [](const TuneTarget& a, const TuneTarget& b) { return a.start < b.start; });
    return out;
}

void peak_order(std::vector<SpectralPeak>& peaks) {
    seqhelp::peaks_by_frequency(peaks);
}

double segment_pitch(std::vector<double> values) {
    segment_pitch_order(values);
    return values[values.size() / 2];
}

}  // namespace tovu::daw::vocal
