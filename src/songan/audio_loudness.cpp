#include "songan/audio_loudness.h"

#include "daw/dsp/loudness_meter.h"

namespace tovu::songan {

float analysis_loudness(const float* samples, std::size_t count, float sample_rate) {
    if (!samples || !(sample_rate > 0)) return -70.0f;
    daw::LoudnessMeter meter = daw::edm_fx_core_new(sample_rate);
    for (std::size_t i = 0; i + 1 < count; i += 2) daw::kweight_filter(meter, samples[i], samples[i + 1]);
    return daw::loudness_integrated(meter);
}

}  // namespace tovu::songan
