/*
 * Holds the control side of the chip synth: finding and decoding samples, giving notes to voices,
 * storing parameters and answering commands and queries. Notes and expression only write targets
 * and flags into voices_, and held_ keeps the pressed keys in order of pressing for the
 * single-voice and arpeggio modes. Settings lie in params_ as 0..1 values that are scaled where
 * they are used. The sample comes either from a file loaded by command or from the sorted folder
 * list, and select_sample decides which.
 */
#include "daw/inst/chip.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <unordered_map>
#include <variant>

#include "daw/inst/chip_params.h"
#include "daw/inst/param_names.h"
#include "daw/project/audio_load.h"

namespace tovu::daw {

namespace chip {

// The map is built once, on the first call. Its keys are views, so the characters behind
// chip_param_names must stay alive as long as the program runs.
int param_index(std::string_view name) {
    static const std::unordered_map<std::string_view, int> index = [] {
        std::unordered_map<std::string_view, int> m;
        const auto names = chip_param_names();
        for (std::size_t i = 0; i < names.size(); ++i) m.emplace(names[i], static_cast<int>(i));
        return m;
    }();
    const auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

}  // namespace chip

namespace {

// Semitone offsets above the played key, one row per arpeggio shape; -1 marks an unused place. The
// row is round(8 x arp shape), so 0.625 picks row 5, {0, 4, 7, 11}.
constexpr std::array<std::array<std::int32_t, 4>, 9> kShapes = {{
    {0, 4, 7, -1},
    {0, 3, 7, -1},
    {0, 7, 12, -1},
    {0, 12, -1, -1},
    {0, 5, 7, -1},
    {0, 4, 7, 11},
    {0, 3, 7, 10},
    {0, 3, 6, 9},
    {0, 4, 7, 14},
}};

// Underscores become blanks so that "snes_strings.wav" matches the sample name "snes strings" that
// a preset looks for.
std::string stem_name(const std::filesystem::path& path) {
    std::string s = path.stem().string();
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

bool has_wav_extension(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    // The extension includes its dot, so ".wav" has four characters.
    if (ext.size() != 4) return false;
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return low(ext[1]) == 'w' && low(ext[2]) == 'a' && low(ext[3]) == 'v';
}

// Zero, negative, infinite and NaN rates become 48000, since the echo buffer's size is computed
// from the result.
float usable_rate(float sr) { return std::isfinite(sr) && sr > 0.0f ? sr : 48000.0f; }

}  // namespace

std::vector<ChipSampleEntry> chip_scan_samples(const std::filesystem::path& folder) {
    std::vector<ChipSampleEntry> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return out;
    for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        // A separate error code lets an entry whose type can't be read be skipped without ending
        // the scan.
        std::error_code kind_ec;
        const auto& path = it->path();
        if (!has_wav_extension(path) || !it->is_regular_file(kind_ec)) continue;
        out.push_back({stem_name(path), path.string()});
    }
    return out;
}

std::vector<std::string> chip_sample_names(std::span<const ChipSampleEntry> entries) {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

// Averages each left and right pair: {0.2, 0.4, 0.6} gives {0.3, 0.6}.
std::vector<float> chip_mono_mix(std::span<const float> v) {
    std::vector<float> out;
    out.reserve((v.size() + 1) / 2);
    std::size_t i = 0;
    for (; i + 1 < v.size(); i += 2) out.push_back((v[i] + v[i + 1]) / 2.0f);
    if (i < v.size()) out.push_back(v[i]);
    return out;
}

// The paths are relative, so the answer depends on the working folder. When neither folder exists
// the first path is still returned, and scanning it gives an empty list.
std::filesystem::path chip_default_sample_folder() {
    const std::filesystem::path rel = std::filesystem::path("instruments") / "Chip" / "samples";
    std::error_code ec;
    if (std::filesystem::is_directory(rel, ec)) return rel;
    const std::filesystem::path up = std::filesystem::path("..") / rel;
    if (std::filesystem::is_directory(up, ec)) return up;
    return rel;
}

std::optional<ChipSample> chip_load_sample(const std::string& path) {
    auto loaded = load_audio_source(path);
    auto* src = std::get_if<AudioSourcePtr>(&loaded);
    if (!src || !*src) return std::nullopt;
    auto mono = chip_mono_mix((*src)->samples());
    // Refusing an empty mix means that a ChipSample made here holds at least one value.
    if (mono.empty()) return std::nullopt;
    ChipSample s;
    s.path = path;
    s.data = std::make_shared<const std::vector<float>>(std::move(mono));
    s.rate = static_cast<float>((*src)->rate());
    return s;
}

Chip::Chip(float sample_rate) : Chip(sample_rate, chip_default_sample_folder()) {}

Chip::Chip(float sample_rate, const std::filesystem::path& sample_folder)
    : folder_(chip_scan_samples(sample_folder)), sample_rate_(usable_rate(sample_rate)) {
    // Directory order is unspecified. Sorting by name, then path, makes a given value of the
    // sample parameter pick the same file each time, as long as the folder's contents don't
    // change.
    std::sort(folder_.begin(), folder_.end(), [](const ChipSampleEntry& a, const ChipSampleEntry& b) {
        if (a.name != b.name) return a.name < b.name;
        return a.path < b.path;
    });
    const auto defaults = chip_param_defaults();
    for (int i = 0; i < kParamCount; ++i) params_[i] = defaults[i].value;
    // Two floats per frame for 1.2 seconds: 57600 frames and 115200 floats at 48000.
    const auto frames = static_cast<std::size_t>(1.2f * sample_rate_);
    echo_.assign(2 * frames, 0.0f);
    // Room for every held key over three octaves.
    for (auto& list : arp_lists_) list.reserve(3 * 128);
    // Must come last, as it needs the sorted folder and the default parameters.
    select_sample();
}

void Chip::select_sample() {
    if (!file_.empty() || folder_.empty()) return;
    const std::size_t n = folder_.size();
    const unsigned i =
        chip::round_index(static_cast<float>(n - 1) * params_[chip::kSample], static_cast<unsigned>(n - 1));
    const std::string& path = folder_[i].path;
    if (sample_ && sample_->path == path) return;
    // A file that would not decode stays failed until another is chosen:
    // the render thread calls this at every block.
    if (!failed_path_.empty() && failed_path_ == path) {
        sample_.reset();
        return;
    }
    ++folder_decodes_;
    sample_ = chip_load_sample(path);
    if (sample_)
        failed_path_.clear();
    else
        failed_path_ = path;
}

// Gives 0..5. Mode 5 steps through the held keys; the lower modes don't read held_.
unsigned Chip::arp_mode() const { return chip::round_index(5.0f * params_[chip::kArp], 5); }

void Chip::note_on(std::uint8_t key, float velocity) {
    // Erasing first keeps a key in the list at most once, and its back is then the latest key
    // pressed, which note_off relies on.
    std::erase(held_, key);
    held_.push_back(key);
    const bool poly = params_[chip::kPoly] >= 0.5f;
    int vi = 0;
    if (poly) {
        vi = -1;
        for (int i = 0; i < kVoices; ++i)
            if (voices_[i].stage == 0) {
                vi = i;
                break;
            }
        // With no idle voice, the one started longest ago is taken over.
        if (vi < 0) {
            vi = 0;
            for (int i = 1; i < kVoices; ++i)
                if (voices_[i].started < voices_[vi].started) vi = i;
        }
    }
    ++note_counter_;
    ChipVoice& v = voices_[vi];
    bool legato = false;
    if (!poly) {
        // In held-key mode the voice is named after the lowest key, which is also the base that
        // arp_notes_into uses.
        if (arp_mode() > 4) key = *std::min_element(held_.begin(), held_.end());
        legato = params_[chip::kGlide] > 0.01f && v.gate;
        // The bend is cleared below, so it is first folded into the pitch and the glide starts
        // from where the voice sounded: key 60 bent by 2 glides from 62.
        if (legato && v.bend_current != 0.0f) v.pitch += v.bend_current;
    }
    v.bend_current = v.bend_target = v.bend_step = 0.0f;
    v.pressure_current = v.pressure_target = v.pressure_step = 0.0f;
    v.timbre_step = 0.0f;
    v.timbre_current = v.timbre_target = 0.5f;
    v.fresh = true;
    v.key = key;
    v.velocity = std::isfinite(velocity) ? std::clamp(velocity, 0.0f, 1.0f) : 0.0f;
    v.target_pitch = key;
    v.gate = true;
    v.started = note_counter_;
    // A legato note changes only the target pitch and expression; envelope stage, sequences and
    // phase run on. Any other note starts them again.
    if (!legato) {
        v.pitch = key;
        v.stage = 1;
        v.age = 0.0f;
        v.arp_pos = 0;
        v.sample_pos = 0.0;
        v.arp_timer = v.step_timer = 0.0f;
        v.v_pos = v.a_pos = v.d_pos = v.p_pos = 0;
        v.sweep_offset = 0.0f;
        v.phase = 0.0f;
        v.arp_direction = 1;
        v.noise_register = 1;
    }
}

void Chip::note_off(std::uint8_t key) {
    std::erase(held_, key);
    // With one voice, releasing a key while others are held moves the voice to the latest of them,
    // or the lowest in held-key mode. Press 60, then 64, and release 64: the voice returns to 60
    // with its gate open and its stage unchanged. Release begins when no key is left.
    if (params_[chip::kPoly] < 0.5f) {
        ChipVoice& v = voices_[0];
        if (!held_.empty()) {
            const std::uint8_t k =
                arp_mode() > 4 ? *std::min_element(held_.begin(), held_.end()) : held_.back();
            v.key = k;
            v.target_pitch = k;
            if (v.bend_current != 0.0f || v.bend_target != 0.0f) {
                v.pitch += v.bend_current;
                v.bend_current = v.bend_target = v.bend_step = 0.0f;
            }
            v.fresh = true;
            if (params_[chip::kGlide] < 0.01f) v.pitch = k;
        } else {
            v.gate = false;
            v.stage = 4;
        }
        return;
    }
    // A key struck twice can occupy two voices, so the loop releases all that match; voices
    // already released are passed over.
    for (auto& v : voices_)
        if (v.gate && v.key == key) {
            v.gate = false;
            v.stage = 4;
        }
}

namespace {

// Shared by bend, pressure and timbre, with member pointers choosing the fields. It reaches voices
// whose gate is open on this key. Because note_on resets expression, a note's own values have to
// be sent after it.
void express(ChipVoice& v, std::uint8_t key, float value, float ChipVoice::*current,
             float ChipVoice::*target, float ChipVoice::*step) {
    if (!v.gate || v.key != key) return;
    v.*target = value;
    if (v.fresh) {
        v.*current = value;
        v.*step = 0.0f;
    }
}

}  // namespace

void Chip::note_bend(std::uint8_t key, float semitones) {
    if (!std::isfinite(semitones)) return;
    for (auto& v : voices_)
        express(v, key, semitones, &ChipVoice::bend_current, &ChipVoice::bend_target, &ChipVoice::bend_step);
}

void Chip::note_pressure(std::uint8_t key, float value) {
    if (!std::isfinite(value)) return;
    for (auto& v : voices_)
        express(v, key, value, &ChipVoice::pressure_current, &ChipVoice::pressure_target,
                &ChipVoice::pressure_step);
}

void Chip::note_timbre(std::uint8_t key, float value) {
    if (!std::isfinite(value)) return;
    for (auto& v : voices_)
        express(v, key, value, &ChipVoice::timbre_current, &ChipVoice::timbre_target,
                &ChipVoice::timbre_step);
}

// Voices go straight to idle without a release stage, so note_on can take them at once.
void Chip::all_notes_off() {
    held_.clear();
    for (auto& v : voices_) {
        v.stage = 0;
        v.gate = false;
        v.env = 0.0f;
    }
}

void Chip::set_tempo(double bpm) {
    if (!std::isfinite(bpm)) return;
    // Maps 60..200 bpm onto 0..1 and clamps beyond: 130 bpm is stored as 0.5.
    params_[chip::kTempo] = std::clamp((static_cast<float>(bpm) - 60.0f) / 140.0f, 0.0f, 1.0f);
}

// Fills `out` with the chosen offsets, repeated an octave higher for each extra octave. Key 60
// with shape row 0 and arp oct 0.5 gives 60, 64, 67, 72, 76, 79. Results aren't limited to 127.
// Held-key mode with fewer than two keys falls back to the shape.
void Chip::arp_notes_into(std::uint8_t key, std::vector<std::int32_t>& out) const {
    out.clear();
    const unsigned octaves = chip::round_index(2.0f * params_[chip::kArpOct], 2);
    std::array<std::int32_t, 128> offsets{};
    std::size_t count = 0;
    std::int32_t base = key;
    if (arp_mode() < 5 || held_.size() < 2) {
        const auto& shape = kShapes[chip::round_index(8.0f * params_[chip::kArpShape], 8)];
        for (std::int32_t o : shape)
            if (o >= 0) offsets[count++] = o;
    } else {
        // Sorts a copy, because held_ has to stay in order of pressing.
        std::array<std::uint8_t, 128> keys{};
        const std::size_t n = std::min<std::size_t>(held_.size(), keys.size());
        std::copy_n(held_.begin(), n, keys.begin());
        std::sort(keys.begin(), keys.begin() + n);
        base = keys[0];
        for (std::size_t i = 0; i < n; ++i) offsets[count++] = keys[i] - base;
    }
    for (unsigned j = 0; j <= octaves; ++j)
        for (std::size_t i = 0; i < count; ++i) out.push_back(offsets[i] + base + 12 * static_cast<std::int32_t>(j));
}

std::vector<std::int32_t> Chip::arp_notes(std::uint8_t key) const {
    std::vector<std::int32_t> out;
    arp_notes_into(key, out);
    return out;
}

ParamViews Chip::params() const {
    const auto names = chip_param_names();
    ParamViews out;
    out.reserve(kParamCount);
    for (int i = 0; i < kParamCount; ++i) out.push_back({names[i], params_[i]});
    return out;
}

// Unknown names and unusable values are ignored. A new sample position is only stored here; the
// file changes at the next select_sample.
void Chip::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const int i = chip::param_index(name);
    if (i >= 0) params_[i] = clamp01(value);
}

std::vector<double> Chip::command(std::string_view name, std::span<const double>, std::string_view text) {
    if (name == "unload") {
        // file_ has to be cleared before select_sample, which returns at once while it is set.
        // Clearing failed_path_ gives a broken folder file another try.
        file_.clear();
        sample_.reset();
        failed_path_.clear();
        select_sample();
        return {1.0};
    }
    if (name == "load") {
        // Decoded before any state changes, so a failed load answers 0 and leaves the current
        // sound as it was.
        auto s = chip_load_sample(std::string(text));
        if (!s) return {0.0};
        file_ = std::string(text);
        sample_ = std::move(s);
        // Full scale is wave 5, the one that plays the sample.
        params_[chip::kWave] = 1.0f;
        return {1.0};
    }
    return {};
}

std::string Chip::query(std::string_view key) const {
    if (key == "config" || key == "file") return file_;
    if (key == "sample") return sample_ ? stem_name(std::filesystem::path(sample_->path)) : std::string();
    // Answers with the preset's description, not its name. preset_ holds the table's own spelling,
    // so the exact lookup finds it.
    if (key == "preset") return std::string(chip::preset_description_exact(preset_));
    if (key == "samples") {
        std::string out;
        for (std::size_t i = 0; i < folder_.size(); ++i) {
            if (i) out += '\n';
            out += folder_[i].name;
        }
        return out;
    }
    return {};
}

// Draws one cycle of the chosen wave from the stored parameters, without touching any voice. An
// unknown view or zero points gives an empty list.
std::vector<float> Chip::plot(std::string_view view, unsigned n) const {
    if (view != "wave") return {};
    std::vector<float> out;
    out.reserve(n);
    const unsigned w = chip::round_index(5.0f * params_[chip::kWave], 5);
    const float d = params_[chip::kDuty];
    const std::vector<float>* data = sample_ ? sample_->data.get() : nullptr;
    for (unsigned i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        float y = 0.0f;
        switch (w) {
            // The high part covers 0.05 to 0.95 of the cycle, so the pulse never becomes a flat
            // line.
            case 0: y = t < 0.05f + 0.9f * d ? 1.0f : -1.0f; break;
            case 1: y = 1.0f - 4.0f * std::fabs(t - 0.5f); break;
            case 2: y = 2.0f * t - 1.0f; break;
            case 3:
            case 4: {
                // Noise is computed from the position alone, so repeated plots look the same.
                const float e = 999.0f * std::sin(37.0f * t);
                y = std::fabs(e - std::trunc(e)) > 0.5f ? 0.8f : -0.8f;
                break;
            }
            default:
                if (data && !data->empty()) {
                    const std::size_t len = data->size();
                    // Shows at most the first 4096 values, stretched over the whole plot; the min
                    // below keeps the index inside the data.
                    const auto span = static_cast<float>(std::min<std::size_t>(len, 4096));
                    const auto at = static_cast<std::size_t>(std::floor(t * span));
                    y = (*data)[std::min(len - 1, at)];
                }
                break;
        }
        out.push_back(y);
    }
    return out;
}

}  // namespace tovu::daw
