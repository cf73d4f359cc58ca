/*
 * Holds stateless rules: comparators, a text switch, a mapping from scale degrees to keys, a lane
 * writer and readers over chops and sample blocks. Results depend on the arguments alone, and
 * push_step_point is the one function that changes something passed in. The comparators leave ties
 * equal, so keeping their order takes a stable sort.
 */
#include "daw/chops/chop_rules.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "daw/sampler/buffer_kernels.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::daw::chops {

// Repeats stop counting after 3, and the hook term is 4 for is_hook 1 and 1 for 0. Intensity 1,
// story push 0.5, 5 repeats, hook, drop and last section give 0.8 + 0.6 + 2.1 + 4 + 1 + 0.8 = 9.3.
double acapella_candidate_score(const AcapellaCandidate& c) {
    const auto hook = static_cast<std::uint8_t>(3 * c.is_hook + 1);
    return 0.8 * static_cast<double>(c.intensity) + 1.2 * static_cast<double>(c.story_push) +
           0.7 * static_cast<double>(std::min<std::uint64_t>(c.repeats, 3)) + hook + (c.section_kind == 2 ? 1.0 : 0.0) +
           ((c.in_last_section & 1) ? 0.8 : 0.0);
}

bool acapella_candidate_before(const AcapellaCandidate& a, const AcapellaCandidate& b) {
    // strong_order ranks NaN as well, so a NaN score cannot break the strict weak ordering a sort
    // relies on.
    return std::strong_order(acapella_candidate_score(a), acapella_candidate_score(b)) > 0;
}

bool voice_file_before(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto added = [](const std::filesystem::path& p) {
        if (!p.has_filename()) return false;
        return text::utf8_lossy(p.filename().string()).find("added") != std::string::npos;
    };
    return added(a) && !added(b);
}

MedleyChopMode medley_chop_mode(std::string_view t) {
    const std::string w = text::utf8_to_lower(text::utf8_trim(t));
    if (w == "on" || w == "chops" || w == "vocal chops") return MedleyChopMode::Chops;
    if (w == "breaks" || w == "breakcore" || w == "breakbeat") return MedleyChopMode::Breaks;
    return MedleyChopMode::Off;
}

std::vector<Note> degrees_to_scale_notes(std::span<const DegreeNote> notes, std::uint8_t tonic, bool minor) {
    static constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = minor ? kMinor : kMajor;
    const int root = tonic + (tonic < 7 ? 60 : 48);
    std::vector<Note> out;
    for (const DegreeNote& d : notes) {
        // Floors the division so r stays in 0..6 below the tonic too: degree -1 gives q = -1 and r
        // = 6, in C major 60 + 11 - 12 = 59. Plain division would leave r = -1, outside the scale
        // table.
        const std::int64_t q = d.degree >= 0 ? d.degree / 7 : -((-static_cast<std::int64_t>(d.degree) + 6) / 7);
        const std::int64_t r = d.degree - 7 * q;
        Note n;
        n.start = d.start;
        n.len = d.len;
        n.key = static_cast<std::uint8_t>(std::clamp<std::int64_t>(root + scale[r] + 12 * q, 36, 96));
        n.vel = std::abs(std::fmod(d.start, 4.0)) < 1e-6 ? 0.82f : 0.72f;
        out.push_back(std::move(n));
    }
    return out;
}

void push_step_point(std::vector<std::pair<double, float>>& lane, double beat, float value) {
    if (!lane.empty()) {
        const auto [p, w] = lane.back();
        // The hold lands 0.004 before beat unless the last point is too near; then it follows that
        // point and beat moves later. After a point at 1.0, a change at 2.0 gives 1.996 and 2.0,
        // one at 1.005 gives 1.004 and 1.008.
        const double hold = p + 0.003 >= beat - 0.004 ? p + 0.004 : beat - 0.004;
        lane.emplace_back(hold, std::clamp(w, 0.0f, 1.0f));
        if (beat <= hold + 0.003) beat = hold + 0.004;
    }
    lane.emplace_back(beat, std::clamp(value, 0.0f, 1.0f));
}

bool voiced_chop_in(const Chop& chop, double lo, double hi) {
    return chop.start_beat >= lo - 1e-6 && chop.start_beat < hi && chop.voiced;
}

std::vector<std::size_t> voiced_slices(std::span<const ChopSlice> slices) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < slices.size(); ++i)
        if (slices[i].voiced & 0xFF) out.push_back(i);
    return out;
}

std::vector<std::size_t> unvoiced_slices(std::span<const ChopSlice> slices) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < slices.size(); ++i)
        if (slices[i].voiced == 0) out.push_back(i);
    return out;
}

std::vector<std::uint32_t> chop_start_frames(const ChopSet& set) {
    std::vector<std::uint32_t> out;
    for (const Chop& c : set.chops) out.push_back(c.start_frame);
    return out;
}

std::vector<std::string_view> phrase_word_texts(const ChopSet& set, std::size_t first, std::size_t last) {
    std::vector<std::string_view> out;
    // last is inclusive, and the views point into set, which must outlive them.
    for (std::size_t w = first; w <= last && w < set.word_texts.size(); ++w) out.emplace_back(set.word_texts[w]);
    return out;
}

std::vector<float> chunk_means(std::span<const float> samples, std::size_t chunk) {
    std::vector<float> out;
    if (chunk == 0) return out;
    // Samples after the last full chunk are dropped: 10 samples with chunk 4 give two means.
    for (std::size_t i = 0; i + chunk <= samples.size(); i += chunk) {
        double sum = 0;
        for (std::size_t k = 0; k < chunk; ++k) sum += samples[i + k];
        out.push_back(static_cast<float>(sum / static_cast<double>(chunk)));
    }
    return out;
}

std::vector<float> chunk_pair_means(std::span<const float> samples, std::size_t chunk) {
    if (chunk < 2) return {};
    return mono_mixdown(samples, chunk);
}

// Gives one entry per level, zero for the first and for falls: 0.2, 0.5, 0.4 becomes 0, 0.3, 0.
std::vector<double> acapella_rises(std::span<const float> levels) {
    std::vector<double> out;
    for (std::size_t i = 0; i < levels.size(); ++i)
        out.push_back(i == 0 ? 0.0 : std::max(0.0, static_cast<double>(levels[i]) - levels[i - 1]));
    return out;
}

}  // namespace tovu::daw::chops
