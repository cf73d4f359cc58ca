// The medley planner: section lengths, main and layered parts, keys,
// instruments, note fitting, registers and transitions.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "daw/project/model.h"
#include "medley/medley_plan.h"
#include "medley/phrase.h"

namespace tovu::medley {

MedleyRole classify_medley_role(PhraseRole role, const std::vector<daw::Note>& notes, double phrase_length);
// A length in beats snapped to 1, 2, 4, 8 or 16 bars (ties to the longer).
double snap_phrase_length(double beats);
// The sound of a part: its role's word list indexed by energy, mode, genre
// and ordinal.
std::string_view medley_sound_name(MedleyRole role, double energy, bool minor, std::string_view genre,
                                   std::uint64_t ordinal);

// The transposition (lowest..highest) that best fits the key and the notes
// already placed; the preferred value wins near-ties.
int choose_transposition(const std::vector<daw::Note>& notes, int preferred, std::uint8_t tonic, bool minor,
                         const std::vector<daw::Note>& placed, int lowest, int highest);

// Order entries must be valid phrase indices.
MedleyPlan plan_medley(const std::vector<Phrase>& phrases, const std::vector<std::size_t>& order,
                       std::string_view arc, double valence_bias, double mash, double transition_amount,
                       std::uint64_t seed, std::uint8_t home_tonic, bool home_minor, const MedleyPlanOptions& options);
MedleyPlan plan_medley_default(const std::vector<Phrase>& phrases, const std::vector<std::size_t>& order,
                               std::string_view arc, double valence_bias, double mash, double transition_amount,
                               std::uint64_t seed, std::uint8_t home_tonic, bool home_minor);

}  // namespace tovu::medley
