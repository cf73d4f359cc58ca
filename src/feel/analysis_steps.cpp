/*
 * Reduces samples, spectrum bins, bars, notes, spans and clips to plain lists for later steps. The
 * functions do not call one another, but some fit together: the edges from log_band_edges have the
 * shape bin_band_index expects, with one more edge than there are bands. Functions taking first
 * and last work on a half-open window, so entry 0 of the result belongs to element first, not to
 * element 0.
 */
#include "feel/analysis_steps.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/number_cast.h"

namespace tovu::feel {

std::vector<float> chunk_means(const std::vector<float>& samples, std::size_t n) {
    n = std::max<std::size_t>(n, 1);
    std::vector<float> out;
    out.reserve(samples.size() / n + 1);
    // The last chunk divides by its own length: 5 samples with n = 2 give three means, the third
    // being sample 4 alone.
    for (std::size_t i = 0; i < samples.size(); i += n) {
        const std::size_t end = std::min(samples.size(), i + n);
        float sum = 0;
        for (std::size_t j = i; j < end; ++j) sum += samples[j];
        out.push_back(sum / static_cast<float>(end - i));
    }
    return out;
}

std::vector<float> analysis_downmix(const std::vector<float>& samples, std::size_t c) {
    // At least 2, because the loop reads samples i and i + 1 of each frame; a trailing incomplete
    // frame is dropped.
    c = std::max<std::size_t>(c, 2);
    std::vector<float> out;
    out.reserve(samples.size() / c);
    for (std::size_t i = 0; i + c <= samples.size(); i += c) out.push_back((samples[i] + samples[i + 1]) * 0.5f);
    return out;
}

// Twelve equal ratio steps lead from 40 to top, and hi is included. With top = 10240 the ratio is
// 256, so d = 3 gives 40 * 256^0.25 = 160.
std::vector<double> log_band_edges(double top, std::int64_t lo, std::int64_t hi) {
    std::vector<double> out;
    for (std::int64_t d = lo; d <= hi; ++d)
        out.push_back(40.0 * std::pow(top / 40.0, static_cast<double>(d) / 12.0));
    return out;
}

std::vector<std::int32_t> bin_band_index(double rate, const std::vector<double>& edges, std::size_t first,
                                         std::size_t last) {
    std::vector<std::int32_t> out;
    for (std::size_t i = first; i < last; ++i) {
        const double f = static_cast<double>(i) * rate / 1024.0;
        // Stays -1 when no band holds f. A frequency on a shared edge belongs to the upper band,
        // and one on the last edge to none.
        std::int32_t band = -1;
        for (std::size_t k = 0; k + 1 < edges.size(); ++k)
            if (edges[k] <= f && f < edges[k + 1]) {
                band = static_cast<std::int32_t>(k);
                break;
            }
        out.push_back(band);
    }
    return out;
}

std::vector<std::int32_t> bin_pitch_class(double rate, std::size_t first, std::size_t last) {
    std::vector<std::int32_t> out;
    for (std::size_t i = first; i < last; ++i) {
        const double f = static_cast<double>(i) * rate / 1024.0;
        // The negated test also sends a frequency that is not a number to -1, before the
        // logarithm.
        if (!(f >= 80.0 && f < 2000.0)) {
            out.push_back(-1);
            continue;
        }
        // Equal-tempered key number with 440 Hz as 69. At a rate of 48000, bin 10 is 468.75 Hz,
        // which rounds to key 70 and class 10.
        const std::int32_t key = platform::saturate_i32(std::round(12.0 * std::log2(f / 440.0) + 69.0));
        out.push_back(((key % 12) + 12) % 12);
    }
    return out;
}

std::vector<bool> peak_bar_flags(const std::vector<AnalysisBarRow>& bars, const std::vector<double>& levels,
                                 std::optional<std::uint64_t> group, std::size_t first, std::size_t last) {
    std::vector<bool> out;
    for (std::size_t i = first; i < last && i < bars.size(); ++i) {
        const double level = i < levels.size() ? levels[i] : 0.0;
        // Exclusion wins over group membership, and membership wins over level. With a group
        // given, bars outside it need 0.98 instead of 0.9; a bar without a level counts as 0.
        if (bars[i].excluded)
            out.push_back(false);
        else if (group && bars[i].repeat_group == *group)
            out.push_back(true);
        else
            out.push_back(level >= (group ? 0.98 : 0.9));
    }
    return out;
}

std::vector<music::TheoryNote> place_and_transpose_notes(const std::vector<music::TheoryNote>& notes, double offset,
                                                         std::int32_t shift) {
    std::vector<music::TheoryNote> out;
    out.reserve(notes.size());
    for (const music::TheoryNote& n : notes) {
        // Added in 64 bits so that a large shift cannot overflow before the clamp; key 120 shifted
        // by 12 ends at 127.
        const std::int64_t k = std::clamp<std::int64_t>(static_cast<std::int64_t>(n.key) + shift, 0, 127);
        out.push_back({n.start + offset, n.length, n.weight, static_cast<std::uint8_t>(k)});
    }
    return out;
}

std::vector<assist::ArcSection> arc_sections_at_level(const std::vector<SectionSpan>& spans) {
    std::vector<assist::ArcSection> out;
    for (const SectionSpan& s : spans) {
        // Four beats to a bar: 6 beats round to 2 bars, while 1 beat rounds to 0 and is raised to
        // 1 below.
        const std::uint32_t bars = platform::saturate_u32(std::round((s.end - s.start) / 4.0));
        out.push_back({s.name, 0.6, std::max<std::uint32_t>(bars, 1)});
    }
    return out;
}

std::vector<std::size_t> clips_by_start(const std::vector<daw::Clip>& clips) {
    std::vector<std::size_t> idx(clips.size());
    std::iota(idx.begin(), idx.end(), std::size_t{0});
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
        const double x = clips[a].start, y = clips[b].start;
        // Plain < on values that are not numbers would break the strict weak ordering the sort
        // requires. Here they rank after numbers and equal to one another.
        if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
        return x < y;
    });
    return idx;
}

}  // namespace tovu::feel
