/*
 * Reduces sample buffers to a few values for drawing and analysis, and passes mono mixing and WAV
 * writing on to shared helpers. The peak and curve functions cut their input at whole-number
 * bounds computed from the slice number, so uneven lengths spread over the slices without gaps.
 */
#include "daw/util/sample_reductions.h"

#include <algorithm>
#include <cmath>

#include "daw/audio_io/audio_writer.h"
#include "daw/sampler/buffer_kernels.h"
#include "seqhelp/sample_format_steps.h"

namespace tovu::daw {

std::vector<float> peak_overview(std::span<const float> stereo, std::size_t n) {
    std::vector<float> out(n, 0.0f);
    const std::size_t frames = stereo.size() / 2;
    // Less than one whole frame gives n zeros.
    if (stereo.size() < 2) return out;
    for (std::size_t i = 0; i < n; ++i) {
        // The 128-bit product cannot overflow for large buffers. With more buckets than frames,
        // frames repeat: 2 frames in 4 buckets are read as 0, 0, 1, 1.
        const std::size_t lo = static_cast<std::size_t>(static_cast<unsigned __int128>(i) * frames / n);
        std::size_t hi = static_cast<std::size_t>(static_cast<unsigned __int128>(i + 1) * frames / n);
        hi = std::min(std::max(hi, lo + 1), frames);
        float peak = 0.0f;
        for (std::size_t f = lo; f < hi; ++f) {
            for (float s : {stereo[2 * f], stereo[2 * f + 1]}) {
                if (!std::isnan(s)) peak = std::max(peak, std::fabs(s));
            }
        }
        out[i] = peak;
    }
    return out;
}

std::vector<double> curve_to_64_points(std::span<const double> curve) {
    auto milli = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    std::vector<double> out;
    const std::size_t n = curve.size();
    if (n <= 64) {
        for (double v : curve) out.push_back(milli(v));
        return out;
    }
    for (std::size_t j = 0; j < 64; ++j) {
        // Slices may differ in size, so each sum is divided by its own count: of 100 values, slice
        // 0 takes one and slice 1 takes two.
        const std::size_t lo = j * n / 64;
        const std::size_t hi = std::max((j + 1) * n / 64, lo + 1);
        double sum = 0;
        for (std::size_t k = lo; k < hi; ++k) sum += curve[k];
        out.push_back(milli(sum / static_cast<double>(hi - lo)));
    }
    return out;
}

std::vector<float> downmix_to_mono(std::span<const float> samples, std::size_t channels) {
    // Mono input gives an empty list, not a copy.
    if (channels < 2) return {};
    return mono_mixdown(samples, channels);
}

std::optional<std::string> write_stereo_wav16(const std::string& path, std::span<const float> stereo,
                                              std::uint32_t sample_rate) {
    return write_wav_pcm16(path, seqhelp::clipped_i16_samples(stereo), sample_rate);
}

// A range past the end is cut short, an empty one gives false, and NaN does not count as positive.
bool any_positive_in_range(std::span<const float> values, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < values.size(); ++i) {
        if (values[i] > 0.0f) return true;
    }
    return false;
}

}  // namespace tovu::daw
