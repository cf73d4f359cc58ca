/*
 * These are small filters and readers over note lists, with times in beats and four beats to a
 * bar. The removing steps edit the list in place through one shared erase and judge a note by its
 * start and key alone, so a note that begins earlier keeps its full length even if it rings into
 * the cleared stretch. The readers build new lists and leave their input alone.
 */
#include "song/part_note_steps.h"

#include <algorithm>
#include <cmath>

namespace tovu::song {

namespace {

// Slack for starts that rounding has left a hair before a boundary: with a cut at 8, a note at
// 7.9999995 counts as being on it.
constexpr double kNoteStepEps = 1e-6;

bool note_key_in(std::uint8_t key, std::initializer_list<std::uint8_t> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

template <class Pred>
void drop_notes_where(NoteList& notes, Pred pred) {
    std::erase_if(notes, pred);
}

}  // namespace

void keep_notes_before(NoteList& notes, double cut) {
    drop_notes_where(notes, [&](const music::TheoryNote& n) { return n.start >= cut - kNoteStepEps; });
}

void drop_notes_in_bar(NoteList& notes, std::uint32_t bar) {
    // Bars count from 0, so bar 2 clears starts from 8 up to but not including 12, here without
    // the slack.
    const double from = 4.0 * bar;
    drop_notes_where(notes, [&](const music::TheoryNote& n) { return from <= n.start && n.start < from + 4.0; });
}

void drop_notes_in_window(NoteList& notes, double from, double to) {
    // Both ends move by the same slack, so adjoining windows neither overlap nor leave a gap: for
    // 4 to 8, a note at 3.9999995 goes and one at 7.9999995 stays.
    drop_notes_where(notes, [&](const music::TheoryNote& n) { return from - kNoteStepEps <= n.start && n.start < to - kNoteStepEps; });
}

void drop_opening_crash(NoteList& notes) {
    drop_notes_where(notes, [](const music::TheoryNote& n) { return n.start < 0.05 && n.key == 49; });
}

void drop_snare_hits_from(NoteList& notes, double from) {
    drop_notes_where(notes, [&](const music::TheoryNote& n) { return n.start >= from - kNoteStepEps && note_key_in(n.key, {37, 38, 39}); });
}

void drop_kick_snare_clap(NoteList& notes) {
    drop_notes_where(notes, [](const music::TheoryNote& n) { return note_key_in(n.key, {36, 38, 39}); });
}

void drop_flagged_notes(NoteList& notes, std::span<const bool> flags, std::size_t& position) {
    NoteList kept;
    kept.reserve(notes.size());
    for (const music::TheoryNote& n : notes) {
        // Notes past the end of the flags are kept, yet the position still moves on for them.
        // Lists of 3 and 2 notes starting at position 0 read flags 0 to 2 and then 3 to 4, so the
        // lists must come in the order the flags were made.
        const bool flagged = position < flags.size() && flags[position];
        ++position;
        if (!flagged) kept.push_back(n);
    }
    notes = std::move(kept);
}

void clear_drums_for_stop(NoteList& notes, double stop, std::span<const std::uint8_t, 6> more_keys, double end) {
    drop_notes_where(notes, [&](const music::TheoryNote& n) {
        const bool stopped = note_key_in(n.key, {37, 38, 39, 46, 49}) ||
                             std::find(more_keys.begin(), more_keys.end(), n.key) != more_keys.end();
        // Three limits apply. With stop 12 and end 16, the listed drums go from 12 on, key 36 may
        // still sound up to 12.99 so the stop can land on a kick, and key 42 goes only from 15 on.
        if (n.start >= stop - kNoteStepEps && stopped) return true;
        if (n.key == 36 && n.start > stop + 0.99) return true;
        return n.key == 42 && n.start >= end - 1.0 - kNoteStepEps;
    });
}

// Comparing with the last kept time means that 0, 0.04, 0.08 becomes 0, 0.08. Only that one value
// is checked, so the times should come in order for close ones to meet.
void dedup_times(std::vector<double>& times) {
    std::vector<double> kept;
    for (double t : times)
        if (kept.empty() || !(std::fabs(t - kept.back()) < 0.05)) kept.push_back(t);
    times = std::move(kept);
}

void dedup_close_values(std::vector<std::uint32_t>& values) {
    std::vector<std::uint32_t> kept;
    for (std::uint32_t v : values) {
        // The larger value is always the one subtracted from, since an unsigned difference would
        // wrap for falling values. From 10, 17, 18 the 17 goes and 18 stays, being exactly 8 away.
        const std::uint32_t gap = kept.empty() ? 0 : (v > kept.back() ? v - kept.back() : kept.back() - v);
        if (kept.empty() || gap >= 8) kept.push_back(v);
    }
    values = std::move(kept);
}

NoteList notes_in_first_bar(const NoteList& notes) {
    NoteList out;
    for (const music::TheoryNote& n : notes)
        if (n.start < 4.0) out.push_back(n);
    return out;
}

std::vector<double> kick_times(const NoteList& notes) {
    std::vector<double> out;
    for (const music::TheoryNote& n : notes)
        if (n.key == 36) out.push_back(n.start);
    return out;
}

std::vector<std::uint8_t> keys_sounding_at(const NoteList& notes, double t) {
    std::vector<std::uint8_t> out;
    for (const music::TheoryNote& n : notes)
        if (n.start <= t && t < n.start + n.length) out.push_back(n.key);
    return out;
}

NoteList notes_on_times(std::span<const double> times, const NoteList& reference, std::uint8_t fallback_key) {
    NoteList out;
    out.reserve(times.size());
    for (double t : times) {
        std::uint8_t key = fallback_key;
        if (!reference.empty()) {
            key = reference.front().key;
            // Each match overwrites the key, so the last match in list order wins and the
            // reference should be sorted by start. For t = 4, a reference note at 4.03 still
            // counts.
            for (const music::TheoryNote& r : reference)
                if (r.start <= t + 0.05) key = r.key;
        }
        out.push_back({t, 1.0, 0.92, key});
    }
    return out;
}

NoteList notes_of_first_eight_bars(std::span<const daw::Note> notes, double base) {
    NoteList out;
    for (const daw::Note& n : notes)
        if (n.start - base < 32.0) out.push_back({n.start - base, n.len, n.vel, n.key});
    return out;
}

NoteList notes_as_theory_notes(std::span<const daw::Note> notes) {
    NoteList out;
    out.reserve(notes.size());
    for (const daw::Note& n : notes) out.push_back({n.start, n.len, n.vel, n.key});
    return out;
}

}  // namespace tovu::song
