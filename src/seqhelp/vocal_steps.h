// Per-note and per-segment steps of the vocal tools: sung notes placed on a
// sixteenth grid, their onset strengths, tuning offsets, loudness and editor
// blocks; pitch segments' spans and chop gains; chops' spans, voicing and
// levels; and clip notes sounded in one of five temperaments. Sung notes
// carry start, end (seconds), pitch (fractional MIDI key) and velocity (the
// strength); segments and chops carry voiced, pitch, start_frame, end_frame
// and loudness.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "music/theory_types.h"
#include "platform/number_cast.h"

namespace tovu::seqhelp {

// The key of a fractional pitch: rounded, held to 0..127, 0 when not a number.
inline std::uint8_t key_of_pitch(double pitch) {
    const double k = std::round(pitch);
    return static_cast<std::uint8_t>(std::isnan(k) ? 0 : std::clamp(k, 0.0, 127.0));
}

// Start and end on a sixteenth grid from the downbeat t0 with beats of d
// seconds: the start at least 0, the end at least a sixteenth after it.
template <class Sung>
music::TheoryNote sung_note_event(const Sung& n, double t0, double d) {
    const double b0 = (n.start - t0) / d, b1 = (n.end - t0) / d;
    double start = std::round(4 * b0) / 4;
    if (start < 0) start = 0;
    const double qend = std::round(4 * b1) / 4;
    const double least = start + 0.25;
    const double end = std::isnan(least) ? qend : std::max(qend, least);
    return {start, end - start, static_cast<double>(n.velocity), key_of_pitch(n.pitch)};
}
template <class SungNotes>
void sung_notes_to_events(const SungNotes& notes, const double& t0, const double& d,
                          std::vector<music::TheoryNote>& out) {
    for (const auto& n : notes) out.push_back(sung_note_event(n, t0, d));
}

// strength x (min(duration, 1) + 0.5).
template <class Sung>
double sung_note_onset_strength(const Sung& n) {
    return (std::min(n.end - n.start, 1.0) + 0.5) * n.velocity;
}
template <class SungNotes>
void sung_note_onset_strengths(const SungNotes& notes, std::vector<std::pair<double, double>>& out) {
    for (const auto& n : notes) out.emplace_back(n.start, sung_note_onset_strength(n));
}
// (pitch - round(pitch), duration).
template <class SungNotes>
void sung_note_tuning_offsets(const SungNotes& notes, std::vector<std::pair<double, double>>& out) {
    for (const auto& n : notes) out.emplace_back(n.pitch - std::round(n.pitch), n.end - n.start);
}

// A position in seconds as an index: truncated, 0 for negatives and values
// that are not numbers, saturating above.
inline std::size_t seconds_index(double v) { return static_cast<std::size_t>(platform::saturate_u64(v)); }

double samples_rms(std::span<const float> samples, std::size_t first, std::size_t end);
template <class SungNotes>
void sung_note_rms_levels(const SungNotes& notes, std::span<const float> samples, const std::uint32_t& rate,
                          std::vector<double>& out) {
    for (const auto& n : notes) {
        const std::size_t i0 = seconds_index(std::floor(n.start * rate));
        const std::size_t i1 = std::min(seconds_index(std::floor(n.end * rate)), samples.size());
        out.push_back(samples_rms(samples, i0, i1));
    }
}

// The loudest envelope value over the note (NaN values passed over) against
// the peak, held to 0.05..1.
float envelope_peak(std::span<const float> envelope, std::size_t first, std::size_t end);
// Editor blocks carry src_start, src_end, start, end, pitch, shift, drift,
// gain and level.
template <class Block, class SungNotes>
void sung_note_blocks(const SungNotes& notes, std::span<const float> envelope, const double& frame, const float& peak,
                      std::vector<Block>& out) {
    for (const auto& n : notes) {
        const std::size_t j0 = seconds_index(std::floor(n.start / frame));
        const std::size_t j1 = std::min(seconds_index(std::floor(n.end / frame)), envelope.size());
        const float ratio = envelope_peak(envelope, j0, j1) / peak;
        Block b{};
        b.src_start = b.start = n.start;
        b.src_end = b.end = n.end;
        b.pitch = n.pitch;
        b.shift = 0.0;
        b.drift = 0.0;
        b.gain = 1.0;
        b.level = std::min(1.0, std::max(0.05, static_cast<double>(ratio)));
        out.push_back(b);
    }
}

template <class Segments>
void pitch_segment_sample_spans(const Segments& segments, std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
    for (const auto& s : segments) out.emplace_back(s.start_frame, s.end_frame);
}
// The chopper's gain for a voiced and an unvoiced stretch.
inline float chop_gain_of_voicing(std::uint32_t voiced) { return voiced != 0 ? 0.8f : 0.3f; }
template <class Segments>
void pitch_segment_chop_gains(const Segments& segments, std::vector<float>& out) {
    for (const auto& s : segments) out.push_back(chop_gain_of_voicing(s.voiced));
}
template <class Chops>
void chop_sample_spans(const Chops& chops, std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
    pitch_segment_sample_spans(chops, out);
}
template <class Chops>
void chop_voicing_pitches(const Chops& chops, std::vector<std::pair<std::uint32_t, float>>& out) {
    for (const auto& c : chops) out.emplace_back(c.voiced, c.pitch);
}
template <class Chops>
void chop_levels(const Chops& chops, std::vector<float>& out) {
    for (const auto& c : chops) out.push_back(c.loudness);
}

// Cents from equal temperament of the interval (taken modulo 12) above the
// tonic in temperament row 0 "Equal", 1 "Just", 2 "Pythagorean", 3
// "Meantone" or 4 "Werckmeister"; rows beyond the table read as the last.
inline constexpr std::size_t kTemperamentRows = 5;
double temperament_deviation_cents(std::size_t row, long long interval);
// 440 x 2^((cents / 100 + key - 69) / 12), the interval being key - tonic.
double tempered_key_frequency(double key, long long interval, std::size_t row);

struct TimedFrequency {
    double start = 0;  // seconds
    double end = 0;
    double hz = 0;
    bool operator==(const TimedFrequency&) const = default;
};
template <class Notes>
void note_temperament_frequencies(const Notes& notes, const double& seconds_per_beat, const double& offset,
                                  const std::int32_t& tonic, const std::size_t& row,
                                  std::vector<TimedFrequency>& out) {
    for (const auto& n : notes) {
        const double s = n.start * seconds_per_beat + offset;
        const double e = n.len * seconds_per_beat + s;
        const long long interval = static_cast<long long>(n.key) - tonic;
        out.push_back({s, e, tempered_key_frequency(static_cast<double>(n.key), interval, row)});
    }
}

}  // namespace tovu::seqhelp
