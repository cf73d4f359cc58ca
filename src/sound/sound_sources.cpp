// What the program's thread changes in the mixer: new sources at the end of
// their queues, samples, playbacks and the effect settings.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "sound/sound_mixer.h"

namespace tovu::sound {
namespace {

// A NaN where a clamp expects a number takes the lower end.
float clamp_or_low(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// At the limit the oldest entry is dropped, so the list stays in order of arrival and does not
// grow past the limit. The limit must be at least 1, because erasing from an empty list is
// undefined.
template <class T>
void push_bounded(std::vector<T>& list, std::size_t limit, T item) {
    if (list.size() >= limit) list.erase(list.begin());
    list.push_back(std::move(item));
}

struct MorphPreset {
    float ratio, index_base, coefficient, feedback;
    bool noise_start;
};
constexpr MorphPreset kMorphPresets[4] = {
    {2.0f, 0.5f, 0.55f, 0.992f, false},
    {3.0f, 0.9f, 0.8f, 0.99f, true},
    {1.0f, 0.4f, 0.48f, 0.991f, false},
    {1.414f, 1.3f, 0.9f, 0.997f, true},
};

// Scales a length given for 44100 Hz and truncates it, with 1 as the least result. At 22050 Hz the
// scale is 0.5, so 225 gives 112.5 and then 112.
std::size_t reverb_length(float samples, float scale) {
    const float n = std::trunc(samples * scale);
    return n >= 1.0f ? static_cast<std::size_t>(n) : 1;
}

}  // namespace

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

// Mixes the bit pattern of the frequency, so the same bits give the same seed. The multiplication
// wraps modulo 2^32; a frequency of 0.0 has the bits 0 and gives 1.
std::uint32_t noise_seed(float frequency) { return std::bit_cast<std::uint32_t>(frequency) * 0x9E3779B1u + 1u; }

MixerState::MixerState(std::uint32_t sample_rate) : rate(sample_rate == 0 ? 1 : sample_rate) {
    voices.resize(16);
    blips.reserve(kMaxBlips);
    const std::size_t line = std::max<std::size_t>(2 * static_cast<std::size_t>(rate), 1);
    delay.left.assign(line, 0.0f);
    delay.right.assign(line, 0.0f);
    const float s = static_cast<float>(rate) / 44100.0f;
    const float comb_lengths[4] = {1116.0f, 1188.0f, 1277.0f, 1356.0f};
    const float comb_feedback[4] = {0.84f, 0.83f, 0.82f, 0.81f};
    for (int i = 0; i < 4; ++i) {
        combs[i].buffer.assign(reverb_length(comb_lengths[i], s), 0.0f);
        combs[i].feedback = comb_feedback[i];
        combs[i].damping = 0.2f;
    }
    allpasses[0].buffer.assign(reverb_length(225.0f, s), 0.0f);
    allpasses[1].buffer.assign(reverb_length(556.0f, s), 0.0f);
}

void queue_blip(MixerState& m, const BlipRequest& r) {
    AudioBlip b;
    b.frequency = r.frequency;
    b.volume = r.volume;
    // A NaN duration would never be reached: it counts as the shortest.
    b.duration = std::isnan(r.duration) ? 0.01f : std::max(r.duration, 0.01f);
    b.seed = noise_seed(r.frequency);
    b.wave = r.wave;
    push_bounded(m.blips, MixerState::kMaxBlips, b);
}

bool set_tone(MixerState& m, std::uint64_t index, const ToneRequest& t) {
    if (index >= MixerState::kMaxVoices) return false;
    if (index >= m.voices.size()) m.voices.resize(static_cast<std::size_t>(index) + 1);
    AudioVoice& v = m.voices[static_cast<std::size_t>(index)];
    v.x = t.x;
    v.y = t.y;
    v.z = t.z;
    v.k = t.k;
    v.target_frequency = t.frequency;
    v.target_amplitude = t.amplitude;
    v.wobble_rate = t.wobble_rate;
    v.wobble_depth = t.wobble_depth;
    // A voice that starts takes its targets at once, with its phases at 0. One that is already
    // active only gets new targets: resetting its phases or current values here would make a jump
    // in the wave.
    if (!v.active) {
        v.active = true;
        v.carrier_phase = v.wobble_phase = v.vibrato_phase = 0.0f;
        v.frequency = t.frequency;
        v.amplitude = t.amplitude;
    }
    return true;
}

void queue_sfx(MixerState& m, const SfxRequest& r) {
    AudioSfx s;
    s.x = r.x;
    s.y = r.y;
    s.z = r.z;
    s.k = r.k;
    s.frequency = r.frequency;
    s.volume = r.volume;
    s.duration = std::isnan(r.duration) ? 0.01f : std::max(r.duration, 0.01f);
    s.seed = noise_seed(r.frequency);
    s.wave = r.wave;
    push_bounded(m.sfx, MixerState::kMaxSfx, std::move(s));
}

void queue_morph(MixerState& m, const MorphRequest& r) {
    MorphNote n;
    n.kind = std::min<std::uint8_t>(r.kind, 3);
    n.duration = std::isnan(r.duration) ? 0.02f : std::max(r.duration, 0.02f);
    n.morph = clamp_or_low(r.morph, 0.0f, 1.0f);
    const float rate = static_cast<float>(m.rate);
    // The upper bound is itself at least 20, because std::clamp needs low <= high: at a rate of
    // 40, 0.45 * 40 is only 18.
    n.frequency = clamp_or_low(r.frequency, 20.0f, std::max(20.0f, 0.45f * rate));
    // One period in samples: 44100 / 440 rounds to 100. The bounds 2 and 4096 limit the buffer at
    // extreme ratios, so 192000 / 20 = 9600 becomes 4096.
    const float ratio = std::round(rate / n.frequency);
    n.string.assign(static_cast<std::size_t>(std::clamp(ratio, 2.0f, 4096.0f)), 0.0f);
    const MorphPreset& p = kMorphPresets[n.kind];
    n.ratio = p.ratio;
    n.index_base = p.index_base;
    n.coefficient = p.coefficient;
    n.feedback = p.feedback;
    std::uint32_t seed = noise_seed(n.frequency) | 1u;
    if (p.noise_start)
        for (float& s : n.string) {
            // The top 23 bits times 2^-22 lie between 0 and just under 2, so the sample lies
            // between -1 and just under 1. The state left after the loop becomes the note's seed.
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<float>(seed >> 9) * 0x1p-22f - 1.0f;
        }
    n.seed = seed | 1u;
    n.volume = r.volume;
    n.x = r.x;
    n.y = r.y;
    n.z = r.z;
    push_bounded(m.morph, MixerState::kMaxMorph, std::move(n));
}

// Returns the slot that play_sample and sample_duration take: the index of the appended sample. A
// rate of 0 becomes 1 so that sample_duration can divide by it.
std::uint64_t load_sample(MixerState& m, std::vector<float> mono, std::uint32_t rate) {
    AudioSample s;
    s.samples = std::make_shared<const std::vector<float>>(std::move(mono));
    s.rate = rate == 0 ? 1 : rate;
    m.samples.push_back(std::move(s));
    return m.samples.size() - 1;
}

// Returns the id that stop_sample and adjust_sample look for, or 0 when the slot does not exist
// and nothing is queued.
std::uint32_t play_sample(MixerState& m, const PlayRequest& r) {
    if (r.slot >= m.samples.size()) return 0;
    SamplePlay p;
    p.slot = r.slot;
    p.id = m.next_play_id++;
    p.x = r.x;
    p.y = r.y;
    p.z = r.z;
    p.volume = r.volume;
    p.pitch = r.pitch > 0.0f ? r.pitch : 1.0f;
    p.loop = r.loop;
    p.spatial = r.spatial;
    push_bounded(m.plays, MixerState::kMaxPlays, p);
    return p.id;
}

void stop_sample(MixerState& m, std::uint32_t id) {
    auto it = std::find_if(m.plays.begin(), m.plays.end(), [id](const SamplePlay& p) { return p.id == id; });
    if (it != m.plays.end()) it->active = false;
}

// A negative volume or a pitch of 0 or less leaves that setting as it is, so -1 and 2 change the
// pitch alone. NaN fails both tests too.
void adjust_sample(MixerState& m, std::uint32_t id, float volume, float pitch) {
    auto it = std::find_if(m.plays.begin(), m.plays.end(), [id](const SamplePlay& p) { return p.id == id; });
    if (it == m.plays.end()) return;
    if (volume >= 0.0f) it->volume = volume;
    if (pitch > 0.0f) it->pitch = pitch;
}

float sample_duration(const MixerState& m, std::uint64_t slot) {
    if (slot >= m.samples.size()) return 0.0f;
    const AudioSample& s = m.samples[slot];
    return static_cast<float>(s.samples ? s.samples->size() : 0) / static_cast<float>(s.rate);
}

// Queued blips and the tone voices are left as they are.
void stop_effects(MixerState& m) {
    m.sfx.clear();
    m.morph.clear();
    m.morph.shrink_to_fit();
    m.plays.clear();
}

void set_delay(MixerState& m, float time, float feedback, float mix) {
    const std::uint64_t line = m.delay.left.size();
    const float want = std::trunc(static_cast<float>(m.rate) * (time > 0.0f ? time : 0.0f));
    // The comparison is made in float before the cast, because casting a value too large for the
    // integer type is undefined. At 44100 Hz the line has 88200 samples: 0.5 s gives 22050, while
    // 5 s is held at 88199.
    m.delay.length = want >= static_cast<float>(line - 1) ? line - 1 : static_cast<std::uint64_t>(want);
    m.delay.feedback = clamp_or_low(feedback, 0.0f, 0.95f);
    m.delay.mix = clamp_or_low(mix, 0.0f, 1.0f);
}

void set_reverb(MixerState& m, float mix) { m.reverb_mix = clamp_or_low(mix, 0.0f, 1.0f); }

void set_lowpass(MixerState& m, float cutoff) { m.cutoff_target = clamp_or_low(cutoff, 0.0f, 1.0f); }

}  // namespace tovu::sound
