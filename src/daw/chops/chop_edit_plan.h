// Which production edits (tape stops, stutters, echo throws...) each song
// section's chops get: the planner follows fixed musical rules around peaks,
// breaks and the song's end, per-kind weights for the genre, per-kind caps,
// and what the vocal material supports; every choice is seeded. Also the
// traits of a chop set that the planner reads and the report text of the
// edits placed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "daw/chops/chop_set.h"
#include "daw/inst/nova_steps.h"

namespace tovu::daw::chops {

// The edits option as the planner reads it: kinds (ascending; empty for an
// automatic choice), amount and the enabled flag.
using ChopEditSettings = EditSelection;

inline constexpr std::uint8_t kChopEditKinds = 19;

struct ChopSourceTraits {
    std::uint64_t pitched_words = 0;
    std::uint64_t voices = 1;
    bool long_pitched = false;
    bool pitched = false;
    bool short_chop = false;
    bool slicer = false;
    bool swell_source = false;
};
ChopSourceTraits chop_source_traits(const ChopSet& set, bool slicer, std::uint64_t voices);

struct SectionEditSlot {
    std::string name;
    double length = 0;
    double level = 0;
    std::uint64_t group = 0;
    bool has_chops = false;
    bool has_riser = false;
    bool has_swell = false;
    bool riser_rises = false;
    bool answer = false;
};

using ChopEditPlan = std::vector<std::vector<std::uint8_t>>;

// The genre-class weight of a kind, at least 0.6 when the settings list it.
double chop_edit_weight(std::uint8_t kind, std::uint8_t genre_class, const ChopEditSettings& settings);

ChopEditPlan plan_chop_edits(const std::vector<SectionEditSlot>& slots, std::string_view genre,
                             const ChopEditSettings& settings, const ChopSourceTraits& traits, std::uint64_t seed);

// "1 tape stop, 2 echo throws": counts in kind order, singular for one.
std::string describe_chop_edits(const std::vector<std::uint8_t>& kinds);

// The singular display name of a kind ("tape stop"); empty for a code beyond the table.
std::string_view chop_edit_name(std::uint8_t kind);

}  // namespace tovu::daw::chops
