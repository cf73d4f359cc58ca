/*
 * Turns weighted notes into twelve pitch-class sums, compares those with the reference profiles at
 * 24 rotations and picks the best match. Both routes into a profile end in add_note_to_profile, so
 * a scan of the whole list and one through NoteSpanIndex weigh a note alike. The index is built
 * once over a note list and then asked for one span after another.
 */
#include "music/key_detect.h"

#include <algorithm>
#include <cmath>

namespace tovu::music {

namespace {

constexpr double kReference[2][12] = {
#include "music/key_profiles.inc"
};

// Pearson correlation of two 12-value rows, from -1 to 1. A flat row, such as the all-zero profile
// of a silent span, has no variance and gives 0 instead of a division by zero.
double correlation(const double* a, const double* b) {
    double ma = 0, mb = 0;
    for (int i = 0; i < 12; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= 12;
    mb /= 12;
    double va = 0, vb = 0, cov = 0;
    for (int i = 0; i < 12; ++i) {
        va += (a[i] - ma) * (a[i] - ma);
        vb += (b[i] - mb) * (b[i] - mb);
        cov += (a[i] - ma) * (b[i] - mb);
    }
    if (va <= 1e-12 || vb <= 1e-12) return 0.0;
    return cov / std::sqrt(va * vb);
}

}  // namespace

// C major (0) gives 12 + 9 = 21, A minor, and 21 gives (9 + 3) % 12 = 0 again.
int relative_key_index(int k) { return k < 12 ? 12 + (k + 9) % 12 : (k - 12 + 3) % 12; }

KeyScores key_profile_scores(const PitchProfile& profile) {
    KeyScores out{};
    for (int mode = 0; mode < 2; ++mode) {
        for (int t = 0; t < 12; ++t) {
            double r[12];
            for (int i = 0; i < 12; ++i) r[(t + i) % 12] = kReference[mode][i];
            out[mode * 12 + t] = correlation(profile.data(), r);
        }
    }
    return out;
}

KeyEstimate detect_key_from_profile(const PitchProfile& profile) {
    const KeyScores s = key_profile_scores(profile);
    int best = 0;
    for (int k = 1; k < 24; ++k)
        if (s[k] > s[best]) best = k;
    const int rel = relative_key_index(best);
    double runner = -1.0;
    for (int k = 0; k < 24; ++k) {
        // The relative key shares the winner's scale and often scores close to it, so the margin
        // is measured against the best of the other 22 keys.
        if (k == best || k == rel || std::isnan(s[k])) continue;
        runner = std::max(runner, s[k]);
    }
    KeyEstimate e;
    e.score = s[best];
    e.key = MusicKey{static_cast<std::uint8_t>(best >= 12 ? 1 : 0), static_cast<std::uint8_t>(best % 12)};
    e.margin = s[best] - runner;
    return e;
}

namespace {

void add_note_to_profile(PitchProfile& profile, const TheoryNote& n, double start, double end) {
    double s = n.start, e = n.start + n.length;
    if (!std::isnan(start)) s = std::max(s, start);
    if (!std::isnan(end)) e = std::min(e, end);
    // Written as a negation so that a start or length that is NaN is dropped too.
    if (!(e > s)) return;
    double w = (n.weight + 0.4) * std::min(e - s, 4.0);
    if (n.key < 52) w *= 1.8;
    profile[n.key % 12] += w;
}

}  // namespace

// Keeps a reference to the notes, so the vector must outlive the index and stay unchanged.
NoteSpanIndex::NoteSpanIndex(const std::vector<TheoryNote>& notes) : notes_(notes) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const TheoryNote& n = notes[i];
        if (!std::isfinite(n.start) || !std::isfinite(n.length)) {
            odd_.push_back(i);
            continue;
        }
        by_start_.push_back(i);
        longest_ = std::max(longest_, n.length);
    }
    std::stable_sort(by_start_.begin(), by_start_.end(),
                     [&](std::size_t a, std::size_t b) { return notes[a].start < notes[b].start; });
}

void NoteSpanIndex::notes_in(double start_at, double end, std::vector<std::size_t>& out) const {
    out.clear();
    // No finite note is longer than longest_, so one that starts before this point has ended by
    // start_at and the binary search can skip it.
    const double from = start_at - longest_;
    auto it = std::lower_bound(by_start_.begin(), by_start_.end(), from,
                               [&](std::size_t i, double v) { return notes_[i].start < v; });
    for (; it != by_start_.end() && notes_[*it].start < end; ++it) {
        const TheoryNote& n = notes_[*it];
        if (n.start + n.length > start_at) out.push_back(*it);
    }
    out.insert(out.end(), odd_.begin(), odd_.end());
    std::sort(out.begin(), out.end());
}

void add_indexed_notes_to_profile(PitchProfile& profile, const std::vector<TheoryNote>& notes,
                                  const std::vector<std::size_t>& indices, double start, double end) {
    for (std::size_t i : indices) add_note_to_profile(profile, notes[i], start, end);
}

void add_notes_to_profile(PitchProfile& profile, const std::vector<TheoryNote>& notes, double start, double end) {
    for (const TheoryNote& n : notes) add_note_to_profile(profile, n, start, end);
}

KeyEstimate detect_key_in_span(const std::vector<TheoryNote>& notes, double start, double end) {
    PitchProfile p{};
    add_notes_to_profile(p, notes, start, end);
    return detect_key_from_profile(p);
}

}  // namespace tovu::music
