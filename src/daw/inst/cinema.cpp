/*
 * Synthesises cinematic transition sounds (risers, hits, whooshes, drones) with one of eleven
 * engines per note and adds them to an interleaved stereo block. start_note() fixes the engine,
 * length and random seed in a voice slot. For each frame render() calls voice_frame() on the
 * active voices, which works out pitch and progress, runs the engine, then applies DC removal,
 * release and gain. An engine that ends itself closes the gate and lowers the envelope, and
 * render() reads both to free the slot. Parameters are shared by all voices and read live during a
 * note; the summed voices feed a single reverb.
 */
#include "daw/inst/cinema.h"
#include "seqhelp/voice_pick.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <tuple>

#include "daw/inst/preset_names.h"

namespace tovu::daw {
namespace {

// The position of a name here is its parameter index, so this list, kDefaults and the enum below
// must keep the same order. Inserting an entry in one of them alone shifts the meaning of
// everything after it.
constexpr std::array<std::string_view, Cinema::kParamCount> kCinemaNames = {
    "engine", "length", "sync",    "amount",  "curve",  "bright",  "noise",   "grit",    "space",
    "width",  "shepard", "motion", "sub",     "crack",  "metal",   "pre",     "tail",    "detune",
    "doppler", "density", "shimmer", "wind",  "attack", "release", "seed",    "level",
};
// Values a preset falls back to for whatever it does not mention. The length of 5/7 gives 2^5
// quarter-beats in start_note(), that is 8 beats.
constexpr std::array<float, Cinema::kParamCount> kDefaults = {
    0.0f, 5.0f / 7.0f, 1.0f, 0.5f, 0.5f, 0.6f,  0.5f, 0.1f, 0.35f, 0.6f, 0.0f, 0.4f, 0.6f,
    0.5f, 0.3f,        0.0f, 0.5f, 0.4f, 0.6f,  0.5f, 0.3f, 0.4f,  0.0f, 0.15f, 0.0f, 0.7f,
};
enum : int {
    kEngine, kLength, kCinemaSync, kAmount, kCurve, kBright, kCinemaNoise, kGrit, kSpace, kCinemaWidth, kShepard,
    kCinemaMotion, kCinemaSub, kCrack, kMetal, kPre, kTail, kCinemaDetune, kDoppler, kCinemaDensity, kCinemaShimmer, kWind,
    kCinemaAttack, kCinemaRelease, kCinemaSeed, kCinemaLevel,
};

constexpr std::array<std::string_view, 11> kEngines = {
    "riser", "downlifter", "impact", "whoosh",  "sub drop", "braam",
    "reverse", "laser",    "glitch", "tape stop", "ambience",
};

// One override in a preset. The name must match an entry of kCinemaNames exactly, since
// set_param() drops unknown names without a report.
struct CinemaPresetValue {
    std::string_view name;
    float value;
};
// A preset stores only its differences from kDefaults; load_preset() resets everything else. An
// engine value is the engine's index divided by ten, so 0.6 selects index 6, "reverse".
struct CinemaPreset {
    std::string_view name;
    std::string_view category;
    std::string_view description;
    std::vector<CinemaPresetValue> values;
};

// The table is built on the first call and never changes afterwards, so references and pointers
// into it stay valid for later callers. randomize() picks by position with a literal count of 41,
// which has to follow the number of entries here.
const std::vector<CinemaPreset>& cinema_presets() {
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

// Only the letters A to Z are folded, so the result does not depend on the locale, and other bytes
// must match exactly.
bool cinema_ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto low = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
        if (low(a[i]) != low(b[i])) return false;
    }
    return true;
}

// Returns a pointer into the static table, or null when no name matches. With two names differing
// only in case, the earlier one would win.
const CinemaPreset* cinema_find_preset(std::string_view name) {
    for (const auto& pr : cinema_presets())
        if (cinema_ascii_iequals(pr.name, name)) return &pr;
    return nullptr;
}

// Zero maps to zero, so a state that reaches 0 would give the same value for ever. The callers
// that seed it therefore force a nonzero start.
std::uint32_t cinema_xorshift(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Maps to 0..1. The division is exact in double, but rounding to float turns the topmost inputs
// into exactly 1.0, which is why code that scales this into an index also caps the index.
float cinema_unit(std::uint32_t x) { return static_cast<float>(static_cast<double>(x) / 4294967296.0); }

// Saturating conversion: NaN and negatives give 0.
std::uint32_t to_u32(float v) {
    if (!(v > 0.0f)) return 0;
    // The literal rounds to 4294967296.0f as a float, so whatever passes this test is below 2^32
    // and the cast is defined.
    if (v >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}


constexpr float kCinemaTwoPi = 2.0f * std::numbers::pi_v<float>;

// Advances the phase, kept in cycles, before reading it. The increment is capped at 0.49 cycles
// per sample, just under half the sample rate, so a very high pitch stays at the cap instead of
// folding back down.
float sine_osc(float& phase, float d) {
    phase += std::min(d, 0.49f);
    phase -= std::trunc(phase);
    return std::sin(kCinemaTwoPi * phase);
}

// A band-limited saw: the step is smoothed by a two-sample polynomial.
// It and the filter step below are inline in every voice engine: called
// several times a frame a voice, their calls cost as much as their sums.
[[gnu::always_inline]] inline float saw_osc(float& phase, float g, float sr) {
    // The lower limit keeps the divisions by dt finite when the frequency falls to zero, as it
    // does at the end of the tape stop. The upper limit means a single subtraction is enough to
    // wrap the phase.
    const float dt = std::clamp(g / sr, 0.000001f, 0.45f);
    phase += dt;
    if (phase >= 1.0f) phase -= 1.0f;
    float b = 0.0f;
    // Just after the wrap x is 0 and b is -1, so the raw value -1 becomes 0. Just before the wrap
    // b tends to +1 and the raw +1 also becomes 0. Both sides of the jump thus meet in the middle.
    if (phase < dt) {
        const float x = phase / dt;
        b = 2.0f * x - x * x - 1.0f;
    } else if (phase > 1.0f - dt) {
        const float x = (phase - 1.0f) / dt;
        b = x * x + 2.0f * x + 1.0f;
    }
    return 2.0f * phase - 1.0f - b;
}

// The three responses come from one filter step, so a caller can take whichever it needs without
// running the filter again.
struct SvfOut {
    float low, band, high;
};

// The tangent compensates for the frequency warping of the trapezoidal rule. Clamping to 0.45 of
// the sample rate keeps it finite: tan(0.45 pi) is about 6.3, while at 0.5 it would blow up.
// Engine cutoffs may therefore overshoot freely.
float svf_g(float c, float sr) {
    return std::tan(std::numbers::pi_v<float> * std::clamp(c, 10.0f, 0.45f * sr) / sr);
}

// Trapezoidal state-variable filter with coefficient g and damping k.
[[gnu::always_inline]] inline SvfOut svf_with_g(std::array<float, 2>& s, float x, float g, float k) {
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float d = x - s[1];
    const float band = a1 * s[0] + a2 * d;
    const float low = s[1] + a2 * s[0] + a3 * d;
    s[0] = 2.0f * band - s[0];
    s[1] = 2.0f * low - s[1];
    // State feeds back into itself, so one infinite or NaN value would stay in the filter for
    // good. Zeroing it lets the filter recover on the next sample.
    if (!std::isfinite(s[0]) || !std::isfinite(s[1])) s = {0.0f, 0.0f};
    return {low, band, x - k * band - low};
}

// The same with cutoff c in Hz.
SvfOut cinema_svf(std::array<float, 2>& s, float x, float c, float k, float sr) {
    return svf_with_g(s, x, svf_g(c, sr), k);
}

// A saw whose increment is given in cycles per sample.
float saw_dt(float& phase, float inc, float sr) { return saw_osc(phase, inc * sr, sr); }

// Advances the caller's state, so the order and number of draws decide what every later draw
// returns.
float random_unit(std::uint32_t& state) {
    state = cinema_xorshift(state);
    return cinema_unit(state);
}
float noise_sample(std::uint32_t& state) { return 2.0f * random_unit(state) - 1.0f; }

}  // namespace

std::span<const std::string_view> cinema_engine_names() { return kEngines; }

// Rounds to the nearest tenth: 0.34 gives 3 and 0.36 gives 4. The negated comparison sends NaN to
// 0 along with negatives, and anything above the range stops at 10, the last engine.
unsigned cinema_engine_index(float engine) {
    const float r = std::round(engine * 10.0f);
    if (!(r > 0.0f)) return 0;
    return r >= 10.0f ? 10u : static_cast<unsigned>(r);
}

// A rate that is zero, negative or not finite is replaced by 48000. The test is repeated for the
// reverb because members are initialised in the order the class declares them, not the order
// written here, so reading sample_rate_ there would depend on that order.
Cinema::Cinema(float sample_rate)
    : reverb_(reverb_core_new(std::isfinite(sample_rate) && sample_rate > 0.0f ? sample_rate : 48000.0f)),
      params_(kDefaults),
      sample_rate_(std::isfinite(sample_rate) && sample_rate > 0.0f ? sample_rate : 48000.0f) {}

unsigned Cinema::engine_index() const { return cinema_engine_index(params_[kEngine]); }

ParamViews Cinema::params() const {
    ParamViews out;
    out.reserve(kParamCount);
    for (int i = 0; i < kParamCount; ++i) out.push_back({kCinemaNames[i], params_[i]});
    return out;
}

// Unusable values and unknown names leave the parameters untouched; anything else is clamped to
// 0..1. Names are compared with case, unlike preset names. A change reaches notes already
// sounding, except for what start_note() has copied into the voice: engine, duration and release.
void Cinema::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    for (int i = 0; i < kParamCount; ++i)
        if (kCinemaNames[i] == name) {
            params_[i] = clamp01(value);
            return;
        }
}

// Names come from a separate list, while load_preset() searches cinema_presets(). A name found
// only in the former is ignored when loaded.
std::span<const std::string_view> Cinema::preset_names() const { return cinema_preset_names(); }

std::vector<PresetEntry> Cinema::preset_entries() const {
    std::vector<PresetEntry> out;
    out.reserve(cinema_presets().size());
    for (const auto& pr : cinema_presets()) out.push_back({std::string(pr.name), std::string(pr.category)});
    return out;
}

// An unknown name changes nothing. Otherwise all parameters return to kDefaults first, so nothing
// from the previous sound leaks into the new one. The table's own spelling is stored, because
// query() later compares it with case.
void Cinema::load_preset(std::string_view name) {
    const CinemaPreset* pr = cinema_find_preset(name);
    if (!pr) return;
    params_ = kDefaults;
    for (const auto& [n, v] : pr->values) set_param(n, v);
    preset_ = std::string(pr->name);
}

std::string Cinema::preset_info(std::string_view name) const {
    const CinemaPreset* pr = cinema_find_preset(name);
    return pr ? std::string(pr->description) : std::string();
}

// "engines" gives the names joined by newlines in index order, "engine" the current name, and
// "preset" the description of the loaded preset, not its name. Other keys give an empty string.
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
        for (const auto& pr : cinema_presets())
            if (pr.name == preset_) return std::string(pr.description);
        return {};
    }
    return {};
}

// Passes a length hint of 0, so the duration comes from the length parameter even with sync on.
void Cinema::note_on(std::uint8_t key, float velocity) { start_note(key, velocity, 0.0f); }

void Cinema::note_on_lyric(std::uint8_t key, float velocity, float, float, float, std::string_view,
                           float length) {
    start_note(key, velocity, length);
}

// Chooses the duration, finds a slot and fills it afresh. The hint is a note length in samples; 16
// or less counts as no hint.
void Cinema::start_note(std::uint8_t key, float velocity, float hint) {
    const float sr = sample_rate_;
    const unsigned engine = engine_index();
    // Without a usable hint the length parameter spans 2^0 to 2^7 quarter-beats, so 0.25 to 32
    // beats. A setting of 4/7 gives 16 quarter-beats, or 4 beats, which at 120 bpm is 2 seconds.
    // Tempo is read once here, so a later change does not stretch a running note.
    float duration = 0.0f;
    if (hint > 16.0f && params_[kCinemaSync] > 0.5f)
        duration = hint;
    else
        duration = std::exp2(7.0f * std::clamp(params_[kLength], 0.0f, 1.0f)) * 0.25f * 60.0f /
                   std::max(tempo_, 20.0f) * sr;
    // The impact follows the tail setting alone, whatever the hint or tempo: tail 0.5 gives 1.5 +
    // 0.3 = 1.8 seconds. impact() uses the same formula for its decay times, so the two should
    // change together.
    if (engine == 2) duration = (6.0f * params_[kTail] * params_[kTail] + 0.3f) * sr;
    // At least 10 ms, which also keeps the division by duration in voice_frame() away from zero.
    duration = std::max(duration, 0.01f * sr);

    CinemaVoice* slot = nullptr;
    for (auto& v : voices_)
        if (!v.active) {
            slot = &v;
            break;
        }
    // With every slot busy, the voice picked by the helper is overwritten at once, without a fade.
    if (!slot) {
        seqhelp::VoicePick<CinemaVoice, std::uint32_t> oldest{voices_[0].age, 0, &voices_[0]};
        seqhelp::cinema_oldest_voice_index(std::span<CinemaVoice>(voices_), 0, voices_.size(), oldest);
        slot = oldest.voice;
    }
    ++note_counter_;
    // The counter times an odd constant spreads successive notes to distant seeds, so repeated
    // notes differ. The glitch engine leaves it out: there the same key and seed setting replay
    // the same pattern, which lets a user choose a pattern with the seed parameter.
    const std::uint32_t c = engine == 8 ? 0u : note_counter_ * 0x9E3779B1u;
    const std::uint32_t s =
        to_u32(params_[kCinemaSeed] * 1000.0f) * 7919u + static_cast<std::uint32_t>(key) * 131u + c + 17u;

    CinemaVoice& v = *slot;
    // Resetting the whole voice clears filter memory, grains, drift and ramps left by the slot's
    // previous note. Fields set below must come after this.
    v = CinemaVoice{};
    v.key = key;
    // The comparison is written so that NaN ends up as 0, as do negative velocities.
    v.velocity = velocity > 0.0f ? std::min(velocity, 1.0f) : 0.0f;
    v.engine = engine;
    v.duration = duration;
    const float rel = params_[kCinemaRelease];
    // Per-sample multiplier for an exponential release with a time constant of 6r^2 + 0.005
    // seconds. The default 0.15 gives 0.14 s; reaching the 0.0001 threshold in render() takes
    // about 9.2 time constants, so roughly 1.3 s.
    v.release_factor = std::exp(-1.0f / ((6.0f * rel * rel + 0.005f) * sr));
    v.active = true;
    v.gate = true;
    // Setting the lowest bit keeps the generator away from its stuck state of zero. Start phases
    // are drawn from the same stream, so oscillators do not begin aligned and pile up into one
    // peak.
    std::uint32_t x = s | 1u;
    for (float& ph : v.phases) {
        x = cinema_xorshift(x);
        ph = cinema_unit(x);
    }
    v.random_state = x;
}

// Releases only the riser, downlifter, braam and ambience. The other engines are one-shots that
// play to their own end, however short the key press. The riser, braam and ambience have no end of
// their own, so without this call they would hold for ever.
void Cinema::note_off(std::uint8_t key) {
    for (auto& v : voices_)
        if (v.active && v.gate && v.key == key &&
            (v.engine == 0 || v.engine == 1 || v.engine == 5 || v.engine == 10))
            v.gate = false;
}

// A voice that has not yet produced a frame takes the bend at once, so a note can start already
// bent. A sounding one gets only a new target, and render() turns that into a ramp over the next
// block. Voices in release on the same key are bent as well.
void Cinema::note_bend(std::uint8_t key, float semitones) {
    for (auto& v : voices_)
        if (v.active && v.key == key) {
            v.bend.target = semitones;
            if (v.age == 0) v.bend = {semitones, semitones, 0.0f};
        }
}

// Works like note_bend(): immediate before the first frame, ramped afterwards.
void Cinema::note_pressure(std::uint8_t key, float pressure) {
    for (auto& v : voices_)
        if (v.active && v.key == key) {
            v.pressure.target = pressure;
            if (v.age == 0) v.pressure = {pressure, pressure, 0.0f};
        }
}

// Cuts the voices without a release. The reverb is not cleared, so its tail still rings out.
void Cinema::all_notes_off() {
    for (auto& v : voices_) v = CinemaVoice{};
}

// Tempos of 20 or less, infinities and NaN are ignored and the previous tempo stays.
void Cinema::set_tempo(double bpm) {
    if (std::isfinite(bpm) && bpm > 20.0) tempo_ = static_cast<float>(bpm);
}

// Draws n points of the current engine's shape over its length, without running any audio. "env"
// gives loudness and any other view gives pitch, where 0.5 is the played note and, apart from the
// tape stop, half the height stands for four octaves. The formulas repeat those in the engines and
// must be changed along with them.
std::vector<float> Cinema::plot(std::string_view view, unsigned n) const {
    std::vector<float> out;
    out.reserve(n);
    const bool env = view == "env";
    const unsigned engine = engine_index();
    const float c = params_[kCurve], a = params_[kAmount];
    // Divides by at least 1, so a single point lands on x = 0 instead of dividing by zero. For n
    // of 5 the points are 0, 0.25, 0.5, 0.75 and 1.
    const float denom = static_cast<float>(std::max(n, 2u) - 1);
    for (unsigned i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / denom;
        float y = 0.5f;
        switch (engine) {
            // An amount of 0.5 ends at 0.75, a quarter of the height, which is two octaves and
            // matches the 24 semitones in sweep_engine().
            case 0:
                y = env ? 0.06f + 0.94f * std::pow(x, 2.0f * c + 1.0f)
                        : 0.5f + 0.5f * a * std::pow(x, 2.4f * c + 0.6f);
                break;
            case 1:
                y = env ? std::pow(1.0f - x, 2.0f * c + 0.8f)
                        : 0.5f - 0.5f * a * (1.0f - std::pow(1.0f - x, 2.4f * c + 0.6f));
                break;
            // The swell before the hit takes up to 30% of the width here, whatever its real share
            // of the time. With pre at 0 the first branch is not reached, so x / pre never divides
            // by zero.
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
                // Repeated shots are shown as 3 to 15 sawtooth-like decays depending on motion, an
                // indication rather than the true number. The 0.02 threshold for a single shot is
                // the one the engine uses.
                if (env) {
                    const float m = params_[kCinemaMotion];
                    float t = x;
                    if (m > 0.02f) {
                        const float r = x * (12.0f * m + 3.0f);
                        t = r - std::trunc(r);
                    }
                    y = std::pow(1.0f - t, 1.4f);
                } else {
                    // The floor of 0.125 corresponds to the engine's minimum fall of 6 semitones
                    // out of 48.
                    y = 0.5f + 0.5f * std::max(a, 0.125f) * std::pow(1.0f - x, 8.0f * c + 3.0f);
                }
                break;
            case 8:
                if (env) {
                    // The fraction of a fast, large sine looks random yet is the same on each
                    // redraw. Comparing it with 0.25 + 0.75 * density fills the picture in line
                    // with the engine's chance of a sounding segment.
                    const float r = 999.0f * std::sin(37.0f * x);
                    y = 0.25f + 0.75f * params_[kCinemaDensity] > std::fabs(r - std::trunc(r)) ? 0.8f : 0.1f;
                }
                break;
            // Pitch here is plotted on a linear scale, because a tape stop slows to zero frequency
            // and has no lowest octave.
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

// Loads a preset chosen by the seed and shifts twelve of its parameters by up to 0.2 either way.
// The same seed gives the same result. Engine, length, sync and level keep the preset's values,
// and the preset's name stays recorded, so query("preset") still describes it.
bool Cinema::randomize(std::uint32_t seed) {
    std::uint32_t x = seed * 0x9E3779B1u + 11u;
    // The multiplication and addition wrap around, so one seed does land on 0, from which the
    // generator could not move.
    if (x == 0) x = 1;
    x = cinema_xorshift(x);
    // The cap covers a draw that rounds to exactly 1.0, which would otherwise give 41, one past
    // the last preset.
    const auto index = std::min<std::size_t>(static_cast<std::size_t>(cinema_unit(x) * 41.0f), 40);
    load_preset(cinema_presets()[index].name);
    for (int i : {kAmount, kCurve, kBright, kCinemaNoise, kCinemaDetune, kCinemaMotion, kMetal, kCrack, kCinemaShimmer,
                  kWind, kCinemaDensity, kCinemaSeed}) {
        x = cinema_xorshift(x);
        params_[i] = std::clamp(params_[i] + (2.0f * cinema_unit(x) - 1.0f) * 0.2f, 0.0f, 1.0f);
    }
    return true;
}

// Adds to the block rather than overwriting it, so the caller clears it or passes other sound in.
// The order matters: block-wide values and ramps first, then voices into tank_in_, then the
// reverb, and last the mix, which needs both dry and wet signals.
void Cinema::render(std::span<float> block) {
    const float space = params_[kSpace], tail = params_[kTail];
    // The reverb is reconfigured only on a change. Negating the equality makes a NaN in the
    // remembered values count as a change too.
    if (!(space == last_space_) || !(tail == last_tail_)) {
        last_space_ = space;
        last_tail_ = tail;
        reverb_core_set(reverb_, 0.55f * space + 0.45f, 2.0f * tail + 5.0f * space + 1.2f, 0.35f);
    }
    const std::size_t frames = block.size() / 2;
    // Prepared once per block to spare voice_frame() a tanh and an exp2 per sample. Both stay
    // stale while grit is 0, which is fine because voice_frame() skips them then. The step count
    // falls from 2^16 at grit 0.5 to 2^5 = 32 at grit 1.
    if (const float grit = params_[kGrit]; grit > 0.0f) {
        grit_norm_ = std::max(std::tanh(4.0f * grit + 1.0f), 0.5f);
        grit_step_ = std::exp2(16.0f - 22.0f * (grit - 0.5f));
    }
    bool any = false;
    for (const auto& v : voices_) any = any || v.active;
    // Ramps are spread over the whole block, so bend and pressure arrive at its end without
    // audible steps. The minimum of 1 covers an empty block.
    const float n = static_cast<float>(std::max<std::size_t>(frames, 1));
    for (auto& v : voices_) {
        if (!v.active) continue;
        v.bend.step = v.bend.target == v.bend.current ? 0.0f : (v.bend.target - v.bend.current) / n;
        v.pressure.step = v.pressure.target == v.pressure.current
                              ? 0.0f
                              : (v.pressure.target - v.pressure.current) / n;
    }
    tank_in_.resize(2 * frames);
    tank_out_.resize(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // With no active voice the sums stay 0 but the reverb is still run below, so its tail
        // continues after the last voice has gone.
        float L = 0.0f, R = 0.0f;
        if (any) {
            for (auto& v : voices_) {
                if (!v.active) continue;
                auto [l, r] = voice_frame(v);
                if (!std::isfinite(l) || !std::isfinite(r)) l = r = 0.0f;
                L += l;
                R += r;
                // Counted after the frame, so an engine sees age 0 on its first sample. It stops
                // at the maximum, because a wrap to 0 would restart attacks and sweeps in a long
                // drone.
                if (v.age < 4294967295u) ++v.age;
                // A voice is freed only once its gate is closed, so a quiet passage in a held note
                // does not end it. Either the envelope has decayed below 0.0001, or the output has
                // stayed near zero for 4801 frames in a row, about 0.1 s at 48 kHz. Any louder
                // frame restarts that count.
                if (!v.gate) {
                    if (v.envelope < 0.0001f) {
                        ++v.silence;
                        v.active = false;
                    } else if (std::fabs(l) + std::fabs(r) < 0.000001f) {
                        if (++v.silence >= 4801) v.active = false;
                    } else {
                        v.silence = 0;
                    }
                }
            }
        }
        const float mid = (L + R) * 0.5f;
        // Width 0 gives mono and 0.625 leaves the stereo image unchanged, since 0.625 * 1.6 = 1;
        // higher settings widen it. This comes before the reverb, so the tank hears the widened
        // signal as well.
        const float side = (L - R) * 0.5f * params_[kCinemaWidth] * 1.6f;
        tank_in_[2 * i] = mid + side;
        tank_in_[2 * i + 1] = mid - side;
    }
    cinefx_run(reverb_, tank_in_, tank_out_);
    for (std::size_t i = 0; i < frames; ++i) {
        const float l2 = tank_in_[2 * i], r2 = tank_in_[2 * i + 1];
        const float wl = tank_out_[2 * i], wr = tank_out_[2 * i + 1];
        const float level = params_[kCinemaLevel];
        // Squaring gives finer control at low settings: the default 0.7 yields 0.9 * 0.49 = 0.441.
        // It is applied inside tanh, so raising the level also pushes harder into the soft limit,
        // which keeps this instrument's share within -1 to 1.
        const float g = 0.9f * level * level;
        const float out_l = std::tanh((l2 + wl * 0.55f * space) * g);
        const float out_r = std::tanh((r2 + wr * 0.55f * space) * g);
        if (std::isfinite(out_l)) block[2 * i] += out_l;
        if (std::isfinite(out_r)) block[2 * i + 1] += out_r;
    }
}

// Produces one stereo sample of a voice. The engine must run before the envelope is applied,
// because an engine that finishes sets the envelope to 0 and relies on its last sample being
// silenced here.
std::pair<float, float> Cinema::voice_frame(CinemaVoice& v) {
    const float sr = sample_rate_;
    for (CinemaRamp* r : {&v.bend, &v.pressure}) {
        if (r->step == 0.0f) continue;
        r->current += r->step;
        // Stops exactly on the target; rounding in the repeated additions could otherwise leave
        // the value slightly past it.
        if ((r->step > 0.0f && r->current >= r->target) || (r->step < 0.0f && r->current <= r->target)) {
            r->current = r->target;
            r->step = 0.0f;
        }
    }
    // Pitch in octaves from A4: key 69 gives 0 and 440 Hz, key 57 gives -1 and 220 Hz. A bend in
    // semitones adds directly to the key.
    const float pitch = (v.bend.current + static_cast<float>(v.key) - 69.0f) / 12.0f;
    // Recomputes the frequency only when the pitch has changed, which spares an exp2 on every
    // sample of an unbent note. Comparing bits makes a NaN pitch equal to itself, so it does not
    // defeat the cache.
    if (!v.pitch_known || std::bit_cast<std::uint32_t>(pitch) != std::bit_cast<std::uint32_t>(v.pitch_of)) {
        v.pitch_of = pitch;
        v.pitch_hz = 440.0f * std::exp2(pitch);
        v.pitch_known = true;
    }
    const float f = v.pitch_hz;
    // Progress from 0 to 1 over the duration, then held at 1. The engines that end themselves by
    // it test for t >= 1, and ambience has no end and gets 0.
    const float t = v.engine <= 9 ? std::min(static_cast<float>(v.age) / v.duration, 1.0f) : 0.0f;
    float L = 0.0f, R = 0.0f;
    switch (v.engine) {
        case 0: case 1: case 3: case 4: case 7: case 9:
            std::tie(L, R) = sweep_engine(v, t, f);
            break;
        case 2: std::tie(L, R) = impact(v, f); break;
        case 5: std::tie(L, R) = braam(v, t, f); break;
        case 6: std::tie(L, R) = reverse(v, t, f); break;
        case 8: std::tie(L, R) = glitch(v, t, f); break;
        default: std::tie(L, R) = ambience(v, f); break;
    }
    const unsigned e = v.engine;
    const float grit = params_[kGrit];
    // Impact, sub drop and glitch use grit inside their own engines, so driving them again here
    // would apply it twice. For the rest, dividing by the norm keeps a full-scale peak near 1
    // however strong the drive. Above 0.5 the sample is also rounded to coarse steps.
    if (e != 2 && e != 4 && e != 8 && grit > 0.0f) {
        const float g = 4.0f * grit + 1.0f;
        const float norm = grit_norm_;
        L = std::tanh(g * L) / norm;
        R = std::tanh(g * R) / norm;
        if (grit > 0.5f) {
            const float q = grit_step_;
            L = std::round(L * q) / q;
            R = std::round(R * q) / q;
        }
    }
    // These engines take the attack time here, from 1 ms at 0 to about 4 s at 1. Ambience applies
    // the attack setting itself, and impact, sub drop and laser have short fixed ramps instead.
    if (e == 0 || e == 1 || e == 3 || e == 5 || e == 6 || e == 9) {
        const float attack = params_[kCinemaAttack];
        v.fade = std::min(v.fade + 1.0f / (sr * (4.0f * attack * attack + 0.001f)), 1.0f);
        L *= v.fade;
        R *= v.fade;
    }
    // A slow average of the signal is tracked and subtracted, which removes a constant offset; at
    // 48 kHz the corner lies near 5 Hz, below the audible range. It comes before the gain, so the
    // release fades a centred signal.
    v.dc[0] += (L - v.dc[0]) * 0.0007f;
    v.dc[1] += (R - v.dc[1]) * 0.0007f;
    L -= v.dc[0];
    R -= v.dc[1];
    if (!v.gate) v.envelope *= v.release_factor;
    // Full pressure raises the level by half. The envelope is multiplied down only after the gate
    // closes.
    const float gain = (1.0f + 0.5f * v.pressure.current) * v.envelope * v.velocity;
    return {L * gain, R * gain};
}

// Holds the six engines driven by progress t. Each case has the voice's phases and filters to
// itself, because a voice keeps its engine for life; indices may therefore be reused between cases
// but not within one.
std::pair<float, float> Cinema::sweep_engine(CinemaVoice& v, float t, float f) {
    const float sr = sample_rate_;
    const float amount = params_[kAmount], curve = params_[kCurve], bright = params_[kBright];
    const float noise = params_[kCinemaNoise], motion = params_[kCinemaMotion], detune = params_[kCinemaDetune];
    auto& ph = v.phases;
    auto& fs = v.filters;
    const float age = static_cast<float>(v.age);
    float L = 0.0f, R = 0.0f;
    switch (v.engine) {
        case 0:
        case 1: {
            // Both directions share this code. s runs from 0 to 1 in either case and only the sign
            // of the shift differs. Amount 0.5 means 24 semitones, so the pitch ends two octaves
            // above or below the note. A larger curve holds the riser back longer and makes the
            // fall quicker at first.
            const bool riser = v.engine == 0;
            const float p = 2.4f * curve + 0.6f;
            const float s = riser ? std::pow(t, p) : 1.0f - std::pow(1.0f - t, p);
            const float shift = (riser ? 1.0f : -1.0f) * (amount * 48.0f) * s / 12.0f;
            float tone_l = 0.0f, tone_r = 0.0f;
            // Eight sines an octave apart move together, weighted by a bell centred on position 4,
            // where the frequency equals the note. A sine leaving at 8 re-enters at 0, jumping
            // eight octaves, but its weight there is exp(-5), about 0.007, so the jump is barely
            // heard and the motion seems endless.
            if (params_[kShepard] > 0.5f) {
                const float base = f / 16.0f;
                float sum = 0.0f;
                for (int k = 0; k < 8; ++k) {
                    float q = std::fmod(shift + static_cast<float>(k), 8.0f);
                    // fmod keeps the sign of its input, so a falling shift gives negative
                    // positions that must be moved back into 0 to 8.
                    if (q < 0.0f) q += 8.0f;
                    const float w = std::exp(-(q - 4.0f) * (q - 4.0f) / 3.2f);
                    sum += w * sine_osc(ph[k], base * std::exp2(q) / sr);
                }
                tone_l = tone_r = 0.45f * sum;
            } else {
                const float g = f * std::exp2(shift);
                const float d = 1.0f + 0.012f * detune;
                // The cutoff is a multiple of the current pitch, so the tone keeps its colour
                // while it slides. Left and right use saws detuned in opposite directions, which
                // creates the width.
                const float cut = (14.0f * bright + 2.0f) * g;
                const float a = saw_osc(ph[0], g, sr), b = saw_osc(ph[1], g * d, sr);
                const float c = saw_osc(ph[2], g / d, sr), e = saw_osc(ph[3], 2.0f * g, sr);
                const float gc = svf_g(cut, sr);
                tone_l = svf_with_g(fs[0], 0.32f * (a + 0.7f * b), gc, 1.0f).low;
                tone_r = svf_with_g(fs[1], 0.32f * (c + 0.35f * e), gc, 1.0f).low;
            }
            // Openness of the noise, 1 at the top of the sweep in either direction. With bright 0
            // the band rises four octaves, from 120 to 1920 Hz; brighter settings can exceed what
            // svf_g() allows and are held at its limit.
            const float o = riser ? s : 1.0f - s;
            const float c = 120.0f * std::exp2((6.5f * bright + 4.0f) * o);
            const float na = noise_sample(v.random_state), nb = noise_sample(v.random_state);
            const float gn = svf_g(c, sr);
            const float noise_l = svf_with_g(fs[2], na, gn, 0.7f).band + 0.08f * o * svf_with_g(fs[3], na, gn, 1.6f).high;
            const float noise_r = svf_with_g(fs[4], nb, gn, 0.7f).band + 0.08f * o * svf_with_g(fs[5], nb, gn, 1.6f).high;
            // The flutter speeds up with openness: at full motion from 1.5 to 19.5 cycles per
            // second. Accumulating the phase, rather than computing it from age, avoids jumps
            // while the rate changes.
            v.lfo_phase += (18.0f * o * o + 1.5f) * motion / sr;
            v.lfo_phase -= std::floor(v.lfo_phase);
            const float flutter = 1.0f - 0.45f * motion * (0.5f - 0.5f * std::cos(kCinemaTwoPi * v.lfo_phase));
            // The riser starts at 0.06 so its beginning can be heard. The downlifter starts at
            // full level and needs the 10 ms ramp to avoid a click.
            const float level = riser ? 0.06f + 0.94f * std::pow(t, 2.0f * curve + 1.0f)
                                      : std::pow(1.0f - t, 2.0f * curve + 0.8f) *
                                            std::min(age / (0.01f * sr), 1.0f);
            L = flutter * level * (1.1f * noise * noise_l + (1.0f - noise) * tone_l);
            R = flutter * level * (1.1f * noise * noise_r + (1.0f - noise) * tone_r);
            // Only the downlifter ends here. The riser stays at its peak until note_off(), so a
            // note longer than the duration does not drop out.
            if (!riser && t >= 1.0f) {
                v.gate = false;
                v.envelope = 0.0f;
            }
            break;
        }
        case 3: {
            // Position of the loudest moment, between 0.35 and 0.65 of the length. As it reaches
            // neither 0 nor 1, both divisions are defined.
            const float k = 0.3f * curve + 0.35f;
            const float y = std::clamp(t < k ? t / k : 1.0f - (t - k) / (1.0f - k), 0.0f, 1.0f);
            const float e = std::sin(y * std::numbers::pi_v<float> / 2.0f);
            const float c = 250.0f * std::exp2((4.5f * bright + 2.5f) * e * e);
            const float na = noise_sample(v.random_state), nb = noise_sample(v.random_state);
            const float air = cinema_svf(fs[0], na, c, 0.9f, sr).band + 0.4f * cinema_svf(fs[1], nb, 2.3f * c, 1.4f, sr).band;
            // The tanh moves from nearly +1 to nearly -1 and crosses the note's pitch at the
            // midpoint, like a passing source. Amount 0.5 gives about half an octave up, then half
            // an octave down.
            const float g = f * std::exp2(std::tanh(6.0f * (0.5f - t)) * amount * 48.0f * 0.25f / 12.0f);
            const float sum = saw_osc(ph[0], g, sr) + saw_osc(ph[1], 1.007f * g, sr);
            const float tone = cinema_svf(fs[2], sum, 4.0f * g, 0.8f, sr).low;
            const float body = 1.3f * e * e * ((1.0f - noise) * 0.25f * tone + noise * air);
            // Equal-power panning. With doppler 1 the angle goes from 0, fully left, to a right
            // angle, fully right. With doppler 0 it stays at 45 degrees, where 1.414 * 0.707 gives
            // both sides a gain of 1.
            const float theta = ((2.0f * t - 1.0f) * params_[kDoppler] + 1.0f) * std::numbers::pi_v<float> / 4.0f;
            L = 1.414f * std::cos(theta) * body;
            R = 1.414f * std::sin(theta) * body;
            break;
        }
        case 4: {
            // Halving moves any key into the bass while keeping its note name: middle C at 261.6
            // Hz goes to 130.8 and then 65.4 Hz. The fall starts from there.
            float b = f;
            while (b > 110.0f) b *= 0.5f;
            const float s = 1.0f - std::pow(1.0f - t, 3.0f * curve + 1.0f);
            const float pitch = b * std::exp2(-s * amount * 48.0f / 12.0f);
            const float d = 6.0f * params_[kGrit] + 1.0f;
            // Dividing by tanh(d) restores the peak to 1, so grit adds harmonics without making
            // the drop louder.
            const float tone = std::tanh(d * sine_osc(ph[0], pitch / sr)) / std::tanh(d);
            float click = 0.0f;
            // The click is a noise burst fading over 4 ms. The 2 ms ramp on the sum softens the
            // very first samples of both click and tone.
            if (age < 0.004f * sr)
                click = (1.0f - age / (0.004f * sr)) * noise_sample(v.random_state) * 0.4f * params_[kCrack];
            L = R = (0.95f * tone + click) * std::pow(1.0f - t, 0.6f) * std::min(age / (0.002f * sr), 1.0f);
            break;
        }
        case 7: {
            // Time between shots. Motion 0.75 gives 0.0625 * 0.3 + 0.035, about 54 ms; at 0.02 or
            // below one shot fills the whole duration.
            const float period = motion > 0.02f
                                     ? ((1.0f - motion) * (1.0f - motion) * 0.3f + 0.035f) * sr
                                     : v.duration;
            const float in_shot = std::fmod(age, period);
            // Falls from 1 to 0 within each shot and drives pitch and loudness together. Amount
            // 0.75 starts 36 semitones up, eight times the note's frequency, and ends on the note.
            // The 2 ms ramp hides the jump where a new shot begins.
            const float r = 1.0f - in_shot / period;
            const float range = std::max(amount * 48.0f, 6.0f);
            const float ratio = std::exp2(std::pow(r, 8.0f * curve + 3.0f) * range / 12.0f);
            const float vib = sine_osc(ph[0], std::min(37.0f / sr, 0.49f));
            const float sine = sine_osc(ph[1], (1.0f + 0.004f * vib) * ratio * f / sr);
            const float tone = std::tanh(sine * (12.0f * params_[kGrit] + 1.0f));
            const float filtered = cinema_svf(fs[0], tone, 12000.0f * bright + 800.0f, 1.0f, sr).low;
            L = R = 0.8f * filtered * std::pow(r, 1.4f) * std::min(in_shot / (0.002f * sr), 1.0f);
            break;
        }
        default: {  // tape stop
            // Speed of the tape, from 1 to 0. Pitch, filter cutoff and level all derive from it,
            // so they slow down together. The voices form a root, a fifth (ratio 1.4983) and an
            // octave, with the detuning placed differently on each side.
            const float s = std::pow(1.0f - t, 2.6f * curve + 0.4f);
            const float g = f * s;
            const float d = 1.0f + 0.01f * detune;
            const float h = noise * noise_sample(v.random_state) * 0.5f;
            const float in_l = 0.3f * (saw_osc(ph[0], g, sr) + 0.6f * saw_osc(ph[1], 1.4983f * d * g, sr) +
                                       0.4f * saw_osc(ph[2], 2.0f * g / d, sr)) + h;
            const float in_r = 0.3f * (saw_osc(ph[3], d * g, sr) + 0.6f * saw_osc(ph[4], 1.4983f * g, sr) +
                                       0.4f * saw_osc(ph[5], 2.0f * d * g, sr)) + h;
            const float c = std::max((9000.0f * bright + 400.0f) * s, 40.0f);
            const float level = std::pow(s, 0.3f);
            const float gc = svf_g(c, sr);
            L = svf_with_g(fs[0], in_l, gc, 0.9f).low * level;
            R = svf_with_g(fs[1], in_r, gc, 0.9f).low * level;
            break;
        }
    }
    // Ends whoosh, sub drop, laser and tape stop. The zero envelope silences this very sample and
    // lets render() free the slot in the same frame.
    if (v.engine != 0 && v.engine != 1 && t >= 1.0f) {
        v.gate = false;
        v.envelope = 0.0f;
    }
    return {L, R};
}

// Plays an optional swell, then a hit made of boom, crack, metal and noise tail, each with its own
// decay. It ignores progress t and works in seconds from age, since the swell shifts the moment of
// the hit.
std::pair<float, float> Cinema::impact(CinemaVoice& v, float f) {
    const float sr = sample_rate_;
    const float bright = params_[kBright], metal = params_[kMetal], amount = params_[kAmount];
    auto& ph = v.phases;
    auto& fs = v.filters;
    const float age = static_cast<float>(v.age);
    const float T = 6.0f * params_[kTail] * params_[kTail] + 0.3f;
    // Swell length in samples, up to one beat: pre 1 at 120 bpm is half a second. It is recomputed
    // from the live tempo and parameter, so changing either during a note moves the hit.
    const float pre_n = std::max(params_[kPre] * 60.0f / std::max(tempo_, 20.0f) * sr, 0.0f);
    if (age < pre_n) {
        const float x = age / pre_n;
        const float c = 300.0f * std::exp2((4.0f * bright + 3.0f) * x);
        const float na = noise_sample(v.random_state), nb = noise_sample(v.random_state);
        const float m = 0.3f * metal * (sine_osc(ph[0], 3.01f * f / sr) + sine_osc(ph[1], 4.37f * f / sr));
        const float s = 0.9f * x * x * x;
        const float g = svf_g(c, sr);
        // Returning early keeps the oscillators of the hit at their starting phases until it
        // begins. Filters 0 and 1 are shared with the noise tail below and carry their state
        // across.
        return {s * (svf_with_g(fs[0], na, g, 0.9f).band + m), s * (svf_with_g(fs[1], nb, g, 0.9f).band + m)};
    }
    // Seconds since the hit; all decays below count from here.
    const float th = (age - pre_n) / sr;
    float b = f;
    while (b > 90.0f) b *= 0.5f;
    // The boom starts above its base pitch and settles with a 45 ms time constant, which is heard
    // as the knock. Amount 0.5 gives 12 semitones, so it starts one octave up.
    const float boom_hz = b * std::exp2(amount * 48.0f * 0.5f * std::exp(-th / 0.045f) / 12.0f);
    // The decay sits inside the tanh, so the boom is most distorted at the start and becomes
    // cleaner as it fades.
    const float boom = std::tanh(std::exp(-th / (0.3f * T)) * sine_osc(ph[2], boom_hz / sr) *
                                 params_[kCinemaSub] * 1.1f * (4.0f * params_[kGrit] + 1.0f));
    const float na = noise_sample(v.random_state), nb = noise_sample(v.random_state);
    const float crack_env = std::exp(-th / 0.035f) * params_[kCrack] * 1.3f;
    const float crack_c = 5000.0f * bright + 1200.0f;
    const float crack_g = svf_g(crack_c, sr);
    const float crack_l = svf_with_g(fs[2], na, crack_g, 0.8f).high * crack_env;
    const float crack_r = svf_with_g(fs[3], nb, crack_g, 0.8f).high * crack_env;
    // Doubling lifts the bass pitch until it reaches at least 180 Hz, so the metal sits above the
    // boom but stays related to the key.
    float m0 = b;
    while (m0 < 180.0f) m0 *= 2.0f;
    while (m0 > 1800.0f) m0 *= 0.5f;
    constexpr float kRatio[6] = {1.0f, 1.47f, 2.09f, 2.56f, 3.37f, 4.18f};
    constexpr float kWeight[6] = {1.0f, 0.88f, 0.76f, 0.64f, 0.52f, 0.4f};
    float partials = 0.0f;
    for (int i = 0; i < 6; ++i) partials += kWeight[i] * sine_osc(ph[3 + i], m0 * kRatio[i] / sr);
    // Multiplying the partials by this sine replaces each frequency with its sum and difference: a
    // 200 Hz partial and a 142 Hz ring give 342 and 58 Hz. That makes the metal clearly
    // inharmonic.
    const float ring = sine_osc(ph[9], 0.71f * m0 / sr);
    const float mt = 0.35f * metal * std::exp(-th / (0.25f * T + 0.12f)) * ring * partials;
    // The tail darkens as it decays, but the cutoff stops at 15% of its start so that the low
    // rumble remains.
    const float c = std::max(std::exp(-th / T), 0.15f) * (2500.0f * bright + 300.0f);
    const float level = std::min(th / 0.01f, 1.0f) * std::exp(-th / (0.45f * T)) * 0.45f;
    const float tail_g = svf_g(c, sr);
    const float tail_l = svf_with_g(fs[0], na, tail_g, 1.2f).low * level;
    const float tail_r = svf_with_g(fs[1], nb, tail_g, 1.2f).low * level;
    // By now the parts have mostly decayed. Leaving the envelope just below 1 instead of zeroing
    // it lets the release setting fade what is left, where a cut could click.
    if (th > 1.6f * T) {
        v.gate = false;
        v.envelope = std::min(v.envelope, 0.999f);
    }
    return {mt + crack_l + boom + tail_l, 0.9f * mt + crack_r + boom + tail_r};
}

// Stacks five notes, each as one saw tuned up on the left and one tuned down on the right. Phases
// 0 to 9 belong to the saws and 10 to the sub sine.
std::pair<float, float> Cinema::braam(CinemaVoice& v, float t, float f) {
    const float sr = sample_rate_;
    auto& ph = v.phases;
    auto& fs = v.filters;
    const float d = 0.018f * params_[kCinemaDetune];
    constexpr float kOffset[5] = {0.0f, -12.0f, 7.0f, 12.0f, -24.0f};
    float sum_a = 0.0f, sum_b = 0.0f;
    for (int i = 0; i < 5; ++i) {
        const float h = f * std::exp2(kOffset[i] / 12.0f);
        const float w = i == 4 ? 0.6f : 1.0f;
        sum_a += w * saw_osc(ph[2 * i], h * (1.0f + d), sr);
        sum_b += w * saw_osc(ph[2 * i + 1], h * (1.0f - d), sr);
    }
    const float z = 0.6f * params_[kCinemaNoise] * noise_sample(v.random_state);
    const float drive = 5.0f * params_[kGrit] + 1.0f;
    const float xl = std::tanh((0.22f * sum_a + z) * drive);
    const float xr = std::tanh((0.22f * sum_b + z) * drive);
    // Opens during the first 30% of the length, then sinks to 0.45 at the end. Since t stays at 1
    // afterwards, a held note rests at that level until note_off().
    const float w = t < 0.3f ? std::pow(t / 0.3f, 0.7f) : 1.0f - 0.55f * (t - 0.3f) / 0.7f;
    // The contour moves the cutoff, not the level. With bright 0.5 and no pressure it spans 5.6
    // octaves, from 70 Hz to about 3400 Hz at the peak. Full pressure adds another octave and a
    // half.
    const float c = 70.0f * std::exp2((5.2f * params_[kBright] + 3.0f) * w + 1.5f * v.pressure.current);
    const float g = svf_g(c, sr);
    // Two filters in series give a steeper slope than one. The first is resonant, the second
    // damped, so the peak does not build up twice.
    const float low_l = svf_with_g(fs[1], svf_with_g(fs[0], xl, g, 0.55f).low, g, 1.2f).low;
    const float low_r = svf_with_g(fs[3], svf_with_g(fs[2], xr, g, 0.55f).low, g, 1.2f).low;
    const float s = 0.35f * params_[kCinemaSub] * sine_osc(ph[10], 0.5f * f / sr);
    const float a = std::min(static_cast<float>(v.age) / (0.04f * sr), 1.0f);
    return {a * (s + 0.8f * low_l), a * (s + 0.8f * low_r)};
}

// Mixes cymbal and filtered noise against a saw tone by the noise setting, under a rising power
// curve that ends abruptly.
std::pair<float, float> Cinema::reverse(CinemaVoice& v, float t, float f) {
    const float sr = sample_rate_;
    auto& ph = v.phases;
    auto& fs = v.filters;
    const float bright = params_[kBright], noise = params_[kCinemaNoise];
    // Scales the metal with the key relative to middle C, limited to between half and three times,
    // so extreme keys still sound like a cymbal.
    const float k = std::clamp(f / 261.6f, 0.5f, 3.0f);
    constexpr float kSq[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
    float sum = 0.0f;
    // Six square waves at unrelated frequencies sum to a dense metallic spectrum, and the
    // high-pass below removes their recognisable pitches.
    for (int i = 0; i < 6; ++i) {
        ph[i] += 4.0f * k * kSq[i] / sr;
        ph[i] -= std::trunc(ph[i]);
        sum += ph[i] < 0.5f ? 1.0f : -1.0f;
    }
    const float cymbal = 0.15f * sum;
    const float mc = 5000.0f * bright + 3000.0f;
    const float mg = svf_g(mc, sr);
    const float mr = 2.0f * params_[kMetal] * svf_with_g(fs[0], cymbal, mg, 0.9f).high;
    const float na = noise_sample(v.random_state), nb = noise_sample(v.random_state);
    const float air_c = 1500.0f * std::exp2((2.5f * bright + 1.5f) * t);
    const float air_g = svf_g(air_c, sr);
    // Noise passes a fixed high-pass, then a low-pass that opens with t, so the air brightens
    // towards the end.
    const float air_l = svf_with_g(fs[2], svf_with_g(fs[1], na, mg, 1.0f).high, air_g, 0.8f).low;
    const float air_r = svf_with_g(fs[4], svf_with_g(fs[3], nb, mg, 1.0f).high, air_g, 0.8f).low;
    const float saws = saw_osc(ph[6], f, sr) + saw_osc(ph[7], 1.005f * f, sr);
    const float tone = cinema_svf(fs[5], 0.25f * saws, (8.0f * t + 1.0f) * f, 1.0f, sr).low;
    // The curve is at its loudest here, so the sound stops dead at the end of the length. That
    // sudden stop is the intended downbeat.
    if (t >= 1.0f) {
        v.gate = false;
        v.envelope = 0.0f;
        return {0.0f, 0.0f};
    }
    const float e = std::pow(t, 4.0f * params_[kCurve] + 2.0f);
    return {e * (noise * (air_l + mr) + (1.0f - noise) * tone),
            e * (noise * (air_r + mr) + (1.0f - noise) * tone)};
}

// Splits the note into short random segments, each with its own waveform, pitch, loudness and
// degree of crushing. The draws come from the voice's stream in a fixed order, so adding or moving
// one changes every pattern that a given seed produces.
std::pair<float, float> Cinema::glitch(CinemaVoice& v, float t, float f) {
    const float sr = sample_rate_;
    const float motion = params_[kCinemaMotion], grit = params_[kGrit];
    std::uint32_t& rs = v.random_state;
    if (v.glitch_countdown == 0) {
        // Average segment length: 4 ms at motion 1 and 114 ms at motion 0. The draw below varies
        // it by half in either direction.
        const float base = ((1.0f - motion) * (1.0f - motion) * 0.11f + 0.004f) * sr;
        v.glitch_countdown = static_cast<std::uint32_t>((random_unit(rs) + 0.5f) * base);
        // Silent segments are drawn like sounding ones and create the gaps. Even with density 0
        // about a quarter of them sound.
        if (random_unit(rs) < 0.75f * params_[kCinemaDensity] + 0.25f)
            v.glitch_amplitude = 0.5f + 0.5f * random_unit(rs);
        else
            v.glitch_amplitude = 0.0f;
        v.glitch_mode = static_cast<std::uint8_t>(std::min(static_cast<int>(4.0f * random_unit(rs)), 3));
        const float r5 = random_unit(rs);
        const float r6 = random_unit(rs);
        // Three in four segments are tuned to the key, from 6 semitones below it to 24 above. The
        // others take a free frequency between 1500 and 6500 Hz.
        const float hz = r6 >= 0.25f ? f * std::exp2((std::round(30.0f * r5) - 6.0f) / 12.0f)
                                     : 1500.0f + 5000.0f * random_unit(rs);
        v.glitch_increment = hz / sr;
        // Grit lowers the resolution: 13 to 17 bits at 0, but only 3 to 7 at 1. The hold below
        // repeats samples, up to about 16 at full grit, which lowers the effective sample rate.
        v.bit_depth = 4.0f * random_unit(rs) + 10.0f * (1.0f - grit) + 3.0f;
        v.hold_period = static_cast<std::uint32_t>(16.0f * grit * random_unit(rs)) + 1;
    } else {
        --v.glitch_countdown;
    }
    float& phase = v.phases[0];
    const float inc = v.glitch_increment;
    float x = 0.0f;
    switch (v.glitch_mode) {
        case 0:
            phase += std::clamp(inc, 0.000001f, 0.45f);
            phase -= std::trunc(phase);
            x = phase > 0.5f ? 0.8f : -0.8f;
            break;
        case 1: x = 0.8f * saw_dt(phase, std::clamp(inc, 0.000001f, 0.45f), sr); break;
        case 2: x = 0.7f * noise_sample(rs); break;
        default: {
            // Rises from once to nearly twice the pitch every 512 samples and then drops back,
            // which gives a chirp.
            const float sweep = 1.0f + static_cast<float>(v.age % 512) / 512.0f;
            phase += std::min(sweep * inc, 0.49f);
            phase -= std::trunc(phase);
            x = std::sin(kCinemaTwoPi * phase);
            break;
        }
    }
    const std::uint32_t period = std::max<std::uint32_t>(v.hold_period, 1);
    // A new value is taken only on multiples of the hold period and kept in between. At 3 bits q
    // is 4, so the value is rounded to steps of 0.25.
    if (v.age % period == 0) {
        const float q = std::exp2(v.bit_depth - 1.0f);
        v.held = std::round(x * q) / q;
    }
    const float y = cinema_svf(v.filters[0], v.held, 14000.0f * params_[kBright] + 1500.0f, 1.2f, sr).low;
    // A short smoothing softens the clicks where the segment loudness jumps, for instance from
    // silence to full.
    v.smooth += (y * v.glitch_amplitude - v.smooth) * 0.3f;
    // Derives the position from the pitch increment: the fraction is the same throughout a segment
    // and changes with the next one. No extra random draw is needed. The pan stays within -0.6 to
    // 0.6.
    const float spin = inc * 977.0f;
    const float pan = (spin - std::trunc(spin) - 0.5f) * 1.2f;
    if (t >= 1.0f) {
        v.gate = false;
        v.envelope = 0.0f;
    }
    return {0.7f * v.smooth * (1.0f - pan), 0.7f * v.smooth * (1.0f + pan)};
}

// Layers a drone, wind and high grains, all moved by slow random drifts. It has no end of its own
// and sounds until note_off().
std::pair<float, float> Cinema::ambience(CinemaVoice& v, float f) {
    const float sr = sample_rate_;
    auto& ph = v.phases;
    auto& fs = v.filters;
    std::uint32_t& rs = v.random_state;
    const float m = 1.0f - params_[kCinemaMotion];
    // Motion 1 gives a new drift target about every 0.4 s and motion 0 about every 3.9 s. The rate
    // sets how slowly a value glides to its target, so the movement has no steps.
    const float span = (3.5f * m + 0.4f) * sr;
    const float rate = 1.0f / ((1.5f * m + 0.2f) * sr);
    for (auto& d : v.drift) {
        if (d.countdown == 0) {
            d.target = noise_sample(rs);
            // At least 1, because the decrement right after this would wrap an unsigned 0 to a
            // huge count and freeze the drift.
            d.countdown = static_cast<std::uint32_t>(std::max((random_unit(rs) + 0.5f) * span, 1.0f));
        }
        --d.countdown;
        d.value += (d.target - d.value) * rate;
    }
    const auto D = [&](int i) { return v.drift[i].value; };
    const float detune = params_[kCinemaDetune];
    constexpr float kOffset[6] = {0.0f, 7.0f, 12.0f, 19.0f, -12.0f, 0.0f};
    const float weights[6] = {1.0f, 0.45f, 0.6f, 0.25f, 0.9f * params_[kCinemaSub], 0.8f};
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < 6; ++i) {
        // Even layers are tuned up and feed the left side, odd ones are tuned down and feed the
        // right, so the slow beating also spreads in stereo. Detune 0.5 gives 4.5 cents plus up to
        // 3 cents of drift.
        const float cents = (i % 2 == 0 ? 9.0f : -9.0f) * detune + 6.0f * detune * D(i);
        const float h = f * std::exp2((cents / 100.0f + kOffset[i]) / 12.0f);
        // Loudness uses a different drift from the pitch of the same layer, so the two do not move
        // in step.
        const float a = (0.75f + 0.25f * D((i + 3) % 6)) * weights[i];
        const float layer = a * (0.4f * saw_osc(ph[i], h, sr) + 0.6f * sine_osc(ph[6 + i], h / sr));
        (i % 2 == 0 ? left : right) += layer;
    }
    const float bright = params_[kBright];
    const float c = (0.4f * D(2) + 1.0f) * (10.0f * bright + 1.5f) * f;
    const float g = svf_g(c, sr);
    const float drone_l = svf_with_g(fs[0], 0.25f * left, g, 1.1f).low;
    const float drone_r = svf_with_g(fs[1], 0.25f * right, g, 1.1f).low;
    const float cw = 250.0f * std::exp2(bright + 1.8f * D(4) + 1.8f);
    const float gust = std::max(0.45f * D(5) + 0.55f, 0.0f);
    const float na = noise_sample(rs), nb = noise_sample(rs);
    const float gw = svf_g(cw, sr);
    const float band_l = svf_with_g(fs[2], na, gw, 0.35f).band;
    // Scaling the coefficient moves the right band slightly upwards without a second tangent,
    // which sets it apart from the left.
    const float band_r = svf_with_g(fs[3], nb, 1.07f * gw, 0.35f).band;
    const float wind = params_[kWind];
    const float wind_l = 0.5f * wind * gust * band_l, wind_r = 0.5f * wind * gust * band_r;
    // A higher noise setting turns the drone down, by at most 60%, and so brings wind and grains
    // forward.
    const float dark = 1.0f - 0.6f * params_[kCinemaNoise];
    float grains_l = 0.0f, grains_r = 0.0f;
    const float shimmer = params_[kCinemaShimmer];
    // With shimmer at 0 neither the timer nor the grains advance. Grains still active are held
    // where they are and resume if shimmer is raised.
    if (shimmer > 0.0f) {
        v.grain_timer -= 1.0f;
        if (v.grain_timer <= 0.0f) {
            // Waits between 0.4 and 1.6 times the mean gap. Density 0.5 gives 8 grains a second on
            // average, so 50 to 200 ms between them.
            v.grain_timer = (0.4f + 1.2f * random_unit(rs)) * sr / (14.0f * params_[kCinemaDensity] + 1.0f);
            for (auto& gr : v.grains) {
                // The first free slot gets the new grain. If all are busy the grain is dropped,
                // and the timer has already been reset for the next attempt.
                if (gr.active) continue;
                constexpr float kInterval[5] = {12.0f, 19.0f, 24.0f, 31.0f, 36.0f};
                // Offsets are octaves and octave-plus-fifths above the note, so the grains stay in
                // tune with the drone. The cap handles a draw of exactly 1.0.
                const float interval = kInterval[std::min(static_cast<int>(5.0f * random_unit(rs)), 4)];
                gr.length = static_cast<std::uint32_t>((0.34f * random_unit(rs) + 0.08f) * sr);
                gr.pan = 2.0f * random_unit(rs) - 1.0f;
                gr.increment = f * std::exp2(interval / 12.0f) / sr;
                gr.phase = 0.0f;
                gr.age = 0;
                // A grain of length 0 is left inactive, as the window below divides by the length.
                gr.active = gr.length > 0;
                break;
            }
        }
        for (auto& gr : v.grains) {
            if (!gr.active) continue;
            // The window is squared where it is used, so a grain fades in from zero and back to it
            // smoothly, without clicks at its ends.
            const float w = std::sin(std::numbers::pi_v<float> * static_cast<float>(gr.age) /
                                     static_cast<float>(gr.length));
            const float s = sine_osc(gr.phase, gr.increment) * w * w * shimmer * 0.18f;
            grains_l += s * (1.0f - gr.pan);
            grains_r += s * (1.0f + gr.pan);
            if (++gr.age >= gr.length) gr.active = false;
        }
    }
    const float attack = params_[kCinemaAttack];
    // Own attack, from 20 ms to about 6 s, in place of the fade in voice_frame(). The attack is
    // read live, so changing it during the rise shifts the level.
    const float o = std::min(static_cast<float>(v.age) / ((6.0f * attack * attack + 0.02f) * sr), 1.0f);
    return {2.0f * o * (wind_l + dark * drone_l + grains_l), 2.0f * o * (wind_r + dark * drone_r + grains_r)};
}

}  // namespace tovu::daw
