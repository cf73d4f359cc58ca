// The part writer's list steps on its notes: cut after a point, clear a
// bar, a window or the drums for a stop, drop flagged notes, thin close
// times and values, pick the kick times, read the keys sounding at a
// moment, and place notes on times with the pitch of a reference line.
// Filters keep the surviving notes in their order; nothing here fails.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "daw/project/model.h"
#include "music/theory_types.h"

namespace tovu::song {

using NoteList = std::vector<music::TheoryNote>;

// Removes the notes starting at or after cut - 1e-6.
void keep_notes_before(NoteList& notes, double cut);
void drop_notes_in_bar(NoteList& notes, std::uint32_t bar);
void drop_notes_in_window(NoteList& notes, double from, double to);
void drop_opening_crash(NoteList& notes);
void drop_snare_hits_from(NoteList& notes, double from);
void drop_kick_snare_clap(NoteList& notes);
// One flag per note from `position` on; the position moves past every flag
// read, so several lists in a row share one flag list.
void drop_flagged_notes(NoteList& notes, std::span<const bool> flags, std::size_t& position);
// The toms the part writer clears for a stop besides the snares, clap,
// open hat and crash.
inline constexpr std::array<std::uint8_t, 6> kStopToms = {50, 48, 47, 45, 43, 41};
void clear_drums_for_stop(NoteList& notes, double stop, std::span<const std::uint8_t, 6> more_keys, double end);

// Each value against the last one kept: times closer than 0.05 beat and
// values closer than 8 go.
void dedup_times(std::vector<double>& times);
void dedup_close_values(std::vector<std::uint32_t>& values);

NoteList notes_in_first_bar(const NoteList& notes);
std::vector<double> kick_times(const NoteList& notes);
std::vector<std::uint8_t> keys_sounding_at(const NoteList& notes, double t);
// A note (1 beat, weight 0.92) per time, with the key of the last reference
// note starting by t + 0.05 (the first one when none does, the fallback
// without references).
NoteList notes_on_times(std::span<const double> times, const NoteList& reference, std::uint8_t fallback_key);
NoteList notes_of_first_eight_bars(std::span<const daw::Note> notes, double base);
NoteList notes_as_theory_notes(std::span<const daw::Note> notes);

}  // namespace tovu::song
