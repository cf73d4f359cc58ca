// Where a medley's a-cappellas sing: the vocal mode of every timeline
// section, the a-cappella each section sings and chops, the phrases placed
// into each leading a-cappella's sections, the key shift that fits each
// placed vocal to its section, and the lines that get a treatment (with the
// stuttered lead-ins of the lines that stutter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daw/project/model.h"
#include "medley/acap_lines.h"
#include "medley/acap_record.h"
#include "medley/acap_sections.h"

namespace tovu::medley {

// One timeline section as the vocal plan reads it.
struct VocalPlanSection {
    std::string name;
    double start = 0, end = 0;  // medley beats
    bool inserted = false;      // a build or break the timeline put in
    std::optional<SectionEmotion> emotion;  // none where the emotion plan has no entry
    std::uint8_t tonic = 0;
    std::uint8_t minor = 0;
    std::vector<daw::Note> harmony;  // the section's bass, pad and stab notes
    std::vector<daw::Note> drums;    // the section's drum notes (section beats)
    double energy = 0.5;             // the planned energy 0..1
    std::size_t song = 0;            // index of the section's source song
};

// The shift (lowest..highest) that fits sung notes to a section: (notes,
// preferred shift, tonic, minor, harmony notes, lowest, highest).
using ShiftChooser = std::function<std::int32_t(const std::vector<daw::Note>&, std::int32_t, std::uint8_t, std::uint8_t,
                                                const std::vector<daw::Note>&, std::int32_t, std::int32_t)>;
// The medley's own key fit (the one that fits its parts to their sections).
std::int32_t medley_key_fit(const std::vector<daw::Note>& sung, std::int32_t preferred, std::uint8_t tonic,
                            std::uint8_t minor, const std::vector<daw::Note>& harmony, std::int32_t lowest,
                            std::int32_t highest);

struct VocalPlan {
    std::vector<SectionView> views;
    std::vector<std::uint8_t> modes;
    std::vector<std::size_t> vocal_acapella;  // per section
    std::vector<std::size_t> chop_acapella;   // per section
    std::vector<std::optional<AcapellaPlacement>> placements;
    std::vector<std::int32_t> shifts;
    std::vector<VocalLineSlot> lines;
    std::vector<VocalLineChoice> choices;
};

struct VocalPlanOptions {
    bool replace = true;
    bool chops_on = true;  // with chops off every section carries the vocal
    double stress = 0.5;
    LineRequest request = LineRequest::Automatic;
    double medley_tempo = 120;
};

// Empty lists without a-cappellas.
VocalPlan plan_medley_vocals(const std::vector<Acapella>& records, const std::vector<VocalPlanSection>& sections,
                             const VocalPlanOptions& options, const ShiftChooser& choose_shift);

// The preferred shift from an a-cappella's key to a section's: the tonic
// difference (a third more or less when their modes differ) in -6..5.
std::int32_t preferred_vocal_shift(std::uint8_t acap_tonic, std::uint8_t acap_minor, std::uint8_t section_tonic,
                                   std::uint8_t section_minor);

// The lead-ins of the chosen lines treated as stutters, tuned fully to the
// sounding chord: result[a][s] holds the notes to add to a-cappella a's
// notes of section s.
std::vector<std::vector<std::vector<daw::Note>>> stutter_lead_ins(const std::vector<Acapella>& records,
                                                                  const std::vector<VocalPlanSection>& sections,
                                                                  const VocalPlan& plan);

}  // namespace tovu::medley
