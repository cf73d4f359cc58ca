// The chosen vocal lines as audio: for each line its window of the stem its
// section sings, a harmony voice (up, and down when the line or the stress
// is strong) or an octave-down copy rendered and written where the treatment
// needs new audio, and one layer record placing the treated audio in the
// medley; with the vocoder and telephone spans and one note per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "daw/analysis/chop_tuning.h"
#include "daw/project/load.h"
#include "medley/acap_plan.h"

namespace tovu::medley {

struct VocalLayer {
    daw::AudioSourcePtr source;
    std::uint64_t variant = 0;  // harmonies: 0 up, 1 down
    double at = 0;              // medley beat
    double length = 0;          // beats
    double offset = 0;          // seconds into the source
    std::uint64_t acapella = 0;
    std::uint8_t kind = 0;      // the treatment code
};

struct VocoderSpan {
    std::size_t section = 0;
    double start = 0, end = 0;
    std::size_t acapella = 0;
};

struct VocalTreatments {
    std::vector<VocalLayer> layers;
    std::vector<VocoderSpan> vocoder;
    std::vector<std::vector<std::pair<double, double>>> telephone;  // per a-cappella
    std::vector<std::string> notes;  // one per treated line, for the summary
};

struct TreatOptions {
    double medley_tempo = 120;
    double stress = 0.5;
    daw::ChopTuning tuning;
    std::string folder;  // the medley sample folder
};

// `labels[s]` names timeline section s in the notes.
VocalTreatments treat_vocal_lines(const VocalPlan& plan, const std::vector<VocalPlanSection>& sections,
                                  const std::vector<std::string>& labels, const std::vector<Acapella>& records,
                                  const TreatOptions& options, daw::AudioCache& cache);

}  // namespace tovu::medley
