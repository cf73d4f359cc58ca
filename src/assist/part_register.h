// Octave placement of combined parts: each part moves by whole octaves so
// that it sits where its sound belongs and the parts do not crowd one octave.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "assist/import_song.h"

namespace tovu::assist {

// 0.1 (sub, sine, 808) .. 0.9 (growl, saw, ...); 0.5 when nothing matches.
float sound_word_register(std::string_view name);

struct RegisterRange {
    double preferred_low = 0, preferred_high = 0, hard_low = 0, hard_high = 0;
};
// register_class 0 bass .. 4 top; sound weight and activity are 0..1.
RegisterRange part_register_range(std::uint8_t register_class, double sound_weight, double activity);

struct RegisterProfile {
    double median_key = 0;
    double mean_key = 0;  // weighted by note weight (length, at least 0.05)
    double onset_density = 0;
    double mean_weight = 0;
    std::uint64_t note_count = 0;
    std::array<float, 11> octave_share{};
    std::uint8_t lowest_key = 0, highest_key = 0;
};
// Only start, length and key of the notes are read; nothing for no notes.
std::optional<RegisterProfile> choose_part_register(const std::vector<ImportNote>& notes, double span);

struct RegisterPart {
    RegisterRange range;
    RegisterProfile profile;
    double move_weight = 0;
    std::uint8_t register_class = 0;
    bool keep = false;
};

struct RegisterChoice {
    std::int32_t shift = 0;  // octaves, negative is down
    bool clash_class1 = false;
    bool clash_unkept = false;
};

std::int32_t pick_octave_shift(const RegisterPart& part);
// What a choice of shifts (one per part) costs: parts outside their class's
// comfort zone, octaves moved, parts crowding one octave, basses above leads.
double register_assignment_cost(const std::vector<RegisterPart>& parts, const std::vector<int>& shifts);
std::vector<RegisterChoice> assign_part_registers(const std::vector<RegisterPart>& parts);

// Minor second, tritone or major seventh, in any octave.
bool is_dissonant_interval(int a, int b);
// Of the time two notes (one from each list) sound together, the share
// spent on dissonant intervals.
double dissonant_overlap_share(const std::vector<ImportNote>& a, const std::vector<ImportNote>& b);

}  // namespace tovu::assist
