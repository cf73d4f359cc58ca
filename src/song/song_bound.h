// Songs held to the render bound (daw/engine/render_bound.h) and to a
// number of sections: a plan or a build asked for more (a structure of ten
// thousand sections, lyrics for days, a slower tempo given afterwards)
// keeps the song up to the section that reaches the bound, that section cut
// to what is left, and its notes say so. Planning and building do work for
// every pair of sections in places; the cap on sections keeps that work
// bounded whatever the text asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

// Far more sections than a song of four hours needs at any common length
// (900 of eight bars at 120 bpm).
inline constexpr std::size_t kMaxSongSections = 1024;

// The bars of four beats that fit in the render bound at `tempo` (beats a
// minute).
std::uint64_t render_bound_bars(double tempo);

// Cuts `form` to at most kMaxSongSections sections and `most_bars` bars:
// the sections past the one that reaches the bound go, that one keeps what
// is left. The bars it had when it cut, else nothing.
std::optional<std::uint64_t> cut_form_to_bound(std::vector<music::SongSection>& form, std::uint64_t most_bars);

// The song's length in seconds as its movements play it: a section at the
// end of a movement counts at the slower of its own tempo and the next
// movement's, where a ritardando or accelerando may pass.
double planned_song_seconds(const music::GeneratedSong& song);

// Holds the song to the bounds as its movements play it, and adds the note
// "cut to ..." when it cut (`asked_bars`: what the request asked, when an
// earlier cut already shortened the form; 0 for the song's own bars).
// True when the song was cut, here or earlier.
bool hold_song_to_render_bound(music::GeneratedSong& song, std::uint64_t asked_bars = 0);

// The last note hold_song_to_render_bound added, if it cut the song.
const std::string* render_cut_note(const music::GeneratedSong& song);

}  // namespace tovu::song
