/*
 * Derives onsets, a beat grid, pitch-class energy, a key and band levels from a mono buffer. The
 * beat grid takes its phase from the first onset, and the key name comes from the key detection,
 * which scores the chroma against major and minor profiles. Onsets and chroma build on the shared
 * envelope and short-time frames, and the 512 and 1024 in their conversions stand for that
 * analysis's hop and frame length. The two band functions instead window and transform a single
 * frame of their own.
 */
#include "audioan/song_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>

#include "audioan/note_names.h"
#include "daw/analysis/music_tempo.h"
#include "daw/dsp/real_fft.h"
#include "platform/number_cast.h"

namespace tovu::audioan {

namespace {

// Row 0 is major and row 1 minor, indexed by semitones above the tonic.
constexpr float kProfiles[2][12] = {
#include "music/key_profiles.inc"
};

// Dividing by n - 1 makes the window symmetric with zeros at both ends. It needs n of at least 2;
// the callers here pass 64 or more.
std::vector<float> hann_1023(std::size_t n) {
    std::vector<float> w(n);
    const double denom = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / denom)));
    return w;
}

float round_half_away(float v) { return std::round(v); }

// The plan and the window are both built for size n and are replaced together.
struct GroupsCache {
    std::size_t n = 0;
    std::unique_ptr<daw::RealFft> fft;
    std::vector<float> window;
};

}  // namespace

std::vector<float> music_onsets(std::span<const float> mono, std::uint32_t rate) {
    const std::vector<float> e = daw::music_onset_envelope(mono);
    std::vector<float> out;
    const std::size_t n = e.size();
    if (n <= 2 || rate == 0) return out;
    const float step = 512.0f / static_cast<float>(rate);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // Near either end the neighbourhood shrinks, and the mean divides by the frames really
        // summed: at i = 1 it covers frames 0..9.
        const std::size_t lo = i >= 8 ? i - 8 : 0, hi = std::min(i + 8, n - 1);
        float sum = 0;
        for (std::size_t k = lo; k <= hi; ++k) sum += e[k];
        const float mean = sum / static_cast<float>(hi - lo + 1);
        // The rise must be strict but the fall need not be, so a flat top is reported once, at its
        // first frame.
        if (e[i] > e[i - 1] && e[i] > mean + 0.08f && e[i] >= e[i + 1]) out.push_back(step * static_cast<float>(i));
    }
    return out;
}

std::vector<float> music_beat_grid(std::span<const float> mono, std::uint32_t rate, float bpm) {
    std::vector<float> out;
    if (!(bpm > 0.0f)) return out;
    const std::vector<float> onsets = music_onsets(mono, rate);
    const float t0 = onsets.empty() ? 0.0f : onsets.front();
    const float period = 60.0f / bpm;
    const float end = static_cast<float>(mono.size()) / static_cast<float>(std::max<std::uint32_t>(rate, 1));
    // With the first onset at 1.3 s and 120 bpm the period is 0.5 and the grid runs 0.3, 0.8, 1.3
    // and on. Only the stored value is rounded; t keeps full precision, so the rounding does not
    // add up over a long song.
    for (float t = std::fmod(t0, period); t < end; t += period) out.push_back(round_half_away(t * 1000.0f) / 1000.0f);
    return out;
}

std::array<float, 12> music_chroma(std::span<const float> mono, std::uint32_t rate) {
    std::array<float, 12> chroma{};
    if (rate == 0) return chroma;
    const auto frames = daw::music_stft_frames(mono);
    const float bw = static_cast<float>(rate) / 1024.0f;
    // The pitch class of each bin is the same in every frame.
    std::array<int, 512> pc_of{};
    for (std::size_t k = 1; k < 512; ++k) {
        const float f = static_cast<float>(k) * bw;
        if (f < 55.0f || f > 2000.0f) {
            pc_of[k] = -1;
            continue;
        }
        // The nearest note's class: at 44100 Hz bin 10 lies at 430.7 Hz, which is 68.6 and rounds
        // to 69, class 9 (A).
        const int midi = platform::saturate_i32(std::round(12.0f * std::log2(f / 440.0f) + 69.0f));
        pc_of[k] = ((midi % 12) + 12) % 12;
    }
    pc_of[0] = -1;
    for (const auto& frame : frames)
        for (std::size_t k = 1; k < 512; ++k)
            if (pc_of[k] >= 0) chroma[static_cast<std::size_t>(pc_of[k])] += frame[k] * frame[k];
    // Silence has no energy to divide by and stays all zero.
    float total = 0;
    for (float v : chroma) total += v;
    if (total > 0)
        for (float& v : chroma) v /= total;
    return chroma;
}

// Tries the 24 keys by rotating each profile to the tonic: for tonic D (2), class C (0) takes
// entry (0 - 2 + 12) % 12 = 10. Only a strictly higher score replaces the best, so ties go to the
// lower tonic and to major before minor, and silence gives C major.
SongKey music_key_detect(std::span<const float> mono, std::uint32_t rate) {
    const auto chroma = music_chroma(mono, rate);
    float best = std::numeric_limits<float>::lowest();
    SongKey key;
    for (int t = 0; t < 12; ++t) {
        float major = 0, minor = 0;
        for (int k = 0; k < 12; ++k) {
            major += chroma[static_cast<std::size_t>(k)] * kProfiles[0][(k - t + 12) % 12];
            minor += chroma[static_cast<std::size_t>(k)] * kProfiles[1][(k - t + 12) % 12];
        }
        if (major > best) best = major, key = {t, true};
        if (minor > best) best = minor, key = {t, false};
    }
    return key;
}

std::string music_key(std::span<const float> mono, std::uint32_t rate) {
    const SongKey k = music_key_detect(mono, rate);
    return std::string(pitch_class_name(k.tonic)) + (k.major ? " major" : " minor");
}

std::vector<float> music_fft_groups(std::span<const float> mono, std::uint32_t rate, float time, std::size_t size,
                                    std::size_t groups) {
    std::vector<float> out(groups, 0.0f);
    if (rate == 0 || mono.empty() || groups == 0) return out;
    // Rounds up by doubling: 1000 becomes 1024, and requests above 65536 are held there.
    std::size_t n = 64;
    while (n < std::min<std::size_t>(size, 65536)) n *= 2;
    const double t = std::isnan(time) ? 0.0 : std::max(static_cast<double>(time), 0.0);
    const std::uint64_t centre = platform::saturate_u64(t * static_cast<double>(rate));
    // Centres the frame on the requested time; within half a frame of the start it begins at
    // sample 0, as the unsigned subtraction would otherwise wrap.
    const std::uint64_t start = centre < n / 2 ? 0 : centre - n / 2;
    thread_local GroupsCache cache;
    if (!cache.fft || cache.n != n) {
        cache.fft = std::make_unique<daw::RealFft>(n);
        cache.window = hann_1023(n);
        cache.n = n;
    }
    std::vector<float> buf(n, 0.0f), mags(n / 2 + 1);
    // Positions past the end of the song stay zero, so a late time gives a partly or wholly silent
    // frame.
    for (std::size_t i = 0; i < n; ++i)
        if (start + i < mono.size()) buf[i] = mono[start + i] * cache.window[i];
    cache.fft->magnitudes(buf, mags);
    const float low_f = 30.0f, high_f = std::min(0.5f * static_cast<float>(rate), 16000.0f);
    const std::size_t bins = n / 2;
    const float bw = static_cast<float>(rate) / static_cast<float>(n);
    // Two over the sum of a Hann window, which is about n / 2, so that levels do not depend on the
    // frame size.
    const float scale = 2.0f / (static_cast<float>(n) * 0.5f);
    const float gf = static_cast<float>(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        // Group edges are spaced by a constant ratio: ten groups from 30 to 16000 Hz each span a
        // factor of about 1.87.
        const float flo = low_f * std::pow(high_f / low_f, static_cast<float>(g) / gf);
        const float fhi = low_f * std::pow(high_f / low_f, static_cast<float>(g + 1) / gf);
        std::size_t lo = static_cast<std::size_t>(std::floor(flo / bw));
        // Leaves out bin 0, the constant offset, and stops at bins - 1 so that lo + 1 is a valid
        // lower bound for the clamp below.
        lo = lo == 0 ? 1 : std::min(lo, bins - 1);
        std::size_t hi = static_cast<std::size_t>(std::ceil(fhi / bw));
        hi = std::clamp(hi, lo + 1, bins);
        float sum = 0;
        for (std::size_t k = lo; k < hi; ++k) sum += mags[k];
        out[g] = sum / static_cast<float>(hi - lo) * scale;
    }
    return out;
}

std::vector<float> music_bands_at_time(std::span<const float> mono, std::uint32_t rate, float time,
                                       std::size_t bands) {
    std::vector<float> out(bands, 0.0f);
    if (rate == 0 || mono.empty() || bands == 0) return out;
    // The latest start that still fills a whole frame; a later time reads the last 1024 samples. A
    // shorter song starts at 0 and is padded with zeros.
    const std::uint64_t last = mono.size() > 1024 ? mono.size() - 1024 : 0;
    const std::uint64_t start =
        std::min(platform::saturate_u64(static_cast<double>(time) * static_cast<double>(rate)), last);
    const std::vector<float> window = hann_1023(1024);
    std::vector<float> buf(1024, 0.0f), mags(513);
    for (std::size_t i = 0; i < 1024 && start + i < mono.size(); ++i) buf[i] = mono[start + i] * window[i];
    daw::RealFft(1024).magnitudes(buf, mags);
    const float ratio = std::min(0.5f * static_cast<float>(rate), 20000.0f) / 20.0f;
    const float bf = static_cast<float>(bands), fr = static_cast<float>(rate);
    for (std::size_t b = 0; b < bands; ++b) {
        const float flo = 20.0f * std::pow(ratio, static_cast<float>(b) / bf);
        const float fhi = 20.0f * std::pow(ratio, static_cast<float>(b + 1) / bf);
        std::size_t lo = static_cast<std::size_t>(std::round(flo * 1024.0f / fr));
        lo = std::min<std::size_t>(lo == 0 ? 1 : lo, 511);
        // Each band gets at least one bin, so narrow low bands may repeat the same one: at 44100
        // Hz a bin is 43 Hz wide, and the edge at 20 Hz rounds to bin 0 and is moved to 1.
        std::size_t hi = std::max<std::size_t>(static_cast<std::size_t>(std::round(fhi * 1024.0f / fr)), lo + 1);
        hi = std::min<std::size_t>(hi, 512);
        float sum = 0;
        for (std::size_t k = lo; k < hi; ++k) sum += mags[k];
        out[b] = sum / static_cast<float>(hi - lo);
    }
    // Scaling by the frame's own peak makes the result relative: the loudest band reads 1 however
    // quiet the song is there. Silence stays zero.
    const float peak = *std::max_element(out.begin(), out.end());
    if (peak > 0)
        for (float& v : out) v /= peak;
    return out;
}

}  // namespace tovu::audioan
