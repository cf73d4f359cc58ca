#include "daw/analysis/audio_onsets.h"

#include <algorithm>
#include <cmath>

#include "daw/sampler/buffer_kernels.h"

namespace tovu::daw {

std::vector<float> chunk_rms(std::span<const float> samples, std::size_t chunk) {
    std::vector<float> out;
    if (chunk == 0) return out;
    out.reserve((samples.size() + chunk - 1) / chunk);
    for (std::size_t at = 0; at < samples.size(); at += chunk) {
        const std::size_t end = std::min(samples.size(), at + chunk);
        float sum = 0;
        for (std::size_t i = at; i < end; ++i) sum += samples[i] * samples[i];
        out.push_back(std::sqrt(sum / static_cast<float>(end - at)));
    }
    return out;
}

std::size_t onset_hop(std::uint32_t sample_rate) { return std::max<std::size_t>(1, sample_rate / 200); }

namespace {

// Largest value of a range, starting from 0 and passing over NaN.
float peak_of(std::span<const float> values) {
    float peak = 0;
    for (float v : values)
        if (v > peak) peak = v;
    return peak;
}

}  // namespace

std::vector<AudioOnset> find_audio_onsets(std::span<const float> stereo, std::uint32_t sample_rate) {
    const std::size_t hop = onset_hop(sample_rate);
    const std::vector<float> env = chunk_rms(mono_mixdown(stereo, 2), hop);
    const float peak = peak_of(env);
    std::vector<AudioOnset> onsets;
    if (!(peak > 1e-5f) || env.size() < 8) return onsets;

    // A rise over two chunks, so an attack that straddles a chunk edge still
    // shows as one step.
    std::vector<float> nov(env.size());
    for (std::size_t k = 0; k < env.size(); ++k) nov[k] = k < 2 ? env[k] : std::max(0.0f, env[k] - env[k - 2]);

    std::size_t last = 0;
    bool any = false;
    for (std::size_t k = 1; k + 3 <= env.size(); ++k) {
        if (!(nov[k] >= std::max(0.03f * peak, 0.25f * env[k]))) continue;
        if (!(nov[k] >= nov[k - 1] && nov[k] >= nov[k + 1])) continue;
        if (!(env[k + 2] >= 0.08f * peak)) continue;
        if (any && k - last < 12) continue;  // 60 ms between onsets
        const std::size_t to = std::min(k + 10, env.size());
        const float loud = peak_of(std::span<const float>(env).subspan(k, to - k));
        // The rise shows in chunk k, so the attack began one chunk earlier.
        const auto frame = static_cast<std::uint32_t>(static_cast<std::uint32_t>(k - 1) * static_cast<std::uint32_t>(hop));
        onsets.push_back({frame, loud / peak});
        last = k;
        any = true;
    }
    return onsets;
}

}  // namespace tovu::daw
