/*
 * Peak, density and resampling steps that keep no state between calls. Where a caller passes
 * `first` and `end`, element 0 of the result belongs to index `first`, so adjacent ranges can be
 * computed apart and joined.
 */
#include "seqhelp/analysis_steps.h"

namespace tovu::seqhelp {

std::vector<float> chunk_peaks(std::span<const float> mono, std::uint64_t offset, std::uint64_t chunk,
                               std::uint64_t first, std::uint64_t end) {
    std::vector<float> out;
    const std::uint64_t size = mono.size();
    for (std::uint64_t d = first; d < end; ++d) {
        float peak = 0.0f;
        // A chunk that would start past the audio (or whose start overflows)
        // is empty.
        const bool fits = chunk == 0 || d <= (UINT64_MAX - offset) / chunk;
        const std::uint64_t a = fits ? offset + d * chunk : size;
        // Comparing `chunk` with the room left keeps `a + chunk` from overflowing and cuts the
        // last chunk short: size 10, chunk 4, a 8 gives b 10. A zero chunk gives b == a, hence
        // peak 0.
        const std::uint64_t b = a >= size ? a : std::min(size, chunk > size - a ? size : a + chunk);
        for (std::uint64_t k = a; k < b; ++k) {
            const float v = std::fabs(mono[k]);
            if (v > peak) peak = v;  // a NaN never compares greater
        }
        out.push_back(peak);
    }
    return out;
}

std::vector<double> density_per_point_gap(std::span<const double> thirds, std::span<const double> points) {
    std::vector<double> out;
    for (std::size_t i = 0; i < thirds.size() && i + 1 < points.size(); ++i) {
        double gap = points[i + 1] - points[i];
        // Gaps that are NaN, negative or under 1 count as 1, so the division never meets zero; NaN
        // needs its own test because `<` is false for it.
        if (std::isnan(gap) || gap < 1.0) gap = 1.0;
        out.push_back(thirds[i] / gap);
    }
    return out;
}

std::vector<double> series_at_5ms(std::span<const double> series, double t0, std::uint64_t first, std::uint64_t end) {
    std::vector<double> out;
    for (std::uint64_t i = first; i < end; ++i) {
        // With i 3 and t0 0.022, 0.037 / 0.005 is 7.4, so sample 7 is read.
        double at = std::trunc((static_cast<double>(i) * 0.005 + t0) / 0.005);
        if (!(at >= 0)) at = 0;  // before the series' start, and NaN
        double v = 0;
        // Compared as doubles before the cast, which is undefined for values out of range; past
        // the end the result stays 0.
        if (at < static_cast<double>(series.size())) v = series[static_cast<std::size_t>(at)];
        out.push_back(v);
    }
    return out;
}

}  // namespace tovu::seqhelp
