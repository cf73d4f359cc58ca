/*
 * Trims a song's form until it plays within the offline render limit, and leaves a note on the
 * song when bars were lost. The first cut counts bars at one tempo; later ones sum the sections at
 * the tempos their movements give them, and plan the movements again after each cut because the
 * form has changed. All of it relies on bars of four beats, which last 240 / tempo seconds.
 */
#include "song/song_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "daw/engine/render_bound.h"
#include "song/song_movements.h"

namespace tovu::song {

namespace {

// render_cut_note finds notes by this prefix, so the note hold_song_to_render_bound writes must
// begin with it.
constexpr std::string_view kCutNote = "cut to ";

std::uint64_t form_bars(const std::vector<music::SongSection>& form) {
    std::uint64_t total = 0;
    for (const music::SongSection& s : form) total += s.bars;
    return total;
}

// The tempo each section plays at, for the length.
std::vector<double> section_tempos(const music::GeneratedSong& song) {
    std::vector<double> out(song.sections.size(), std::max(song.tempo, 1.0));
    const std::vector<music::Movement> ms = plan_movements(song);
    for (std::size_t j = 0; j < ms.size(); ++j) {
        const std::uint64_t last = std::min<std::uint64_t>(ms[j].last, out.size() ? out.size() - 1 : 0);
        for (std::uint64_t i = ms[j].first; i <= last && i < out.size(); ++i) {
            double t = ms[j].tempo;
            // A lower tempo means more seconds, so the boundary section is counted at its longest:
            // between movements at 120 and 90 it gets 90.
            if (i == ms[j].last && j + 1 < ms.size()) t = std::min(t, ms[j + 1].tempo);
            if (std::isfinite(t) && t >= 1.0) out[i] = t;
        }
    }
    return out;
}

std::string hours_text(double seconds) {
    const long long s = std::llround(seconds);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

}  // namespace

// At 120 bpm a bar takes two seconds, so the result is half the limit in seconds. A tempo that is
// zero, negative or not finite gives 0.
std::uint64_t render_bound_bars(double tempo) {
    if (!std::isfinite(tempo) || tempo <= 0) return 0;
    return static_cast<std::uint64_t>(std::floor(daw::kMaxOfflineSeconds * tempo / 240.0));
}

std::optional<std::uint64_t> cut_form_to_bound(std::vector<music::SongSection>& form, std::uint64_t most_bars) {
    const std::uint64_t had = form_bars(form);
    const std::size_t before = form.size();
    if (form.size() > kMaxSongSections) form.resize(kMaxSongSections);
    std::uint64_t used = 0;
    std::size_t keep = 0;
    for (; keep < form.size(); ++keep) {
        if (used + form[keep].bars > most_bars) {
            // `used` never exceeds `most_bars`, so this cannot wrap. Sections of 8, 8 and 8 bars
            // under a limit of 20 become 8, 8 and 4, and the caller gets 24.
            const std::uint64_t left = most_bars - used;
            if (left > 0) form[keep++].bars = static_cast<std::uint32_t>(left);
            break;
        }
        used += form[keep].bars;
    }
    form.resize(keep);
    if (form.size() == before && form_bars(form) == had) return std::nullopt;
    return had;
}

double planned_song_seconds(const music::GeneratedSong& song) {
    const std::vector<double> tempos = section_tempos(song);
    double seconds = 0;
    for (std::size_t i = 0; i < song.sections.size(); ++i) seconds += song.sections[i].bars * 240.0 / tempos[i];
    return seconds;
}

bool hold_song_to_render_bound(music::GeneratedSong& song, std::uint64_t asked_bars) {
    const std::uint64_t had = form_bars(song.sections);
    // First at the song's own tempo, which takes most of an overlong form
    // away before its movements are planned.
    (void)cut_form_to_bound(song.sections, render_bound_bars(song.tempo));
    // Cutting may plan the movements anew (a slower one may come nearer the
    // end): cut again until the song fits; every pass takes bars away.
    for (;;) {
        const std::vector<double> tempos = section_tempos(song);
        double seconds = 0;
        std::size_t at = 0;
        for (; at < song.sections.size(); ++at) {
            const double these = song.sections[at].bars * 240.0 / tempos[at];
            if (seconds + these > daw::kMaxOfflineSeconds) break;
            seconds += these;
        }
        if (at == song.sections.size()) break;
        const double left_bars = (daw::kMaxOfflineSeconds - seconds) * tempos[at] / 240.0;
        const auto left = static_cast<std::uint32_t>(std::clamp(std::floor(left_bars), 0.0, 4.0e9));
        // A section with no whole bar left is dropped. So is one that rounding says fits entirely
        // after the sum said it does not; thus each pass shortens the form and the loop ends.
        if (left > 0 && left < song.sections[at].bars) song.sections[at++].bars = left;
        song.sections.resize(at);
    }
    const std::uint64_t asked = std::max(asked_bars, had);
    const std::uint64_t kept = form_bars(song.sections);
    // An earlier cut counts too: with 9000 bars asked and 7200 both had and kept, nothing goes
    // here, yet the note is added and the result is true.
    if (asked <= kept) return false;
    song.notes.push_back(std::string(kCutNote) + hours_text(planned_song_seconds(song)) + " (" + std::to_string(kept) +
                         " of the " + std::to_string(asked) + " bars asked, " + std::to_string(song.sections.size()) +
                         " sections): a song renders at most " + hours_text(daw::kMaxOfflineSeconds) +
                         " and holds at most " + std::to_string(kMaxSongSections) + " sections");
    return true;
}

// The pointer leads into `song.notes` and is good only until that vector changes.
const std::string* render_cut_note(const music::GeneratedSong& song) {
    for (auto it = song.notes.rbegin(); it != song.notes.rend(); ++it)
        if (it->starts_with(kCutNote)) return &*it;
    return nullptr;
}

}  // namespace tovu::song
