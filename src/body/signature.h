// Listening: the mesh voxelised into a small wave grid of its own, a pulse
// at the mouth recorded at the ears, and the finish that convolves an
// excitation with the two recordings, writes a stereo WAV and measures a
// 48-band signature and the resonances.
#pragma once

#include <complex>
#include <memory>
#include <span>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "body/mesh.h"
#include "body/params.h"
#include "body/wave_grid.h"

namespace tovu::daw {
class RealFft;
}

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

// A periodic Hann window and a planned forward transform of one
// power-of-two size N (at least 8), reused by every analysis of the frame.
struct SpectrumFrame {
    std::vector<float> window;
    std::shared_ptr<const daw::RealFft> fft;
    std::size_t size = 0;
};
SpectrumFrame spectrum_frame_new(std::size_t n);
// Bins 0..N/2 of the windowed start of the samples (zero-padded).
std::vector<std::complex<float>> spectrum_frame_analyze(const SpectrumFrame& frame, const std::vector<float>& samples);

struct SpectralPeak {
    std::uint64_t bin = 0;
    float freq = 0, power = 0, rel_bandwidth = 0;
};
// At most six well-separated peaks of a power spectrum of an n-point
// transform, strongest first.
std::vector<SpectralPeak> spectral_peaks_pick(const std::vector<float>& power, std::size_t n, float sr);
// "resonance {freq} Hz  level {sqrt(power / reference power)}" per peak;
// the reference list must not be empty.
void resonance_notes_extend(const std::vector<SpectralPeak>& peaks, const std::vector<SpectralPeak>& reference,
                            std::vector<std::string>& notes);
// "signature: {n} resonances", then one note per peak against the strongest.
std::vector<std::string> resonance_lines(const std::vector<SpectralPeak>& peaks);
// 0.6 s of a voiced buzz: twelve harmonics of a 140 Hz tone with a 5.5 Hz
// vibrato and a falling start, faded in over 30 ms and out to the end.
std::vector<float> buzz_excitation(std::uint32_t sr);
// Vertices (by index, in order) with lo <= y <= hi and |x| < 0.12 r.
std::vector<std::size_t> head_top_vertices(std::span<const float> positions, float lo, float hi, float r);

}  // namespace tovu::body
