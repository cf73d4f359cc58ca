// The files a medley's a-cappellas play from: per a-cappella a bank file (the
// audio and its reversed hook chops) with the chop sampler patch that plays
// it, and one transposed copy per semitone shift it is placed at, each kept
// as a shared audio source in the audio cache and in the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/load.h"
#include "medley/acap_record.h"

namespace tovu::medley {

// One timeline section as the stems see it: its a-cappella, whether a
// placement was made there, and the shift it sings at.
struct StemSection {
    std::size_t acapella = 0;
    bool placed = false;
    std::int32_t shift = 0;
};

// "<safe name>_<tempo>", for example "Lead_Vocal_124".
std::string acapella_stem_name(std::string_view name, double medley_tempo);
// "+0", "+2", "-3".
std::string signed_shift(std::int32_t shift);

// `chops_in_use[i]`: a-cappella i has chop, layer or edited chop notes
// somewhere (a missing entry is no). With `chop_slicer` the bank file holds
// the a-cappella alone. Failed writes leave the record's bank fields empty
// (for a transposed copy the source still plays from memory).
void write_acapella_stems(std::vector<Acapella>& records, double medley_tempo, const std::string& folder,
                          const std::vector<StemSection>& sections, const std::vector<bool>& chops_in_use,
                          bool chop_slicer, daw::AudioCache& cache);

}  // namespace tovu::medley
