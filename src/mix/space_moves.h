// Space, compressor timing and riser width moves: how much reverb, echo,
// send level and compressor speed each measured track gets for the song's
// genre, the attack and release that complete the compressor moves, and
// Imager width lanes that narrow risers through builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"
#include "mix/mix_moves.h"
#include "mix/mix_style.h"

namespace tovu::mix {

// The role code the space profile understands: drums 0, bass 1, pad 2,
// lead 3, chords 4, vocal 5, fx and other 6.
std::uint8_t space_code_of_role(MixRole role);
std::string_view space_code_name(std::uint8_t code);
// "dry" below 0.35, "wet" above 0.65, else "medium".
std::string_view space_label(float space);

bool chain_has_effect(const daw::Track& track, std::string_view name);
// Clamped to 0..1 into the slot's list and the live effect; a NaN value or
// a name the slot lacks changes nothing.
void set_slot_param_by_name(daw::FxSlot& slot, std::string_view name, float value);

// Appends attack and release to every "comp" move of a measured track and
// says so in its text.
void complete_compressor_moves(std::vector<MixMove>& moves, const std::vector<MixTrackInfo>& tracks,
                               const SongGenre& genre);

std::vector<MixMove> plan_space_moves(const daw::Project& project, const SongGenre& genre,
                                      const std::vector<MixTrackInfo>& tracks);
// A track's "space" move (13 values); sends from an index past the tracks
// are still capped.
void apply_space_move(daw::Project& project, std::size_t track, std::span<const float> values, float sample_rate);
// The master bus's "space" move (4 values).
void apply_master_space_move(daw::Project& project, std::span<const float> values);

// The build-up spans of the project's "sections" metadata.
std::vector<std::pair<double, double>> project_build_spans(const daw::Project& project);
std::vector<MixMove> plan_width_moves(const daw::Project& project);

}  // namespace tovu::mix
