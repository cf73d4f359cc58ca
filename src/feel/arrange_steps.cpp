/*
 * Filters and reshapes notes, clips, automation points and sections for edits, then words some
 * results as text. The functions share no state, and apart from drop_vol_lanes none relies on
 * another here. Boundaries differ on purpose of each call: some comparisons allow 1e-6 beats of
 * rounding error and others are exact, so similar functions are not interchangeable. Note starts
 * are relative to their clip, which is why several functions add an offset or the clip start
 * before comparing.
 */
#include "feel/arrange_steps.h"

#include <algorithm>
#include <cmath>

#include "assist/word_match.h"

namespace tovu::feel {

void keep_valid_sections(std::vector<SectionSpan>& sections) {
    std::erase_if(sections, [](const SectionSpan& s) {
        // Written as a negated keep condition, so infinite or non-number bounds are removed along
        // with empty and reversed spans.
        return !(std::isfinite(s.start) && std::isfinite(s.end) && s.end - s.start > 1e-6);
    });
}

void clear_clips_in_span(std::vector<daw::Clip>& clips, double from, double to) {
    // Both ends must lie inside, so a clip that merely overlaps the span stays whole; nothing is
    // trimmed.
    std::erase_if(clips,
                  [&](const daw::Clip& c) { return c.start >= from - 1e-6 && c.start + c.len <= to + 1e-6; });
}

void keep_notes_before(std::vector<daw::Note>& notes, double position) {
    // The negation also removes notes whose start is not a number.
    std::erase_if(notes, [&](const daw::Note& n) { return !(n.start < position - 1e-6); });
}

std::vector<daw::Note> copy_notes_before(const std::vector<daw::Note>& notes, double position) {
    std::vector<daw::Note> out;
    for (const daw::Note& n : notes)
        if (n.start < position) out.push_back(n);
    return out;
}

void drop_kicks_before(std::vector<daw::Note>& notes, double offset, double point) {
    std::erase_if(notes,
                  [&](const daw::Note& n) { return (n.key == 35 || n.key == 36) && n.start + offset < point; });
}

void drop_notes_before(std::vector<daw::Note>& notes, double offset, double point) {
    std::erase_if(notes, [&](const daw::Note& n) { return n.start + offset < point; });
}

std::vector<daw::AutoPoint> lane_points_in_window(const std::vector<daw::AutoPoint>& points, double from, double to,
                                                  double origin) {
    std::vector<daw::AutoPoint> out;
    for (const daw::AutoPoint& p : points)
        if (from - 1e-6 <= p.beat && p.beat < to - 1e-6) out.push_back({p.beat - origin, p.value});
    return out;
}

void keep_flagged_notes(std::vector<daw::Note>& notes, const std::vector<double>& scores) {
    std::vector<daw::Note> kept;
    kept.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (i >= scores.size() || scores[i] > 0) kept.push_back(std::move(notes[i]));
    notes = std::move(kept);
}

// The result is one flat list without row markers. Readers must step by nine cells: the second
// kept row starts at cell 9.
std::vector<RowCell> span_rows_as_values(const std::vector<SpanRow>& rows) {
    std::vector<RowCell> out;
    for (const SpanRow& r : rows) {
        if (r.counts[0] == 0) continue;
        out.emplace_back(static_cast<double>(r.first_bar));
        out.emplace_back(static_cast<double>(r.bars));
        out.emplace_back(r.name);
        for (std::uint64_t c : r.counts) out.emplace_back(static_cast<double>(c));
    }
    return out;
}

std::vector<daw::Clip> audio_clip_copies(const std::vector<daw::Clip>& clips) {
    std::vector<daw::Clip> out;
    for (const daw::Clip& c : clips)
        if (c.is_audio()) out.push_back(c);
    return out;
}

// The pointers refer into the caller's vector and become invalid once it reallocates; erasing or
// reordering clips also changes what they point at.
std::vector<daw::Clip*> midi_clip_refs(std::vector<daw::Clip>& clips) {
    std::vector<daw::Clip*> out;
    for (daw::Clip& c : clips)
        if (!c.is_audio()) out.push_back(&c);
    return out;
}

std::vector<std::size_t> midi_clip_indices(const std::vector<daw::Clip>& clips, std::size_t from, std::size_t to) {
    std::vector<std::size_t> out;
    // The indices count from the start of clips, not from the window, so they can be used on the
    // full list directly.
    for (std::size_t i = from; i < to && i < clips.size(); ++i)
        if (!clips[i].is_audio()) out.push_back(i);
    return out;
}

// Starts keep their original values; unlike lane_points_in_window, nothing is rebased to the
// window.
std::vector<daw::Note> copy_notes_in_window(const std::vector<daw::Note>& notes, double from, double to) {
    std::vector<daw::Note> out;
    for (const daw::Note& n : notes)
        if (from - 1e-6 <= n.start && n.start < to - 1e-6) out.push_back(n);
    return out;
}

std::vector<music::TheoryNote> theory_notes_before(const std::vector<music::TheoryNote>& notes, double point) {
    std::vector<music::TheoryNote> out;
    for (const music::TheoryNote& n : notes)
        if (n.start < point - 1e-6) out.push_back(n);
    return out;
}

std::vector<music::TheoryNote> theory_notes_cut_at(const std::vector<music::TheoryNote>& notes, double point,
                                                   double end) {
    std::vector<music::TheoryNote> out;
    // Taken by value because the length may change. point decides which notes stay, end how far
    // they may sound: start 3, length 4 and end 5 leave a length of 2.
    for (music::TheoryNote n : notes) {
        if (!(n.start < point - 1e-6)) continue;
        const double room = end - n.start;
        if (!std::isnan(room)) n.length = std::min(n.length, room);
        out.push_back(n);
    }
    return out;
}

std::vector<std::vector<music::TheoryNote>> span_theory_notes(const std::vector<ClipSpanRecord>& spans,
                                                              const std::vector<daw::Clip>& clips) {
    std::vector<std::vector<music::TheoryNote>> out;
    // Each span yields one list, even an empty one, so result i belongs to span i. Audio clips and
    // indices past the clip list are skipped.
    for (const ClipSpanRecord& s : spans) {
        std::vector<music::TheoryNote> notes;
        for (std::size_t ci : s.clips) {
            if (ci >= clips.size() || clips[ci].is_audio()) continue;
            const daw::Clip& c = clips[ci];
            for (const daw::Note& n : c.notes) {
                const double at = c.start + n.start;
                // Only the lower bound has the tolerance, so a rebased start can be slightly below
                // 0. The velocity becomes the weight, unscaled.
                if (s.start - 1e-6 <= at && at < s.end)
                    notes.push_back({at - s.start, n.len, static_cast<double>(n.vel), n.key});
            }
        }
        out.push_back(std::move(notes));
    }
    return out;
}

std::vector<std::pair<double, double>> chorus_spans(const std::vector<music::SongSection>& sections,
                                                    const std::vector<std::uint64_t>& start_bars) {
    std::vector<std::pair<double, double>> out;
    // The two lists are matched by position. At 4 beats to a bar, a chorus of 4 bars starting at
    // bar 8 gives (32, 16).
    for (std::size_t i = 0; i < sections.size() && i < start_bars.size(); ++i)
        if (sections[i].name == "drop" || sections[i].name == "chorus")
            out.emplace_back(static_cast<double>(start_bars[i]) * 4.0, static_cast<double>(sections[i].bars) * 4.0);
    return out;
}

// Onsets come out in track, clip and note order, so they are not sorted by time. The name prefixes
// are case-sensitive.
std::vector<double> chop_track_onsets(const std::vector<daw::Track>& tracks) {
    std::vector<double> out;
    for (const daw::Track& t : tracks) {
        if (!t.name.starts_with("Chops") && !t.name.starts_with("Vocal Chops")) continue;
        for (const daw::Clip& c : t.clips) {
            if (c.is_audio()) continue;
            for (const daw::Note& n : c.notes)
                if (n.start < c.len) out.push_back(c.start + n.start);
        }
    }
    return out;
}

std::vector<std::string> names_not_flagged(const std::vector<BarSection>& sections, std::size_t from,
                                           const std::vector<bool>& flags) {
    std::vector<std::string> out;
    // Flag 0 belongs to section from, not to section 0. Sections beyond the last flag are left
    // out, not treated as unflagged.
    for (std::size_t i = from, f = 0; i < sections.size() && f < flags.size(); ++i, ++f)
        if (!flags[f]) out.push_back(sections[i].name);
    return out;
}

void drop_vol_lanes(std::vector<daw::AutoLane>& lanes) { drop_named_lanes(lanes, "vol"); }

void drop_named_lanes(std::vector<daw::AutoLane>& lanes, std::string_view name) {
    std::erase_if(lanes, [&](const daw::AutoLane& l) { return l.param == name; });
}

std::vector<std::optional<assist::Mood>> emotion_rows_of_words(const std::vector<std::string>& words) {
    std::vector<std::optional<assist::Mood>> out;
    out.reserve(words.size());
    // One entry per word, in order, so row i belongs to word i.
    for (const std::string& w : words) out.push_back(assist::emotion_word_index(w));
    return out;
}

std::vector<std::string> join_index_groups(const std::vector<std::vector<std::size_t>>& groups,
                                           const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    // Texts are joined without a separator: group {0, 2} of "a", "b", "c" gives "ac". An empty
    // group gives an empty text, keeping results aligned with groups.
    for (const auto& g : groups) {
        std::string s;
        for (std::size_t i : g)
            if (i < texts.size()) s += texts[i];
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::string> name_value_lines(const std::vector<std::string>& texts, const std::vector<double>& numbers) {
    std::vector<std::string> out;
    // Stops at the shorter list, so a text without a number gets no line.
    for (std::size_t i = 0; i < texts.size() && i < numbers.size(); ++i)
        out.push_back(texts[i] + " " + assist::shortest_decimal(numbers[i]));
    return out;
}

std::vector<std::string> key_value_lines(const std::vector<std::pair<std::string, std::string>>& pairs,
                                         std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n && i < pairs.size(); ++i) out.push_back(pairs[i].first + " = " + pairs[i].second);
    return out;
}

}  // namespace tovu::feel
