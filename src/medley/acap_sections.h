// Where the voice sings in a medley: which sections carry an a-cappella, which
// of its phrases fill each offered window (snapped to its bar lines, with the
// pickup that leads into the bar), its sung notes as workstation notes, the
// clearing of other parts' notes under the vocal, and a stuttered lead-in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daw/analysis/chop_tuning.h"
#include "daw/chops/chop_set.h"
#include "daw/project/model.h"
#include "medley/acap_record.h"

namespace tovu::medley {

// Valence, energy, tension, push and two values the vocal rules leave alone.
using SectionEmotion = std::array<float, 6>;
inline constexpr SectionEmotion kDefaultSectionEmotion{0.0f, 0.5f, 0.4f, 0.5f, 0.3f, 0.4f};

struct SectionView {
    std::string name;  // "intro", "verse", "build", "drop", "break", "outro", ...
    SectionEmotion emotion = kDefaultSectionEmotion;
    bool inserted = false;  // a transition the timeline put in, not a planned section
};

// 0 no vocal, 1 vocal, 2 the vocal as the section's feature.
std::vector<std::uint8_t> vocal_section_modes(const std::vector<SectionView>& sections, bool replace);

struct VocalSlot {
    double start = 0;   // medley beat
    double length = 0;  // beats
    bool hook = false;  // the window wants the hook
};

struct AcapellaPlacement {
    std::vector<std::size_t> phrases;  // consecutive phrase indices
    double at = 0;       // medley beat where the audio starts
    double from = 0;     // a-cappella beat where playing starts
    double length = 0;   // beats of audio played
    double pickup = 0;   // beats sung before the bar line
    bool operator==(const AcapellaPlacement&) const = default;
};

// One entry per slot, empty for a slot that gets nothing.
std::vector<std::optional<AcapellaPlacement>> place_acapella_phrases(const Acapella& acap, double bar_phase,
                                                                     const std::vector<VocalSlot>& slots,
                                                                     const std::vector<std::size_t>& hook_phrases,
                                                                     double total_beats);

// The pitched chops starting in [from, to), as notes relative to `from`.
std::vector<daw::Note> chop_notes_in_window(const std::vector<daw::chops::Chop>& chops, double from, double to);

// Removes the notes that would sound into one of the vocal intervals (or
// within `margin` beats before one); answers how many went.
std::size_t clear_notes_under_vocal(std::vector<daw::Note>& notes,
                                    const std::vector<std::pair<double, double>>& intervals, double margin);

// Up to three short slices of the phrase's first sung chop, a quarter beat
// apart and growing louder, leading into the line at beat x (times relative
// to the section start s; none before it), each snapped to the section's scale.
std::vector<daw::Note> pickup_chop_notes(const Acapella& acap, std::size_t phrase, double x, double s,
                                         std::uint8_t tonic, std::uint8_t minor, const std::vector<daw::Note>& harmony,
                                         const daw::ChopTuning& tuning, std::int32_t transpose);

}  // namespace tovu::medley
