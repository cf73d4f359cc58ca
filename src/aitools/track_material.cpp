/*
 * Derives from a project what the articulation works on: a bar-aligned time span, a track's note
 * onsets, its role and the song's sections. Times are in beats, with four beats to a bar. The
 * functions only read the project and share no state, so they can be called in any order.
 */
#include "aitools/track_material.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "assist/song_sections.h"
#include "assist/track_role.h"
#include "feel/energy_sections.h"
#include "feel/feel_plan.h"
#include "seqhelp/point_list_steps.h"

namespace tovu::aitools {

// The loop region wins if it is longer than one beat, then the extent of the track's own clips,
// then everything from 0 to the last clip end in the project. A track index out of range or a
// track without clips falls through to that last case.
std::pair<double, double> artic_span_of_track(const daw::Project& p, std::size_t track) {
    double d = 0, e = 0;
    if (p.loop_on && p.loop_end > p.loop_start + 1) {
        d = p.loop_start;
        e = p.loop_end;
    } else if (track < p.tracks.size() && !p.tracks[track].clips.empty()) {
        const auto& clips = p.tracks[track].clips;
        d = clips.front().start;
        e = clips.front().start + clips.front().len;
        for (const daw::Clip& c : clips) {
            d = std::min(d, c.start);
            e = std::max(e, c.start + c.len);
        }
    } else if (!p.tracks.empty()) {
        for (const daw::Track& t : p.tracks)
            for (const daw::Clip& c : t.clips) e = std::max(e, c.start + c.len);
    }
    // Used when nothing gave a finite, non-empty range. Otherwise the range grows outwards to bar
    // lines: 5 to 18 becomes 4 to 20.
    double g = 0, h = 32;
    if (std::isfinite(d) && std::isfinite(e) && d < e) {
        g = std::floor(d / 4) * 4;
        h = std::ceil(e / 4) * 4;
    }
    const double start = std::max(g, 0.0);
    // Short spans are stretched to two bars: 4 to 7 rounds to 4 to 8 and ends at 12. The cap of
    // 2048 beats is 512 bars.
    double end = h - g < 8 ? g + 8 : h;
    end = std::min(end, start + 2048);
    return {start, end};
}

std::vector<assist::NoteSpan> track_note_spans(const daw::Track& t) {
    std::vector<assist::NoteSpan> spans;
    for (const daw::Clip& c : t.clips) {
        if (c.is_audio()) continue;
        const double loop = c.loop_len;
        std::size_t reps = 1;
        // Loop lengths of 0.1 beat or less count as no loop, which avoids dividing by zero or by
        // tiny values. The 512 cap bounds the work for long clips with short loops.
        if (loop > 0.1) {
            const double r = std::ceil(c.len / loop);
            reps = r >= 512 ? 512 : (r >= 1 ? static_cast<std::size_t>(r) : 1);
        }
        const double clip_end = c.start + c.len;
        for (std::size_t r = 0; r < reps; ++r)
            for (const daw::Note& n : c.notes) {
                // Notes at or past the loop point are never reached during playback of the loop,
                // so they are left out of each repetition.
                if (loop > 0.1 && !(n.start < loop)) continue;
                // A clip at 8 of length 10 with loop 4 gets three passes: a note at 1 lands on 9,
                // 13 and 17, while a note at 3 lands on 11 and 15, its third onset at 19 being
                // past the clip end of 18. Only onsets are tested; lengths are not trimmed.
                const double onset = (loop > 0.1 ? static_cast<double>(r) * loop : 0.0) + c.start + n.start;
                if (onset < clip_end) spans.push_back({onset, n.len});
            }
    }
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    seqhelp::merged_close_hits(spans);
    return spans;
}

// Joins the track name, instrument name and patch with spaces as the words to judge, and adds note
// statistics as further evidence. Loops are not written out here, so each stored note counts once.
assist::TrackRole track_role_of(const daw::Track& t) {
    std::string description = t.name;
    description += ' ';
    if (t.instrument) description += t.instrument->name();
    description += ' ';
    description += t.patch;
    std::vector<assist::RoleNote> notes;
    for (const daw::Clip& c : t.clips) {
        if (c.is_audio()) continue;
        for (const daw::Note& n : c.notes) notes.push_back({c.start + n.start, n.len, n.key});
    }
    const assist::NoteStats s = assist::note_stats(std::move(notes));
    return assist::track_role_from_words(description, t.instrument_kind == "drums", s.average_key, s.chordiness,
                                         s.average_length);
}

// Tries ruler tags, then clip names, then the music itself. A source giving fewer than two
// sections is discarded completely, so sections from different sources never mix and the source
// text stays true.
FoundSections find_song_sections(const daw::Project& p) {
    const double song_length = std::max(feel::finite_song_length(p.tracks), 16.0);
    std::vector<assist::RawSection> raw;
    std::string source;
    {
        std::vector<std::string> values;
        for (const auto& [key, value] : p.meta)
            if (key == "sections") values.push_back(value);
        raw = assist::ruler_tag_sections(values);
        source = "the ruler tags";
    }
    if (raw.size() < 2) {
        raw.clear();
        for (const daw::Track& t : p.tracks)
            for (const daw::Clip& c : t.clips) {
                if (!assist::is_section_word(c.name)) continue;
                // Clips on several tracks often name the same section, so starts less than one
                // beat apart count as one; the first found in track order supplies the name and
                // length.
                const bool near = std::any_of(raw.begin(), raw.end(),
                                              [&](const auto& r) { return std::fabs(r.start - c.start) < 1.0; });
                if (!near) raw.push_back({c.start, c.start + c.len, c.name});
            }
        std::stable_sort(raw.begin(), raw.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        source = "the clip names";
    }
    if (raw.size() < 2) {
        raw.clear();
        for (const feel::SectionSpan& s : feel::detect_energy_sections(p.tracks, song_length))
            raw.push_back({s.start, s.end, s.name});
        if (raw.size() == 1) raw.front().name = "chorus";
        source = "the music";
    }
    std::vector<feel::SectionSpan> spans;
    spans.reserve(raw.size());
    for (const auto& r : raw) spans.push_back({r.name, r.start, r.end});
    const std::vector<double> measured = feel::section_energies(p.tracks, spans);
    std::vector<std::optional<double>> energies;
    energies.reserve(raw.size());
    // A section without a measured value gets no energy instead of a zero, which would read as
    // silence.
    for (std::size_t i = 0; i < raw.size(); ++i)
        energies.push_back(i < measured.size() ? std::optional<double>(measured[i]) : std::nullopt);
    return {assist::section_records(raw, energies), source};
}

}  // namespace tovu::aitools
