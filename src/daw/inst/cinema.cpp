#include "daw/inst/cinema.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/inst/preset_names.h"

namespace tovu::daw {
namespace {

constexpr std::array<std::string_view, Cinema::kParamCount> kNames = {
    "engine", "length", "sync",    "amount",  "curve",  "bright",  "noise",   "grit",    "space",
    "width",  "shepard", "motion", "sub",     "crack",  "metal",   "pre",     "tail",    "detune",
    "doppler", "density", "shimmer", "wind",  "attack", "release", "seed",    "level",
};
constexpr std::array<float, Cinema::kParamCount> kDefaults = {
    0.0f, 5.0f / 7.0f, 1.0f, 0.5f, 0.5f, 0.6f,  0.5f, 0.1f, 0.35f, 0.6f, 0.0f, 0.4f, 0.6f,
    0.5f, 0.3f,        0.0f, 0.5f, 0.4f, 0.6f,  0.5f, 0.3f, 0.4f,  0.0f, 0.15f, 0.0f, 0.7f,
};
enum : int {
    kEngine, kLength, kSync, kAmount, kCurve, kBright, kNoise, kGrit, kSpace, kWidth, kShepard,
    kMotion, kSub, kCrack, kMetal, kPre, kTail, kDetune, kDoppler, kDensity, kShimmer, kWind,
    kAttack, kRelease, kSeed, kLevel,
};

constexpr std::array<std::string_view, 11> kEngines = {
    "riser", "downlifter", "impact", "whoosh",  "sub drop", "braam",
    "reverse", "laser",    "glitch", "tape stop", "ambience",
};

struct PresetValue {
    std::string_view name;
    float value;
};
struct CinemaPreset {
    std::string_view name;
    std::string_view category;
    std::string_view description;
    std::vector<PresetValue> values;
};

const std::vector<CinemaPreset>& presets() {
    static const std::vector<CinemaPreset> table = {
    {"White Noise Riser", "Risers",
     "white noise sweeping up from the lows to the air, swelling into the drop - the classic EDM build",
     {{"engine", 0.0f}, {"noise", 1.0f}, {"bright", 0.7f}, {"curve", 0.6f}, {"motion", 0.0f}, {"space", 0.3f}, {"width", 0.7f}}},
    {"Pitch Riser", "Risers",
     "detuned saws climbing two octaves with a little noise on top and a flutter that speeds up",
     {{"engine", 0.0f}, {"noise", 0.25f}, {"amount", 0.5f}, {"curve", 0.7f}, {"motion", 0.5f}, {"detune", 0.5f}, {"space", 0.35f}}},
    {"Shepard Riser", "Risers",
     "an endless Shepard tone: it rises and rises and never arrives - tension without a top",
     {{"engine", 0.0f}, {"shepard", 1.0f}, {"noise", 0.3f}, {"amount", 0.75f}, {"curve", 0.15f}, {"motion", 0.2f}, {"space", 0.45f}}},
    {"Tension Riser", "Risers",
     "a dark, slow noise and saw rise for film tension, the flutter tightening as it climbs",
     {{"engine", 0.0f}, {"noise", 0.55f}, {"amount", 0.25f}, {"bright", 0.35f}, {"curve", 0.85f}, {"motion", 0.75f}, {"grit", 0.25f}, {"space", 0.5f}}},
    {"Hyper Riser", "Risers",
     "a bright, fast-fluttering saw rise for hard drops, three octaves in the length",
     {{"engine", 0.0f}, {"noise", 0.35f}, {"amount", 0.75f}, {"bright", 0.9f}, {"curve", 0.5f}, {"motion", 1.0f}, {"grit", 0.3f}, {"detune", 0.7f}}},
    {"Reverse Cymbal", "Risers",
     "a cymbal played backwards: metal and noise swelling to a sudden stop on the downbeat",
     {{"engine", 0.6f}, {"noise", 1.0f}, {"metal", 0.6f}, {"bright", 0.7f}, {"curve", 0.3f}, {"length", 0.571f}, {"sync", 0.0f}, {"space", 0.25f}}},
    {"Reverse Swell", "Risers",
     "a reversed pad: the note swelling up out of nothing into the next section",
     {{"engine", 0.6f}, {"noise", 0.25f}, {"metal", 0.2f}, {"bright", 0.5f}, {"curve", 0.2f}, {"space", 0.5f}}},
    {"Noise Downlifter", "Downlifters",
     "white noise falling from the air to the lows and fading out after the drop hits",
     {{"engine", 0.1f}, {"noise", 1.0f}, {"bright", 0.7f}, {"curve", 0.4f}, {"motion", 0.0f}, {"length", 0.571f}, {"sync", 0.0f}, {"space", 0.4f}}},
    {"Pitch Fall", "Downlifters",
     "detuned saws dropping two octaves and dying away",
     {{"engine", 0.1f}, {"noise", 0.2f}, {"amount", 0.5f}, {"curve", 0.5f}, {"motion", 0.3f}, {"length", 0.571f}, {"sync", 0.0f}}},
    {"Shepard Fall", "Downlifters",
     "an endless falling Shepard tone - the floor keeps going",
     {{"engine", 0.1f}, {"shepard", 1.0f}, {"noise", 0.25f}, {"amount", 0.75f}, {"curve", 0.2f}, {"length", 0.714f}, {"sync", 0.0f}, {"space", 0.5f}}},
    {"Air Drop", "Downlifters",
     "a short breath of falling air after a hit",
     {{"engine", 0.1f}, {"noise", 0.9f}, {"bright", 0.85f}, {"curve", 0.9f}, {"length", 0.429f}, {"sync", 0.0f}, {"width", 0.9f}}},
    {"Trailer Hit", "Impacts",
     "the trailer slam: a sub boom with a knock, a noise crack, a metal ring and a long dark tail into the hall",
     {{"engine", 0.2f}, {"sub", 0.9f}, {"crack", 0.6f}, {"metal", 0.45f}, {"tail", 0.6f}, {"amount", 0.5f}, {"space", 0.55f}, {"grit", 0.2f}}},
    {"Sub Boom", "Impacts",
     "a deep sub boom with a soft knock and almost no top - the downbeat of a drop",
     {{"engine", 0.2f}, {"sub", 1.0f}, {"crack", 0.15f}, {"metal", 0.0f}, {"tail", 0.55f}, {"amount", 0.35f}, {"bright", 0.25f}, {"space", 0.3f}}},
    {"Metal Slam", "Impacts",
     "a hit of inharmonic metal with a sharp crack, ringing out",
     {{"engine", 0.2f}, {"sub", 0.5f}, {"crack", 0.8f}, {"metal", 1.0f}, {"tail", 0.45f}, {"bright", 0.8f}, {"space", 0.45f}}},
    {"Reverse Swell Impact", "Impacts",
     "a reversed swell for one beat, then the hit: place the note a beat before the downbeat",
     {{"engine", 0.2f}, {"pre", 1.0f}, {"sub", 0.85f}, {"crack", 0.5f}, {"metal", 0.4f}, {"tail", 0.6f}, {"space", 0.55f}}},
    {"Thunder Hit", "Impacts",
     "a low boom and a long rumbling noise tail - distant thunder",
     {{"engine", 0.2f}, {"sub", 0.8f}, {"crack", 0.35f}, {"metal", 0.0f}, {"tail", 0.95f}, {"bright", 0.15f}, {"space", 0.7f}, {"grit", 0.3f}}},
    {"Sub Drop", "Impacts",
     "a sine falling two octaves from the note with a click - the 808 sub drop",
     {{"engine", 0.4f}, {"amount", 0.5f}, {"curve", 0.4f}, {"grit", 0.2f}, {"crack", 0.4f}, {"length", 0.571f}, {"sync", 0.0f}, {"space", 0.1f}, {"width", 0.0f}}},
    {"Deep Sub Drop", "Impacts",
     "a long, slow sub falling three octaves, a little driven",
     {{"engine", 0.4f}, {"amount", 0.75f}, {"curve", 0.2f}, {"grit", 0.45f}, {"crack", 0.2f}, {"length", 0.714f}, {"sync", 0.0f}, {"space", 0.15f}, {"width", 0.0f}}},
    {"Fast Whoosh", "Whooshes",
     "a quick swish of air passing from left to right",
     {{"engine", 0.3f}, {"noise", 0.95f}, {"length", 0.286f}, {"sync", 0.0f}, {"doppler", 0.8f}, {"bright", 0.7f}, {"curve", 0.4f}}},
    {"Slow Swoosh", "Whooshes",
     "a long, airy swoosh that swells and passes",
     {{"engine", 0.3f}, {"noise", 0.9f}, {"length", 0.571f}, {"sync", 0.0f}, {"doppler", 0.6f}, {"bright", 0.5f}, {"curve", 0.6f}, {"space", 0.45f}}},
    {"Doppler Pass", "Whooshes",
     "something flying past: a tone and air panning across, the pitch dropping as it goes by",
     {{"engine", 0.3f}, {"noise", 0.45f}, {"amount", 0.5f}, {"length", 0.429f}, {"sync", 0.0f}, {"doppler", 1.0f}, {"bright", 0.6f}, {"curve", 0.5f}}},
    {"Air Swipe", "Whooshes",
     "a short, bright swipe for transitions and cuts",
     {{"engine", 0.3f}, {"noise", 1.0f}, {"length", 0.143f}, {"sync", 0.0f}, {"doppler", 0.5f}, {"bright", 0.95f}, {"curve", 0.25f}, {"width", 0.9f}}},
    {"Deep Braam", "Braams",
     "the cinematic brass: a stack of detuned saws an octave and two below, the filter swelling open - play low notes",
     {{"engine", 0.5f}, {"detune", 0.45f}, {"bright", 0.5f}, {"grit", 0.35f}, {"sub", 0.6f}, {"noise", 0.1f}, {"space", 0.55f}, {"length", 0.714f}, {"release", 0.35f}}},
    {"Bright Braam", "Braams",
     "a brighter, more open brass stack for the big reveal",
     {{"engine", 0.5f}, {"detune", 0.35f}, {"bright", 0.85f}, {"grit", 0.3f}, {"sub", 0.4f}, {"space", 0.5f}, {"length", 0.571f}, {"release", 0.3f}}},
    {"Distorted Braam", "Braams",
     "a driven, buzzing brass stack - the robot horn",
     {{"engine", 0.5f}, {"detune", 0.6f}, {"bright", 0.65f}, {"grit", 0.75f}, {"sub", 0.5f}, {"noise", 0.2f}, {"space", 0.4f}, {"release", 0.3f}}},
    {"Dark Horn Stack", "Braams",
     "a slow, dark swell of horns that never quite opens",
     {{"engine", 0.5f}, {"detune", 0.3f}, {"bright", 0.2f}, {"grit", 0.15f}, {"sub", 0.7f}, {"attack", 0.3f}, {"space", 0.65f}, {"length", 0.857f}, {"release", 0.45f}}},
    {"Data Burst", "Glitch",
     "a burst of random computer beeps, buzzes and noise, crushed - the data stream",
     {{"engine", 0.8f}, {"motion", 0.7f}, {"density", 0.7f}, {"grit", 0.5f}, {"bright", 0.7f}, {"length", 0.429f}, {"sync", 0.0f}, {"space", 0.2f}}},
    {"Glitch Stream", "Glitch",
     "a long, dense stream of glitches for as long as the length",
     {{"engine", 0.8f}, {"motion", 0.9f}, {"density", 0.9f}, {"grit", 0.65f}, {"bright", 0.8f}, {"length", 0.714f}, {"sync", 1.0f}, {"seed", 0.42f}}},
    {"Bit Spray", "Glitch",
     "short, sparse, very crushed bits",
     {{"engine", 0.8f}, {"motion", 1.0f}, {"density", 0.35f}, {"grit", 0.9f}, {"bright", 0.9f}, {"length", 0.286f}, {"sync", 0.0f}, {"seed", 0.77f}}},
    {"Tape Stop", "Glitch",
     "a chord winding down to nothing as the tape stops",
     {{"engine", 0.9f}, {"curve", 0.4f}, {"bright", 0.6f}, {"detune", 0.3f}, {"noise", 0.15f}, {"length", 0.429f}, {"sync", 0.0f}}},
    {"Power Down", "Glitch",
     "a slow power-down: the machine dies",
     {{"engine", 0.9f}, {"curve", 0.15f}, {"bright", 0.4f}, {"grit", 0.3f}, {"noise", 0.3f}, {"length", 0.571f}, {"sync", 0.0f}, {"space", 0.3f}}},
    {"Ambient Drift", "Ambience",
     "a slowly evolving drone of drifting, detuned layers, soft wind and a shimmer of high grains - hold the note",
     {{"engine", 1.0f}, {"detune", 0.45f}, {"motion", 0.35f}, {"wind", 0.35f}, {"shimmer", 0.35f}, {"density", 0.4f}, {"bright", 0.45f}, {"attack", 0.55f}, {"release", 0.6f}, {"space", 0.7f}, {"width", 0.9f}}},
    {"Dark Space", "Ambience",
     "a low, dark void: a deep drone, distant wind and no shimmer",
     {{"engine", 1.0f}, {"detune", 0.6f}, {"motion", 0.2f}, {"wind", 0.5f}, {"shimmer", 0.0f}, {"bright", 0.15f}, {"noise", 0.3f}, {"attack", 0.6f}, {"release", 0.65f}, {"space", 0.8f}, {"width", 0.9f}}},
    {"Wind Field", "Ambience",
     "mostly wind: gusts of noise through a wandering band-pass over a faint drone",
     {{"engine", 1.0f}, {"noise", 0.9f}, {"wind", 1.0f}, {"shimmer", 0.1f}, {"motion", 0.6f}, {"bright", 0.5f}, {"attack", 0.5f}, {"release", 0.6f}, {"space", 0.5f}, {"width", 1.0f}}},
    {"Glass Shimmer", "Ambience",
     "a bright cloud of glassy grains over a quiet pad",
     {{"engine", 1.0f}, {"shimmer", 1.0f}, {"density", 0.85f}, {"wind", 0.1f}, {"detune", 0.25f}, {"bright", 0.7f}, {"noise", 0.5f}, {"attack", 0.45f}, {"release", 0.6f}, {"space", 0.75f}, {"width", 1.0f}}},
    {"Deep Drone", "Ambience",
     "a heavy, slowly beating drone for tension under a scene",
     {{"engine", 1.0f}, {"detune", 0.8f}, {"motion", 0.15f}, {"wind", 0.15f}, {"shimmer", 0.05f}, {"bright", 0.3f}, {"grit", 0.2f}, {"attack", 0.5f}, {"release", 0.55f}, {"space", 0.6f}}},
    {"Laser Zap", "Sci-Fi",
     "a single laser shot: a fast pitch fall from far above the note",
     {{"engine", 0.7f}, {"amount", 0.75f}, {"curve", 0.4f}, {"motion", 0.0f}, {"grit", 0.2f}, {"bright", 0.7f}, {"length", 0.143f}, {"sync", 0.0f}, {"space", 0.25f}}},
    {"Blaster Burst", "Sci-Fi",
     "a burst of rapid laser shots",
     {{"engine", 0.7f}, {"amount", 0.6f}, {"curve", 0.5f}, {"motion", 0.75f}, {"grit", 0.5f}, {"bright", 0.6f}, {"length", 0.429f}, {"sync", 0.0f}, {"space", 0.3f}}},
    {"Tractor Beam", "Sci-Fi",
     "a humming Shepard rise with a fast flutter - something is pulling",
     {{"engine", 0.0f}, {"shepard", 1.0f}, {"noise", 0.1f}, {"amount", 0.5f}, {"motion", 0.9f}, {"curve", 0.0f}, {"grit", 0.35f}, {"space", 0.4f}}},
    {"Warp Out", "Sci-Fi",
     "a falling zap into a fading tone - the ship jumps away",
     {{"engine", 0.1f}, {"noise", 0.15f}, {"amount", 1.0f}, {"curve", 0.8f}, {"motion", 0.6f}, {"grit", 0.25f}, {"length", 0.429f}, {"sync", 0.0f}, {"space", 0.5f}}},
    {"Alien Signal", "Sci-Fi",
     "a slow, sparse glitch of tones from far away",
     {{"engine", 0.8f}, {"motion", 0.2f}, {"density", 0.5f}, {"grit", 0.1f}, {"bright", 0.5f}, {"length", 0.714f}, {"sync", 0.0f}, {"space", 0.75f}, {"seed", 0.13f}}},
    };
    return table;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto low = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
        if (low(a[i]) != low(b[i])) return false;
    }
    return true;
}

const CinemaPreset* find_preset(std::string_view name) {
    for (const auto& pr : presets())
        if (ascii_iequals(pr.name, name)) return &pr;
    return nullptr;
}

std::uint32_t xorshift(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

float unit(std::uint32_t x) { return static_cast<float>(static_cast<double>(x) / 4294967296.0); }

// Saturating conversion: NaN and negatives give 0.
std::uint32_t to_u32(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

}  // namespace

std::span<const std::string_view> cinema_engine_names() { return kEngines; }

unsigned cinema_engine_index(float engine) {
    const float r = std::round(engine * 10.0f);
    if (!(r > 0.0f)) return 0;
    return r >= 10.0f ? 10u : static_cast<unsigned>(r);
}

Cinema::Cinema(float sample_rate)
    : params_(kDefaults),
      sample_rate_(std::isfinite(sample_rate) && sample_rate > 0.0f ? sample_rate : 48000.0f) {}

unsigned Cinema::engine_index() const { return cinema_engine_index(params_[kEngine]); }

ParamViews Cinema::params() const {
    ParamViews out;
    out.reserve(kParamCount);
    for (int i = 0; i < kParamCount; ++i) out.push_back({kNames[i], params_[i]});
    return out;
}

void Cinema::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    for (int i = 0; i < kParamCount; ++i)
        if (kNames[i] == name) {
            params_[i] = clamp01(value);
            return;
        }
}

std::span<const std::string_view> Cinema::preset_names() const { return cinema_preset_names(); }

std::vector<PresetEntry> Cinema::preset_entries() const {
    std::vector<PresetEntry> out;
    out.reserve(presets().size());
    for (const auto& pr : presets()) out.push_back({std::string(pr.name), std::string(pr.category)});
    return out;
}

void Cinema::load_preset(std::string_view name) {
    const CinemaPreset* pr = find_preset(name);
    if (!pr) return;
    params_ = kDefaults;
    for (const auto& [n, v] : pr->values) set_param(n, v);
    preset_ = std::string(pr->name);
}

std::string Cinema::preset_info(std::string_view name) const {
    const CinemaPreset* pr = find_preset(name);
    return pr ? std::string(pr->description) : std::string();
}

std::string Cinema::query(std::string_view key) const {
    if (key == "engines") {
        std::string out;
        for (std::size_t i = 0; i < kEngines.size(); ++i) {
            if (i) out += '\n';
            out += kEngines[i];
        }
        return out;
    }
    if (key == "engine") return std::string(kEngines[engine_index()]);
    if (key == "preset") {
        for (const auto& pr : presets())
            if (pr.name == preset_) return std::string(pr.description);
        return {};
    }
    return {};
}

void Cinema::note_on(std::uint8_t key, float velocity) { start_note(key, velocity, 0.0f); }

void Cinema::note_on_lyric(std::uint8_t key, float velocity, float, float, float, std::string_view,
                           float length) {
    start_note(key, velocity, length);
}

void Cinema::start_note(std::uint8_t key, float velocity, float hint) {
    const float sr = sample_rate_;
    const unsigned engine = engine_index();
    float duration = 0.0f;
    if (hint > 16.0f && params_[kSync] > 0.5f)
        duration = hint;
    else
        duration = std::exp2(7.0f * std::clamp(params_[kLength], 0.0f, 1.0f)) * 0.25f * 60.0f /
                   std::max(tempo_, 20.0f) * sr;
    if (engine == 2) duration = (6.0f * params_[kTail] * params_[kTail] + 0.3f) * sr;
    duration = std::max(duration, 0.01f * sr);

    CinemaVoice* slot = nullptr;
    for (auto& v : voices_)
        if (!v.active) {
            slot = &v;
            break;
        }
    if (!slot) {
        slot = &voices_[0];
        for (auto& v : voices_)
            if (v.age >= slot->age) slot = &v;
    }
    ++note_counter_;
    const std::uint32_t c = engine == 8 ? 0u : note_counter_ * 0x9E3779B1u;
    const std::uint32_t s =
        to_u32(params_[kSeed] * 1000.0f) * 7919u + static_cast<std::uint32_t>(key) * 131u + c + 17u;

    CinemaVoice& v = *slot;
    v = CinemaVoice{};
    v.key = key;
    v.velocity = velocity > 0.0f ? std::min(velocity, 1.0f) : 0.0f;
    v.engine = engine;
    v.duration = duration;
    const float rel = params_[kRelease];
    v.release_factor = std::exp(-1.0f / ((6.0f * rel * rel + 0.005f) * sr));
    v.active = true;
    v.gate = true;
    std::uint32_t x = s | 1u;
    for (float& ph : v.phases) {
        x = xorshift(x);
        ph = unit(x);
    }
    v.random_state = x;
}

void Cinema::note_off(std::uint8_t key) {
    for (auto& v : voices_)
        if (v.active && v.gate && v.key == key &&
            (v.engine == 0 || v.engine == 1 || v.engine == 5 || v.engine == 10))
            v.gate = false;
}

void Cinema::note_bend(std::uint8_t key, float semitones) {
    for (auto& v : voices_)
        if (v.active && v.key == key) {
            v.bend.target = semitones;
            if (v.age == 0) v.bend = {semitones, semitones, 0.0f};
        }
}

void Cinema::note_pressure(std::uint8_t key, float pressure) {
    for (auto& v : voices_)
        if (v.active && v.key == key) {
            v.pressure.target = pressure;
            if (v.age == 0) v.pressure = {pressure, pressure, 0.0f};
        }
}

void Cinema::all_notes_off() {
    for (auto& v : voices_) v = CinemaVoice{};
}

void Cinema::set_tempo(double bpm) {
    if (std::isfinite(bpm) && bpm > 20.0) tempo_ = static_cast<float>(bpm);
}

std::vector<float> Cinema::plot(std::string_view view, unsigned n) const {
    std::vector<float> out;
    out.reserve(n);
    const bool env = view == "env";
    const unsigned engine = engine_index();
    const float c = params_[kCurve], a = params_[kAmount];
    const float denom = static_cast<float>(std::max(n, 2u) - 1);
    for (unsigned i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / denom;
        float y = 0.5f;
        switch (engine) {
            case 0:
                y = env ? 0.06f + 0.94f * std::pow(x, 2.0f * c + 1.0f)
                        : 0.5f + 0.5f * a * std::pow(x, 2.4f * c + 0.6f);
                break;
            case 1:
                y = env ? std::pow(1.0f - x, 2.0f * c + 0.8f)
                        : 0.5f - 0.5f * a * (1.0f - std::pow(1.0f - x, 2.4f * c + 0.6f));
                break;
            case 2: {
                const float pre = 0.3f * params_[kPre];
                if (env)
                    y = x < pre ? std::pow(x / pre, 3.0f) : std::exp(-6.0f * (x - pre));
                else
                    y = 0.5f + 0.25f * a * std::exp(-30.0f * x);
                break;
            }
            case 3:
                if (env) {
                    const float k = 0.3f * c + 0.35f;
                    const float r = std::clamp(x < k ? x / k : 1.0f - (x - k) / (1.0f - k), 0.0f, 1.0f);
                    const float s = std::sin(std::numbers::pi_v<float> / 2.0f * r);
                    y = s * s;
                } else {
                    y = 0.5f + 0.125f * a * std::tanh(6.0f * (0.5f - x));
                }
                break;
            case 4:
                y = env ? std::pow(1.0f - x, 0.6f)
                        : 0.5f - 0.5f * a * (1.0f - std::pow(1.0f - x, 3.0f * c + 1.0f));
                break;
            case 5:
                if (env) y = x < 0.3f ? std::pow(x / 0.3f, 0.7f) : 1.0f - 0.55f * (x - 0.3f) / 0.7f;
                break;
            case 6:
                if (env) y = std::pow(x, 4.0f * c + 2.0f);
                break;
            case 7:
                if (env) {
                    const float m = params_[kMotion];
                    float t = x;
                    if (m > 0.02f) {
                        const float r = x * (12.0f * m + 3.0f);
                        t = r - std::trunc(r);
                    }
                    y = std::pow(1.0f - t, 1.4f);
                } else {
                    y = 0.5f + 0.5f * std::max(a, 0.125f) * std::pow(1.0f - x, 8.0f * c + 3.0f);
                }
                break;
            case 8:
                if (env) {
                    const float r = 999.0f * std::sin(37.0f * x);
                    y = 0.25f + 0.75f * params_[kDensity] > std::fabs(r - std::trunc(r)) ? 0.8f : 0.1f;
                }
                break;
            case 9: {
                const float base = std::pow(1.0f - x, 2.6f * c + 0.4f);
                y = env ? std::pow(base, 0.3f) : 0.5f * base;
                break;
            }
            default:
                if (env) y = std::min(4.0f * x, 1.0f);
                break;
        }
        out.push_back(y);
    }
    return out;
}

bool Cinema::randomize(std::uint32_t seed) {
    std::uint32_t x = seed * 0x9E3779B1u + 11u;
    if (x == 0) x = 1;
    x = xorshift(x);
    const auto index = std::min<std::size_t>(static_cast<std::size_t>(unit(x) * 41.0f), 40);
    load_preset(presets()[index].name);
    for (int i : {kAmount, kCurve, kBright, kNoise, kDetune, kMotion, kMetal, kCrack, kShimmer,
                  kWind, kDensity, kSeed}) {
        x = xorshift(x);
        params_[i] = std::clamp(params_[i] + (2.0f * unit(x) - 1.0f) * 0.2f, 0.0f, 1.0f);
    }
    return true;
}

}  // namespace tovu::daw
