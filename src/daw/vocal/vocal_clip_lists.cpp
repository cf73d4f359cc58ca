/*
 * Gathers clips, sources and notes from tracks into flat lists, and converts the vocal editor's
 * notes to and from other forms. The track functions build on the per-clip ones, and
 * track_summaries joins their results for each track. The vedit functions share
 * VeditWindow::song_beat, which takes a blob's output seconds to song beats, so notes, spans and
 * guide matches agree on one time axis. Nothing is kept between calls.
 */
#include "daw/vocal/vocal_clip_lists.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "daw/project/audio_source.h"
#include "daw/theory/clip_analysis.h"
#include "seqhelp/vocal_steps.h"

namespace tovu::daw::vocal {

bool is_long_audio_source(const AudioSource& s) {
    // Samples are interleaved stereo, so half their count is the number of frames. The rate test
    // comes first to keep the division valid.
    return s.rate() > 0 && static_cast<double>(s.samples().size() / 2) / static_cast<double>(s.rate()) > 1.0;
}

// first_index is added to each position, so a caller passing part of a longer clip list gets
// indexes into the whole list.
std::vector<std::pair<std::size_t, AudioSourcePtr>> long_audio_clips(std::span<const Clip> clips, std::size_t first_index) {
    std::vector<std::pair<std::size_t, AudioSourcePtr>> out;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].is_audio() && clips[i].audio->source && is_long_audio_source(*clips[i].audio->source))
            out.emplace_back(first_index + i, clips[i].audio->source);
    return out;
}

void long_audio_sources(std::span<const Clip> clips, std::vector<AudioSourcePtr>& out) {
    // The pointers are moved out of the temporary list, so the clips keep theirs. New entries go
    // after whatever out already holds.
    for (auto& [index, source] : long_audio_clips(clips, 0)) out.push_back(std::move(source));
}

std::vector<PlayedNote> clip_played_notes(const Clip& clip) { return clip_theory_notes(clip); }

std::vector<PlayedNote> track_played_notes(std::span<const Clip> clips) {
    std::vector<PlayedNote> out;
    for (const Clip& c : clips) {
        const auto more = clip_played_notes(c);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

std::vector<NoteSpan> track_note_spans(std::span<const Clip> clips) {
    std::vector<NoteSpan> out;
    for (const PlayedNote& n : track_played_notes(clips)) out.push_back({n.start, n.start + n.length, n.key});
    return out;
}

std::vector<std::pair<double, Note>> track_notes_with_starts(std::span<const Clip> clips) {
    std::vector<std::pair<double, Note>> out;
    for (const Clip& c : clips) {
        if (c.is_audio()) continue;
        for (const Note& n : c.notes) out.emplace_back(c.start + n.start, n);
    }
    return out;
}

std::vector<TrackSummary> track_summaries(std::span<const Track> tracks) {
    std::vector<TrackSummary> out;
    out.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        TrackSummary s;
        s.name = t.name;
        s.index = i;
        s.notes = track_played_notes(t.clips);
        long_audio_sources(t.clips, s.sources);
        // Drums win over audio: a drum track with long audio clips is still kind 2. The sources
        // must be gathered before this test.
        s.kind = t.instrument_kind == "drums" ? 2 : (s.sources.empty() ? 0 : 1);
        out.push_back(std::move(s));
    }
    return out;
}

void meta_remove_song_key(Project& project) {
    std::erase_if(project.meta, [](const auto& entry) { return entry.first == "song_key"; });
}

void vedit_note_spans(std::span<const VocalBlob> notes, const VeditWindow& w,
                      std::vector<std::tuple<double, double, double>>& out) {
    for (const VocalBlob& b : notes) {
        const double b0 = w.song_beat(b.start), b1 = w.song_beat(b.end);
        // Strict comparisons leave out a note that merely touches the clip's start or end.
        if (w.clip_start < b1 && b0 < w.clip_start + w.clip_len) out.emplace_back(b0, b1, b.pitch + b.shift);
    }
}

std::vector<Note> vedit_notes_to_clip_notes(std::span<const VocalBlob> notes, const VeditWindow& w) {
    std::vector<Note> out;
    for (const VocalBlob& b : notes) {
        // Beats relative to the clip. With offset_s 1, spb 0.5 and clip_start 8, a blob from 2.0
        // to 2.5 s lies at song beats 10 to 11, so it runs from 2 to 3 here.
        const double s = w.song_beat(b.start) - w.clip_start, e = w.song_beat(b.end) - w.clip_start;
        // The negated tests also skip a note whose start or end is NaN.
        if (!(e > 0.0) || !(s < w.clip_len)) continue;
        Note n;
        n.start = std::max(0.0, s);
        const double end = std::isnan(w.clip_len) ? e : std::min(e, w.clip_len);
        const double len = end - n.start;
        n.len = std::isnan(len) ? 0.05 : std::max(len, 0.05);
        // Loudness is clamped to 0 .. 1 and mapped to 0.35 .. 1, so quiet notes stay audible:
        // level 0.5 at gain 1 gives 0.675.
        n.vel = static_cast<float>(std::min(1.0, std::max(0.0, b.level * b.gain)) * 0.65 + 0.35);
        const double key = b.pitch + b.shift;
        // A non-finite key becomes 0, since converting it to an integer would be undefined. Pitch
        // 60.4 with shift 0.3 rounds to 61.
        const double rounded = std::isfinite(key) ? std::round(key) : 0.0;
        n.key = static_cast<std::uint8_t>(std::clamp(rounded, 0.0, 127.0));
        out.push_back(std::move(n));
    }
    return out;
}

std::vector<VocalBlob> vedit_notes_from_detected(std::span<const VocalNote> detected, const LoudnessEnvelope& env) {
    std::vector<VocalBlob> out;
    out.reserve(detected.size());
    seqhelp::sung_note_blocks<VocalBlob>(detected, env.values, env.seconds_per_value, env.reference, out);
    return out;
}

std::vector<VocalBlob> valid_warp_segments(std::span<const VocalBlob> segments) {
    std::vector<VocalBlob> out;
    for (const VocalBlob& s : segments)
        if (s.src_end > s.src_start && s.end > s.start) out.push_back(s);
    return out;
}

std::vector<std::optional<std::size_t>> vedit_guide_matches(std::span<const VocalBlob> notes, const VeditWindow& w,
                                                            std::span<const NoteSpan> guide) {
    std::vector<std::optional<std::size_t>> out;
    out.reserve(notes.size());
    for (const VocalBlob& b : notes) {
        const double b0 = w.song_beat(b.start), b1 = w.song_beat(b.end);
        std::optional<std::size_t> match;
        double best = 0.0;
        for (std::size_t k = 0; k < guide.size(); ++k) {
            const double overlap = std::max(0.0, std::min(b1, guide[k].end) - std::max(b0, guide[k].start));
            // For a note on beats 4 to 5, guides 3.5 to 4.5 and 4.5 to 5.5 both overlap by 0.5,
            // and >= lets the second replace the first.
            if (overlap > 0.0 && overlap >= best) best = overlap, match = k;
        }
        if (!match) {
            // Reached when no guide overlaps. The limit doubles as the starting best, so a guide
            // exactly 0.5 beats away does not match.
            double nearest = 0.5;
            for (std::size_t k = 0; k < guide.size(); ++k) {
                const double d = std::fabs(guide[k].start - b0);
                if (d < nearest) nearest = d, match = k;
            }
        }
        out.push_back(match);
    }
    return out;
}

}  // namespace tovu::daw::vocal
