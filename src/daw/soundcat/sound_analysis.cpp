/*
 * Measures how a patch sounds by playing it, and remembers the answer. soundcat_traits looks in
 * the process's map, then in the map loaded from the cache file, and otherwise reads, parses and
 * measures the patch. Measuring renders a held note, takes the spectrum of its later part and
 * hands that to measure_probe; the results for six keys are merged into one SoundTraits. The
 * process map is shared under one mutex, which is not held while measuring, so two threads may
 * measure the same patch at once and store their results in turn.
 */
#include "daw/soundcat/sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <unordered_map>

#include "daw/dsp/fft.h"
#include "daw/project/preset_instrument.h"
#include "daw/soundcat/soundcat_cache.h"
#include "platform/file_ops.h"
#include "platform/file_read.h"
#include "text/utf8.h"

namespace tovu::daw {
namespace {

constexpr std::size_t kProbeBins = kProbeFftSize / 2;
// Patch files are small texts; a larger file is not one.
constexpr std::size_t kMaxPatchBytes = std::size_t{16} << 20;

// The magnitude between two bins at f Hz; nothing near the top of the
// spectrum.
std::optional<float> interpolated_magnitude(const MagnitudeSpectrum& s, float f) {
    const float p = f / s.bin_hz;
    const std::size_t i = p > 0.0f ? static_cast<std::size_t>(p) : 0;
    if (i + 2 >= kProbeBins) return std::nullopt;
    const float frac = p - static_cast<float>(i);
    return frac * s.mags[i + 1] + (1.0f - frac) * s.mags[i];
}

float interpolated_or_zero(const MagnitudeSpectrum& s, float f) {
    return interpolated_magnitude(s, f).value_or(0.0f);
}

std::size_t bin_floor(float hz, float bin_hz) {
    const float b = hz / bin_hz;
    return b > 0.0f ? static_cast<std::size_t>(b) : 0;
}

struct ProbeResult {
    bool valid = false;
    float deviation = 0.0f;
    float inharmonicity = 0.0f;
    float centroid = 0.0f;
};

// Finds the pitch that best explains the spectrum, then measures against it. The search tries five
// octave shifts of the key, from 60 cents flat to 60 sharp in one-cent steps; key 69 tries 110,
// 220, 440, 880 and 1760 Hz. An octave shift is thus not counted as detuning.
ProbeResult measure_probe(const MagnitudeSpectrum& s, std::uint8_t key) {
    const float b = s.bin_hz;
    const float f0 = 440.0f * std::pow(2.0f, (static_cast<float>(key) - 69.0f) / 12.0f);
    float best_score = -1.0f, best_freq = f0, best_ref = f0;
    for (int e = -2; e <= 2; ++e) {
        const float c = f0 * std::pow(2.0f, static_cast<float>(e));
        if (!(c >= 30.0f && c < 4000.0f)) continue;
        for (int cents = -60; cents <= 60; ++cents) {
            const float v = c * std::pow(2.0f, static_cast<float>(cents) / 1200.0f);
            float score = 0.0f;
            if (v <= 12000.0f) {
                for (int h = 1; h <= 8; ++h) {
                    const float hv = static_cast<float>(h) * v;
                    if (hv > 12000.0f) break;
                    // Dividing by h favours the true octave: a pure 440 Hz tone scores in full for
                    // the 440 Hz candidate but at half weight for 220 Hz, where it is the second
                    // harmonic.
                    if (const auto m = interpolated_magnitude(s, hv)) score += (*m) * (*m) / static_cast<float>(h);
                }
            }
            // best_ref keeps the tempered pitch, from which deviation is measured; best_freq keeps
            // the detuned one, whose harmonics are looked up. In silence the first candidate wins
            // with score 0, which later makes the probe invalid.
            if (score > best_score) {
                best_score = score;
                best_freq = v;
                best_ref = c;
            }
        }
    }
    ProbeResult r;
    // Deviation of the partials' energy from the equal-tempered harmonics.
    double energy = 1e-12, weighted = 0.0;
    for (int h = 1; h <= 6; ++h) {
        const float hr = static_cast<float>(h) * best_ref;
        if (hr > 9000.0f) break;
        const std::size_t lo = bin_floor(hr * 0.9603729f, b);
        const std::size_t hi = std::min(bin_floor(hr * 1.0412621f, b) + 1, kProbeBins);
        for (std::size_t k = lo; k < hi; ++k) {
            if (k == 0) continue;  // log of zero: the DC bin carries no pitch
            const double p = static_cast<double>(s.mags[k]) * s.mags[k];
            energy += p;
            weighted += p * 1200.0 * std::log2(static_cast<double>(k) * b / hr);
        }
    }
    // An energy-weighted mean of signed cents, so equal energy 20 cents sharp and 20 cents flat
    // cancels to 0. The small starting energy keeps silence from dividing by zero.
    r.deviation = static_cast<float>(std::fabs(weighted / energy));
    // Validity: the harmonics of the found pitch against the band's energy.
    const std::size_t band_lo = bin_floor(60.0f / b, 1.0f);
    const std::size_t band_hi = std::min(bin_floor(9000.0f / b, 1.0f), kProbeBins - 1);
    double total = 0.0;
    float largest = 0.0f;
    for (std::size_t k = band_lo; k < band_hi; ++k) {
        total += static_cast<double>(s.mags[k]) * s.mags[k];
        largest = std::max(largest, s.mags[k]);
    }
    const double share = std::max(total / 6.0, 1e-12);
    double harmonic = 0.0;
    for (int h = 1; h <= 8; ++h) {
        const float m = interpolated_or_zero(s, static_cast<float>(h) * best_freq);
        harmonic += 3.0 * m * m;
    }
    // With the factors 3 and 1/6, the squared magnitudes at the eight harmonics must sum to more
    // than 1/360 of the band's total. They are read at single points while the total adds up whole
    // runs of bins, so even a clear tone has a small share.
    r.valid = best_score > 0.0f && harmonic / share > 0.05;
    // Inharmonicity: spectral peaks more than 60 cents from every harmonic.
    const float tau = band_lo < band_hi ? 0.01f * std::max(largest, 1e-9f) : 1e-11f;
    double on = 0.0, off = 0.0;
    const std::size_t peak_lo = std::max<std::size_t>(band_lo, 2);
    for (std::size_t k = peak_lo; k + 2 < band_hi; ++k) {
        const float m = s.mags[k];
        if (m < tau || m < s.mags[k - 2] || m < s.mags[k - 1] || m < s.mags[k + 1] || m < s.mags[k + 2]) continue;
        // For a found pitch of 440 Hz, a peak at 1000 Hz has q = 2.27 and n = 2, about 221 cents
        // away, and counts as off; one at 890 Hz is about 20 cents away and counts as on. The
        // floor of 1 keeps low peaks from dividing by zero.
        const float q = static_cast<float>(k) * b / best_freq;
        const float n = std::max(1.0f, std::round(q));
        const double p = static_cast<double>(m) * m;
        if (std::fabs(1200.0f * std::log2(q / n)) > 60.0f) off += p;
        else on += p;
    }
    r.inharmonicity = (on + off) > 0.0 ? static_cast<float>(off / (on + off)) : 0.0f;
    // Brightness between 100 Hz and 8 kHz.
    const std::size_t c_lo = bin_floor(100.0f / b, 1.0f);
    const std::size_t c_hi = std::min(bin_floor(8000.0f / b, 1.0f), kProbeBins - 1);
    double num = 0.0, den = 1e-12;
    for (std::size_t k = c_lo; k < c_hi; ++k) {
        num += static_cast<double>(k) * b * s.mags[k];
        den += s.mags[k];
    }
    r.centroid = c_lo < c_hi ? static_cast<float>(num / den) : 0.0f;
    return r;
}

// The root mean square of consecutive runs of n samples; a shorter last run is divided by its own
// length. n must be above zero, since the loop advances by it.
std::vector<float> probe_chunk_rms(const std::vector<float>& x, std::size_t n) {
    std::vector<float> out;
    for (std::size_t at = 0; at < x.size(); at += n) {
        const std::size_t end = std::min(x.size(), at + n);
        double sum = 0.0;
        for (std::size_t i = at; i < end; ++i) sum += static_cast<double>(x[i]) * x[i];
        out.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(end - at))));
    }
    return out;
}

std::string normalised_key(std::string_view path) {
    std::string key(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

std::mutex& traits_memory_mutex() {
    static std::mutex m;
    return m;
}
// Hold traits_memory_mutex while touching this map. A stored nullopt means the patch was tried and
// gave nothing, which differs from an absent key.
std::unordered_map<std::string, std::optional<SoundTraits>>& traits_memory() {
    static std::unordered_map<std::string, std::optional<SoundTraits>> m;
    return m;
}

}  // namespace

std::vector<float> render_probe_note(Instrument& inst, std::uint8_t key, float seconds) {
    inst.all_notes_off();
    inst.set_tempo(120.0);
    inst.note_on(key, 0.8f);
    const float frames_f = seconds * kProbeRate;
    const std::size_t n = frames_f > 0.0f ? static_cast<std::size_t>(frames_f) : 0;
    std::vector<float> mono;
    // Whole blocks of 512 stereo frames are rendered and the surplus is cut at the end: one second
    // takes 94 blocks, 48128 frames, of which 48000 stay.
    mono.reserve(n + 512);
    std::vector<float> block(1024);
    while (mono.size() < n) {
        std::fill(block.begin(), block.end(), 0.0f);
        inst.render(block);
        for (std::size_t f = 0; f < 512; ++f) mono.push_back((block[2 * f] + block[2 * f + 1]) * 0.5f);
    }
    inst.all_notes_off();
    mono.resize(n);
    return mono;
}

MagnitudeSpectrum magnitude_spectrum(const std::vector<float>& samples, std::size_t start,
                                     std::size_t length) {
    std::vector<float> re(kProbeFftSize, 0.0f), im(kProbeFftSize, 0.0f);
    if (start < samples.size()) {
        // The window is fitted to the samples present, so a segment cut short by the end of the
        // note still fades out. The check above keeps the subtraction from wrapping.
        const std::size_t m = std::min({samples.size() - start, length, kProbeFftSize});
        for (std::size_t i = 0; i < m; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(m));
            re[i] = samples[start + i] * static_cast<float>(w);
        }
    }
    fft_radix2(re, im, false);
    MagnitudeSpectrum s;
    s.mags.resize(kProbeBins);
    for (std::size_t k = 0; k < kProbeBins; ++k) s.mags[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    s.bin_hz = kProbeRate / static_cast<float>(kProbeFftSize);
    return s;
}

SoundTraits analyse_instrument_sound(Instrument& inst) {
    static constexpr std::uint8_t kProbes[] = {48, 60, 64, 67, 69, 72};
    int valid = 0;
    float maxdev = 0.0f, maxinh = 0.0f, centroid = 1000.0f;
    std::vector<float> envelope;
    for (std::size_t i = 0; i < std::size(kProbes); ++i) {
        const std::vector<float> samples = render_probe_note(inst, kProbes[i], 1.6f);
        // Skips the first 0.3 s and analyses the next 0.9 s, which keeps the note's onset out of
        // the pitch measurement.
        const MagnitudeSpectrum spec = magnitude_spectrum(samples, 14400, 43200);
        const ProbeResult r = measure_probe(spec, kProbes[i]);
        if (r.valid) {
            ++valid;
            if (!std::isnan(r.deviation)) maxdev = std::max(maxdev, r.deviation);
            if (!std::isnan(r.inharmonicity)) maxinh = std::max(maxinh, r.inharmonicity);
        }
        // Index 1 is key 60: brightness, attack and sustain come from this note alone, even when
        // its pitch was not found valid.
        if (i == 1) {
            centroid = r.centroid;
            envelope = probe_chunk_rms(samples, 240);
        }
    }
    float peak = 1e-9f;
    for (float v : envelope) peak = std::max(peak, v);
    float attack = 0.0f;
    for (std::size_t i = 0; i < envelope.size(); ++i)
        if (envelope[i] >= 0.9f * peak) {
            attack = 5.0f * static_cast<float>(i);
            break;
        }
    // Chunks last 5 ms, so chunk 200 starts one second into the 1.6 s note; a level of 0.1 there
    // against a peak of 0.4 gives 0.25.
    const float sustain = envelope.size() > 200 ? std::clamp(envelope[200] / peak, 0.0f, 1.0f) : 0.0f;
    const std::vector<float> low = render_probe_note(inst, 36, 1.0f);
    const MagnitudeSpectrum low_spec = magnitude_spectrum(low, 9600, 33600);
    double all = 0.0, below = 0.0;
    const std::size_t cut = std::min(kProbeBins, bin_floor(250.0f / low_spec.bin_hz, 1.0f));
    for (std::size_t k = 0; k < kProbeBins; ++k) {
        const double p = static_cast<double>(low_spec.mags[k]) * low_spec.mags[k];
        all += p;
        if (k < cut) below += p;
    }
    SoundTraits t;
    // At least four of the six probes must be valid. An unpitched sound reports deviation 0, so
    // check pitched before reading that as in tune.
    t.pitched = valid > 3;
    t.deviation = t.pitched ? maxdev : 0.0f;
    t.clash = maxinh;
    t.brightness = centroid;
    t.attack = attack;
    t.sustain = sustain;
    t.low_share = static_cast<float>(below / std::max(all, 1e-12));
    return t;
}

std::optional<SoundTraits> analyse_patch_sound(const PatchText& patch) {
    if (patch.type == "sf2" || patch.type == "drums" || patch.type == "script" || patch.type == "sampler")
        return std::nullopt;
    std::unique_ptr<Instrument> inst = build_preset_instrument(patch, kProbeRate);
    if (!inst) return std::nullopt;
    return analyse_instrument_sound(*inst);
}

std::optional<SoundTraits> soundcat_traits(const std::string& path) {
    const std::string key = normalised_key(path);
    {
        std::lock_guard lock(traits_memory_mutex());
        // A remembered result is returned without looking at the file again, so an edited patch is
        // measured anew in a later run, not in this one.
        if (auto it = traits_memory().find(key); it != traits_memory().end()) return it->second;
    }
    // Taken before the file is read: if the patch is rewritten in between, the stored line carries
    // the old signature and a later run measures again.
    const std::string signature = patch_file_signature(path);
    const SoundCatalogueMap& disk = sound_catalogue();
    if (auto it = disk.find(key); it != disk.end() && !it->second.stamp.empty() && it->second.stamp == signature) {
        std::lock_guard lock(traits_memory_mutex());
        traits_memory().insert_or_assign(key, it->second.traits);
        return it->second.traits;
    }
    std::optional<SoundTraits> result;
    const platform::FileReadResult text = platform::read_regular_file(std::filesystem::path(path), kMaxPatchBytes);
    if (text.ok() && text::utf8_valid(text.bytes)) result = analyse_patch_sound(parse_patch_text(text.bytes));
    {
        std::lock_guard lock(traits_memory_mutex());
        traits_memory().insert_or_assign(key, result);
    }
    // Without a signature the line could not be matched later, so it is not written. Appending is
    // enough to supersede an older line, as the parser lets the last one win.
    if (!signature.empty()) {
        const std::string line = soundcat_cache_line(key, signature, result);
        platform::make_dirs("cache");
        platform::write_bytes(std::string(kSoundcatCacheFile),
                              {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}, true);
    }
    return result;
}

}  // namespace tovu::daw
