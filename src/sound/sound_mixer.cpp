#include "sound/sound_mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace tovu::sound {

WaveShape waveform_from_name(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "sq" || lower == "square") return WaveShape::Square;
    if (lower == "saw" || lower == "sawtooth") return WaveShape::Saw;
    if (lower == "tri" || lower == "triangle") return WaveShape::Triangle;
    if (lower == "noise" || lower == "wn" || lower == "ns") return WaveShape::Noise;
    return WaveShape::Sine;
}
namespace {

constexpr float kTwoPi = 6.283185307179586f;

float wrap(float phase) { return phase - std::trunc(phase); }

float envelope(float t, float duration) {
    if (t < 0.005f) return t / 0.005f;
    return std::exp(-(t - 0.005f) / (0.4f * duration + 0.0001f));
}

float shape(WaveShape w, float p, std::uint32_t& seed) {
    switch (w) {
        case WaveShape::Sine: return std::sin(kTwoPi * p);
        case WaveShape::Square: return p < 0.5f ? 1.0f : -1.0f;
        case WaveShape::Saw: return 2.0f * p - 1.0f;
        case WaveShape::Triangle: return 1.0f - 4.0f * std::fabs(p - 0.5f);
        case WaveShape::Noise:
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) * 0x1p-23f - 1.0f;
    }
    return 0.0f;
}

}  // namespace

MixerState::MixerState(std::uint32_t sample_rate) : rate(sample_rate == 0 ? 1 : sample_rate) {
    blips.reserve(kMaxBlips);
}

std::uint32_t noise_seed(float frequency) { return std::bit_cast<std::uint32_t>(frequency) * 0x9E3779B1u + 1u; }

void queue_blip(MixerState& m, const BlipRequest& r) {
    if (m.blips.size() >= MixerState::kMaxBlips) m.blips.erase(m.blips.begin());
    AudioBlip b;
    b.frequency = r.frequency;
    b.volume = r.volume;
    // A NaN duration would never be reached: it counts as the shortest.
    b.duration = std::isnan(r.duration) ? 0.01f : std::max(r.duration, 0.01f);
    b.seed = noise_seed(r.frequency);
    b.wave = r.wave;
    m.blips.push_back(b);
}

Frame mix_frame(MixerState& m) {
    const float dt = 1.0f / static_cast<float>(m.rate);
    float left = 0.0f, right = 0.0f;

    float blip_sum = 0.0f;
    for (AudioBlip& b : m.blips) {
        blip_sum += envelope(b.elapsed, b.duration) * shape(b.wave, b.phase, b.seed) * b.volume;
        b.phase = wrap(b.phase + b.frequency * dt);
        b.elapsed += dt;
    }
    std::erase_if(m.blips, [](const AudioBlip& b) { return b.elapsed >= b.duration; });
    left += blip_sum;
    right += blip_sum;

    m.cutoff += (m.cutoff_target - m.cutoff) * 0.001f;
    if (m.cutoff < 0.999f) {
        const float a = std::clamp(m.cutoff * m.cutoff, 0.0008f, 1.0f);
        m.low_l1 += a * (left - m.low_l1);
        m.low_l2 += a * (m.low_l1 - m.low_l2);
        m.low_r1 += a * (right - m.low_r1);
        m.low_r2 += a * (m.low_r1 - m.low_r2);
        left = m.low_l2;
        right = m.low_r2;
    }
    return {std::tanh(left * m.master_volume), std::tanh(right * m.master_volume)};
}

}  // namespace tovu::sound
