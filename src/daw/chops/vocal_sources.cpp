/*
 * Finds the lyrics and vocal tracks of a project and puts their syllables on the song's time line.
 * track_lyric_events gathers the syllables in beats, find_lyric_track_for_vocal compares their
 * first start with a recorded vocal, and lyric_event_times converts them to seconds. Everything
 * reads the project without changing it, except restore_mute_solo, which writes back what
 * mute_solo_snapshot took. Track indexes past the end give an empty or false answer.
 */
#include "daw/chops/vocal_sources.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "lyrics/lyric_fit.h"
#include "text/text_case.h"

namespace tovu::daw::chops {

namespace {

bool blank(std::string_view s) { return text::utf8_trim(s).empty(); }

}  // namespace

bool is_sung_lyric(std::string_view lyric) {
    // Trimmed first, so a reference with spaces before its "@" is still recognised.
    const std::string_view t = text::utf8_trim(lyric);
    return !t.empty() && t.front() != '@';
}

bool track_has_lyrics(const Project& p, std::size_t track) {
    if (track >= p.tracks.size() || p.tracks[track].is_audio) return false;
    for (const Clip& c : p.tracks[track].clips) {
        // The clip's text counts before its kind is checked, so text on an audio clip is enough
        // here, though track_lyric_events takes syllables from note clips alone.
        if (!blank(c.lyric_text)) return true;
        if (c.is_audio()) continue;
        for (const Note& n : c.notes)
            if (is_sung_lyric(n.lyric)) return true;
    }
    return false;
}

std::vector<bool> vocal_track_mask(const Project& p, std::size_t chosen) {
    std::vector<bool> mask(p.tracks.size(), false);
    for (std::size_t t = 0; t < p.tracks.size(); ++t)
        mask[t] = t == chosen || track_has_lyrics(p, t) || p.tracks[t].name.starts_with("Vocal Chops");
    return mask;
}

TrackLyrics track_lyric_events(const Project& p, std::size_t track) {
    TrackLyrics out;
    if (track >= p.tracks.size()) return out;
    for (const Clip& c : p.tracks[track].clips) {
        if (c.is_audio()) continue;
        // Pointers into the clip's own notes, so the project must stay unchanged while they are in
        // use.
        std::vector<const Note*> taken;
        for (const Note& n : c.notes)
            if (n.start < c.len) taken.push_back(&n);
        const auto event = [&c](const Note& n, std::string text) {
            // Cuts a note at the clip's end: in a clip of 4 beats starting at beat 8, a note at
            // 3.5 lasting 1 becomes an event at 11.5 lasting 0.5.
            const double room = c.len - n.start;
            return LyricEvent{c.start + n.start, std::isnan(room) ? n.len : std::min(n.len, room), n.key,
                              std::move(text)};
        };
        if (!blank(c.lyric_text)) {
            // A language setting that can't be parsed falls back to the default fit options.
            const lyrics::LyricFitOptions opt = lyrics::parse_fit_mode(c.lyric_lang).value_or(lyrics::LyricFitOptions{});
            std::vector<lyrics::LyricNote> notes;
            for (const Note* n : taken) notes.push_back({n->start, n->len, n->key});
            const lyrics::LyricFitResult fit = lyrics::fit_lyrics_to_notes(notes, c.lyric_text, opt);
            // Fitted lyrics pair with the taken notes by index, so both lists must keep the same
            // order; the shorter one sets the end.
            const std::size_t n = std::min(taken.size(), fit.lyrics.size());
            for (std::size_t i = 0; i < n; ++i)
                if (!blank(fit.lyrics[i])) out.events.push_back(event(*taken[i], fit.lyrics[i]));
            // Set whenever the clip has text, even if no syllable came out of the fit.
            out.fitted = true;
        } else {
            for (const Note* n : taken)
                if (!blank(n->lyric)) out.events.push_back(event(*n, n->lyric));
        }
    }
    // Clips may overlap or be stored out of order, and callers read the first event as the
    // earliest.
    std::stable_sort(out.events.begin(), out.events.end(), [](const LyricEvent& a, const LyricEvent& b) {
        return std::strong_order(a.start, b.start) < 0;
    });
    return out;
}

std::optional<std::size_t> find_lyric_track_for_vocal(const Project& p, std::size_t v) {
    if (v >= p.tracks.size()) return std::nullopt;
    const Track& vocal = p.tracks[v];
    const auto clip = std::find_if(vocal.clips.begin(), vocal.clips.end(), [](const Clip& c) { return c.is_audio(); });
    if (clip == vocal.clips.end()) return std::nullopt;
    // 0.2 seconds in beats: 0.4 at 120 bpm.
    const double off = p.tempo_bpm * 0.2 / 60.0;
    std::optional<std::size_t> chosen;
    double chosen_score = 0;
    for (std::size_t j = 0; j < p.tracks.size(); ++j) {
        if (j == v || p.tracks[j].is_audio) continue;
        const TrackLyrics e = track_lyric_events(p, j);
        if (e.events.empty()) continue;
        const double d = e.events[0].start - clip->start;
        const double later = std::abs(d - off);
        // Takes the nearer of the two expected places. At 120 bpm a lyric 0.5 beat after the clip
        // is 0.5 from its start but 0.1 from the delayed spot, so 0.1 counts.
        const double dist = std::isnan(later) ? std::abs(d) : std::min(std::abs(d), later);
        // Tested before the name bonus, so a matching name can't rescue a track that starts too
        // far away.
        if (dist > 0.75) continue;
        const std::string& name = p.tracks[j].name;
        const double bonus = vocal.name.starts_with(name) || clip->name.starts_with(name) ? 1.0 : 0.0;
        const double score = dist - bonus;
        // The strict comparison leaves ties to the earlier track. A distance of 0.6 with a
        // matching name scores -0.4 and beats 0.1 without one.
        if (!chosen || score < chosen_score) {
            chosen = j;
            chosen_score = score;
        }
    }
    return chosen;
}

std::vector<TimedLyricEvent> lyric_event_times(const Project& p, const std::vector<LyricEvent>& events,
                                               double reference_beat, double offset_s) {
    const auto seconds = [&](double beat) {
        // Beats up to the reference count as zero seconds, so an event that straddles it keeps
        // just the part after it.
        return beat <= reference_beat ? 0.0 : tempo_map_seconds(p, reference_beat, beat);
    };
    std::vector<TimedLyricEvent> out;
    // Start and end are converted separately, so a tempo change within a syllable shows in its
    // duration.
    for (const LyricEvent& e : events)
        out.push_back({e.text, e.start, e.len, seconds(e.start) + offset_s, seconds(e.start + e.len) + offset_s, e.key});
    return out;
}

std::vector<std::pair<bool, bool>> mute_solo_snapshot(const Project& p) {
    std::vector<std::pair<bool, bool>> out;
    for (const Track& t : p.tracks) out.emplace_back(t.muted, t.solo);
    return out;
}

void restore_mute_solo(Project& p, const std::vector<std::pair<bool, bool>>& snapshot) {
    // Matches tracks by position, so they must not be reordered between snapshot and restore.
    // Tracks beyond the snapshot keep their current flags.
    for (std::size_t t = 0; t < p.tracks.size() && t < snapshot.size(); ++t) {
        p.tracks[t].muted = snapshot[t].first;
        p.tracks[t].solo = snapshot[t].second;
    }
}

}  // namespace tovu::daw::chops
