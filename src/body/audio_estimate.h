// A starting body from a stereo recording: one acoustic source per strong
// spectral peak, a broadband impulse where the sound is noise-like, and the
// simulation parameters read from the envelope and the spectrum.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "body/params.h"
#include "body/signature.h"

namespace tovu::body {

// The mean power spectrum (N/2 + 1 bins) over half-overlapping frames of
// the plan's window; the first frame is always taken.
std::vector<float> welch_power_spectrum(const SpectrumFrame& plan, std::span<const float> samples);

struct AudioBodyEstimate {
    ParamMap params;
    std::vector<BodySource> sources;
    std::vector<SpectralPeak> peaks;
    std::vector<std::string> notes;
};

// Fails with "audio is too short to analyse" below 64 common frames.
std::variant<AudioBodyEstimate, std::string> body_params_from_audio(std::span<const float> left,
                                                                    std::span<const float> right,
                                                                    std::uint32_t sample_rate, const ParamMap& current);

}  // namespace tovu::body
