/*
 * Hands the whole buffer to the workstation's meter as one span; a null pointer reads as silence,
 * -70.
 */
#include "songan/audio_loudness.h"

#include "daw/analysis/mix_measure.h"

namespace tovu::songan {

float analysis_loudness(const float* samples, std::size_t count, float sample_rate) {
    if (!samples) return -70.0f;
    return daw::analysis_loudness(std::span<const float>(samples, count), sample_rate);
}

}  // namespace tovu::songan
