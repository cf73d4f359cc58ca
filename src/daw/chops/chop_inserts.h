// What the chop edits leave on a chop track: a "cutoff" lane that dips for
// each filter sweep, a Delay insert whose mix opens for each echo throw, the
// vocal filter and reverb pair of the edits track; the medley's hook answers
// and air pockets; and the song-wide retune totals.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/analysis/chop_tuning.h"
#include "daw/chops/chop_arrange.h"
#include "daw/chops/chop_set.h"
#include "daw/project/model.h"

namespace tovu::daw::chops {

using BeatWindows = std::vector<std::pair<double, double>>;

// 0 club, 1 bass, 2 hip-hop, 3 other, 4 chill, 5 organic.
std::uint8_t genre_class(std::string_view genre);

bool add_chop_cutoff_lane(Track& track, const BeatWindows& windows);
double echo_delay_beats(std::string_view genre);
std::vector<std::pair<double, float>> echo_mix_points(const BeatWindows& windows, double delay_beats, float level);
bool apply_chop_echo(Track& track, const BeatWindows& windows, double tempo, std::string_view genre,
                     float sample_rate);
void add_vox_filter_reverb(Track& track, float sample_rate);

std::vector<double> hook_answer_slots(const BeatWindows& spans, double section_length, double answer_length,
                                      std::size_t max_count);
std::vector<Note> hook_answer_notes(const ChopSet& set, double position, std::uint8_t tonic, std::uint8_t mode,
                                    const std::vector<Note>& chords, const ChopTuning& tuning, float velocity);
std::size_t clear_air_pockets(std::vector<Note>& notes, double offset, const BeatWindows& windows);

struct RetuneStats {
    std::vector<float> shifts;
    std::uint64_t retuned = 0;
    std::uint64_t fine = 0;
    std::uint64_t unvoiced = 0;
    std::uint64_t rekeyed = 0;
};
// Median of the absolute values; 0 for none.
float tune_median_value(std::vector<float> values);
void add_tune_stats(RetuneStats& totals, const ChopArrangement& part);

// Sets a slot parameter by name, in the slot's list and on the effect; false
// when the slot has no such parameter.
bool set_slot_param(FxSlot& slot, std::string_view name, float value);

}  // namespace tovu::daw::chops
