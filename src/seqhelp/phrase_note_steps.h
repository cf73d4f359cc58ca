// Steps over notes: the compact phrase notes the arrangement commands
// rewrite phrases with, the notes of a clip placed on the song's beats, and
// chord tones. Filters work in place and keep order; the reshaping steps
// append to the caller's list. Notes are any records with `start` and a
// length (`length`, or `len` for the workstation's notes); clips have
// `start` and `len`.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

struct PhraseNote {
    double start = 0;
    double length = 0;
    float velocity = 0;
    std::uint8_t key = 0;
    std::uint8_t flags[3] = {0, 0, 0};
};

// A note placed by beat: start, length, key and velocity.
struct TimedKey {
    double start = 0;
    double length = 0;
    std::uint8_t key = 0;
    float velocity = 0;
    bool operator==(const TimedKey&) const = default;
};

struct PhraseSpan {
    double start = 0;
    double end = 0;
    std::vector<PhraseNote> notes;
};

template <class N>
double note_length_of(const N& n) {
    if constexpr (requires { n.length; })
        return n.length;
    else
        return n.len;
}
template <class N>
float note_velocity_of(const N& n) {
    if constexpr (requires { n.velocity; })
        return n.velocity;
    else if constexpr (requires { n.vel; })
        return n.vel;
    else
        return static_cast<float>(n.weight);
}

// Starts before the cut (t - 1e-6 > start) and longer than 0.01; a note with
// a not-a-number start or length goes.
template <class N>
void phrase_notes_before_cut(std::vector<N>& notes, double t) {
    std::erase_if(notes, [&](const N& n) { return !(t - 1e-6 > n.start && note_length_of(n) > 0.01); });
}

// A varied repeat's ending: counting every note visited on from the caller's
// counter, each third note that starts in the last four beats before `end`
// and sits off the beat is left out. The counter ends at its start value
// plus the number of notes visited.
inline bool thinned_at_ending(double start, double end, std::uint64_t count) {
    return start >= end - 4.0 && count % 3 == 0 && std::fabs(std::fmod(start, 1.0)) > 0.01;
}
template <class N>
void phrase_ending_thinned(std::vector<N>& notes, double end, std::uint64_t& counter) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (thinned_at_ending(notes[i].start, end, ++counter)) continue;
        if (kept != i) notes[kept] = std::move(notes[i]);
        ++kept;
    }
    notes.resize(kept);
}

// (clip start + note start, note length).
// The spans are (start, length) pairs or any record built from the two.
template <class N, class C, class Span>
void absolute_note_spans(std::span<const N> notes, const C& clip, std::vector<Span>& out) {
    for (const N& n : notes) out.push_back(Span{n.start + clip.start, note_length_of(n)});
}

// The notes that start inside the clip (start < clip length), their lengths
// cut at the clip's end; a not-a-number operand of the cut gives the other.
template <class N, class C, class Span>
void clip_bounded_note_spans(std::span<const N> notes, const C& clip, std::vector<Span>& out) {
    for (const N& n : notes) {
        if (!(n.start < clip.len)) continue;
        out.push_back(Span{clip.start + n.start, std::fmin(note_length_of(n), clip.len - n.start)});
    }
}

template <class N, class C>
void absolute_note_records(std::span<const N> notes, const C& clip, std::vector<TimedKey>& out) {
    for (const N& n : notes) out.push_back({n.start + clip.start, note_length_of(n), n.key, note_velocity_of(n)});
}

// root + 12 + interval for every interval but the perfect fifth (7), in
// wrapping 32-bit arithmetic; intervals are any whole-number type.
template <class Interval>
void chord_tones_without_fifth(std::span<const Interval> intervals, std::int32_t root, std::vector<std::int32_t>& out) {
    for (const Interval i : intervals)
        if (i != 7)
            out.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(root) + static_cast<std::uint32_t>(i) +
                                                    12u));
}

// Per span, its phrase notes with span start - 1e-6 <= start < span end,
// re-timed to the span's start; the flags are not carried over.
void phrase_notes_in_spans(std::span<const PhraseSpan> spans, std::vector<std::vector<TimedKey>>& out);

}  // namespace tovu::seqhelp
