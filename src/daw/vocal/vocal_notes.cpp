/*
 * Splits a pitch curve into notes in two passes. The first converts voiced frames to fractional
 * MIDI numbers and grows a note from each start frame, comparing every new frame with the median
 * of the latest accepted ones. The second joins neighbours that are close in time and round to the
 * same semitone.
 */
#include "daw/vocal/vocal_notes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tovu::daw::vocal {

namespace {

double vocal_notes_upper_median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double median_of_last(const std::vector<double>& values, std::size_t count) {
    std::vector<double> tail(values.end() - static_cast<std::ptrdiff_t>(count), values.end());
    return vocal_notes_upper_median(std::move(tail));
}

}  // namespace

double hz_to_midi(double hz) { return 69.0 + 12.0 * std::log2(hz / 440.0); }

std::vector<VocalNote> pitch_curve_to_notes(const PitchCurve& curve) {
    const std::size_t n = curve.hz.size();
    const double period = curve.frame_period;
    std::vector<double> m(n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t k = 0; k < n; ++k)
        if (curve.hz[k] > 0.0f) m[k] = hz_to_midi(curve.hz[k]);
    // Unvoiced frames bridged inside a note: about 60 ms, but at least 2. A period of 0.008 s
    // gives floor(7.5) = 7. The 1e9 cap keeps the cast in range for tiny periods.
    std::size_t gap = 2;
    if (period > 0.0) {
        const double q = std::floor(0.06 / period);
        if (q > 2.0) gap = q >= 1e9 ? std::size_t{1000000000} : static_cast<std::size_t>(q);
    }
    auto voiced = [&](std::size_t k) { return !std::isnan(m[k]); };

    std::vector<VocalNote> found;
    std::size_t p = 0;
    while (p < n) {
        if (!voiced(p)) {
            ++p;
            continue;
        }
        const std::size_t s = p;
        std::vector<double> accepted{m[p]};
        std::size_t last = p;
        std::size_t ended = n;
        for (std::size_t j = p + 1; j < n; ++j) {
            if (!voiced(j)) {
                if (j - last > gap) {
                    ended = j;
                    break;
                }
                continue;
            }
            // Following the last 8 accepted frames lets the reference drift with a slow glide.
            // `accepted` starts with one value, so the median never sees an empty list.
            const double r = median_of_last(accepted, std::min<std::size_t>(accepted.size(), 8));
            if (std::fabs(m[j] - r) <= 0.7) {
                accepted.push_back(m[j]);
                last = j;
                continue;
            }
            // One or two stray frames are skipped without moving `last`. If 3 of the 4 frames from
            // j are off, the pitch has moved, and the next note starts at j.
            int away = 0;
            for (std::size_t i = j; i < std::min(j + 4, n); ++i)
                if (voiced(i) && std::fabs(m[i] - r) > 0.7) ++away;
            if (away >= 3) {
                ended = j;
                break;
            }
        }
        if (static_cast<double>(last + 1 - s) * period >= 0.07 && accepted.size() >= 4) {
            VocalNote note;
            note.start = static_cast<double>(s) * period;
            note.end = static_cast<double>(last + 1) * period;
            note.pitch = vocal_notes_upper_median(accepted);
            found.push_back(note);
        }
        p = std::max(ended, last + 1);
    }

    std::vector<VocalNote> out;
    for (const VocalNote& note : found) {
        // 59.6 and 60.4 both round to 60 and join; 60.4 and 60.6 do not. The joined note keeps the
        // first pitch.
        if (!out.empty() && note.start - out.back().end < 0.05 &&
            std::fabs(std::round(note.pitch) - std::round(out.back().pitch)) < 0.5) {
            out.back().end = note.end;
            continue;
        }
        out.push_back(note);
    }
    return out;
}

}  // namespace tovu::daw::vocal
