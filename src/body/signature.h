// Listening: the mesh voxelised into a small wave grid of its own, a pulse
// at the mouth recorded at the ears, and the finish that convolves an
// excitation with the two recordings, writes a stereo WAV and measures a
// 48-band signature and the resonances.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "body/mesh.h"
#include "body/params.h"
#include "body/wave_grid.h"

namespace tovu::body {

struct BodyListen {
    WaveGrid grid;
    std::uint64_t total_steps = 0;
    std::uint32_t sample_rate = 0;
    std::uint8_t excite = 0;
};

struct SignatureResult {
    std::vector<float> left, right, bands;
    std::vector<std::string> lines;
    std::uint32_t sample_rate = 0;
};

std::variant<BodyListen, std::string> body_signature(const BodyMesh& mesh, const ParamMap& params);
void listen_advance(BodyListen& l, float budget_ms);
std::variant<SignatureResult, std::string> body_signature_finish(const BodyListen& l, const std::string& path);

// Full linear convolution, len(a) + len(b) - 1 samples, through the FFT.
std::vector<float> fft_convolve(const std::vector<float>& a, const std::vector<float>& b);
// Bins 0..N/2 of the periodic-Hann-windowed start of the samples; N the
// power of two at least n (at least 8).
std::vector<std::complex<float>> spectrum_frame_analyze(std::size_t n, const std::vector<float>& samples);

struct Resonance {
    std::uint64_t bin = 0;
    float freq = 0, power = 0, bandwidth = 0;
};
std::vector<Resonance> spectrum_resonances(const std::vector<float>& power, std::size_t n, std::uint32_t sr);

}  // namespace tovu::body
