#include "daw/inst/drum_kit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace tovu::daw {
namespace {

constexpr float kDrumKitTwoPi = 2.0f * std::numbers::pi_v<float>;

constexpr std::array<std::string_view, kPieceParamCount> kParamNames = {
    "tune",  "decay", "tension", "hardness", "body",   "level",   "click",    "tone",
    "damp",  "purity", "sweep",  "drive",    "gate",   "analog",  "swell",    "pan",
    "strike", "shell", "wires",  "tail",     "human",  "veltune", "dynamics", "sub",
    "snap",  "ring",  "fold",    "vary",
};
enum : int {
    kTune, kDrumKitDecay, kTension, kHardness, kDrumKitBody, kDrumKitLevel, kDrumKitClick, kTone, kDrumKitDamp, kPurity,
    kDrumKitSweep, kDrumKitDrive, kDrumKitGate, kAnalog, kDrumKitSwell, kPan, kStrike, kShell, kWires, kDrumKitTail,
    kDrumKitHuman, kVeltune, kDynamics, kDrumKitSub, kSnap, kDrumKitRing, kDrumKitFold, kDrumKitVary,
};

constexpr std::array<std::string_view, 8> kPieceNames = {
    "Kick", "Snare", "Tom", "Closed Hat", "Open Hat", "Crash", "Ride", "Clap",
};
constexpr std::array<std::string_view, 8> kPrefixes = {
    "kick", "snare", "tom", "closed_hat", "open_hat", "crash", "ride", "clap",
};
constexpr std::array<std::string_view, 7> kBusOwned = {
    "bus.duck", "bus.room", "bus.glue", "bus.smash", "bus.tape", "bus.boom", "bus.air",
};

struct PieceConst {
    float base;
    float decay_c;
    float sweep_factor;
    float tail;  // seconds, or a factor of dk for the metal pieces
    float max_len;
};
constexpr std::array<PieceConst, 8> kPiece = {{
    {52.0f, 0.45f, 0.035f, 0.05f, 1.5f},
    {185.0f, 0.16f, 0.02f, 0.05f, 1.5f},
    {120.0f, 0.5f, 0.06f, 0.05f, 1.5f},
    {320.0f, 0.05f, 0.01f, 0.07f, 1.5f},
    {320.0f, 0.5f, 0.01f, 0.45f, 2.5f},
    {280.0f, 1.4f, 0.01f, 1.4f, 4.0f},
    {400.0f, 1.0f, 0.01f, 1.0f, 2.5f},
    {1000.0f, 0.0f, 0.01f, 0.0f, 1.5f},
}};

constexpr std::array<float, 8> kMembraneRatios = {1.0f,   1.593f, 2.136f, 2.296f,
                                                  2.653f, 2.918f, 3.156f, 3.5f};
constexpr std::array<float, 10> kMetalRatios = {
    2.0f * 1.0f,    2.0f * 1.4471f, 2.0f * 1.617f,  2.0f * 1.9265f, 2.0f * 2.5028f,
    2.0f * 2.6637f, 2.0f * 3.1585f, 2.0f * 3.6152f, 2.0f * 4.2127f, 2.0f * 5.0416f,
};

bool is_membrane(std::uint8_t piece) { return piece <= kTom; }
bool is_metal(std::uint8_t piece) { return piece >= kClosedHat && piece <= kRide; }

using V = KitVariant;
// Keys 35..82 in order; the toms of 41..50 are filled in below.
constexpr KitHit H(std::uint8_t piece, float semi, float dec, float noise, float click,
                   float gain, float hard, V var = V::Plain) {
    return KitHit{piece, semi, dec, noise, click, gain, hard, var};
}
const std::array<KitHit, 48> kKeyMap = [] {
    std::array<KitHit, 48> m = {
        H(kKick, -1, 0.85f, 1, 1, 0.9f, 0),          // 35
        H(kKick, 0, 1, 1, 1, 1, 0),                  // 36
        H(kSnare, 5, 0.3f, 0, 2, 0.9f, 0, V::Rim),   // 37
        H(kSnare, 0, 1, 1, 1, 1, 0),                 // 38
        H(kClap, 0, 1, 1, 1, 1, 0),                  // 39
        H(kSnare, 1, 0.9f, 1.15f, 1, 1, 0.1f),       // 40
        H(kTom, 0, 1, 1, 1, 1, 0),                   // 41
        H(kClosedHat, 0, 1, 1, 1, 1, 0),             // 42
        H(kTom, 0, 1, 1, 1, 1, 0),                   // 43
        H(kClosedHat, 0, 0.6f, 0.85f, 1, 0.75f, 0),  // 44
        H(kTom, 0, 1, 1, 1, 1, 0),                   // 45
        H(kOpenHat, 0, 1, 1, 1, 1, 0),               // 46
        H(kTom, 0, 1, 1, 1, 1, 0),                   // 47
        H(kTom, 0, 1, 1, 1, 1, 0),                   // 48
        H(kCrash, 0, 1, 1, 1, 1, 0),                 // 49
        H(kTom, 0, 1, 1, 1, 1, 0),                   // 50
        H(kRide, 0, 1, 1, 1, 1, 0),                  // 51
        H(kCrash, -1, 0.55f, 1.4f, 1, 1, 0.15f),     // 52
        H(kRide, 5, 0.5f, 1, 1, 1, 0, V::Bell),      // 53
        H(kClosedHat, 4, 1.8f, 1.3f, 1, 1, 0.1f),    // 54
        H(kCrash, 6, 0.3f, 1, 1, 0.9f, 0),           // 55
        H(kClosedHat, 0, 4, 1, 1, 0.8f, 0, V::Cowbell),   // 56
        H(kCrash, 2, 0.85f, 1, 1, 1, 0),             // 57
        H(kOpenHat, -3, 1.6f, 1.2f, 1, 1, 0),        // 58
        H(kRide, 1, 0.9f, 1, 1, 1, 0),               // 59
        H(kTom, 19, 0.3f, 1, 1, 1, 0.2f),            // 60
        H(kTom, 15, 0.3f, 1, 1, 1, 0.2f),            // 61
        H(kTom, 13, 0.25f, 1, 1, 1, 0.2f),           // 62
        H(kTom, 12, 0.4f, 1, 1, 1, 0.15f),           // 63
        H(kTom, 7, 0.45f, 1, 1, 1, 0.15f),           // 64
        H(kTom, 17, 0.4f, 1, 1, 1, 0.35f),           // 65
        H(kTom, 13, 0.4f, 1, 1, 1, 0.35f),           // 66
        H(kClosedHat, 5, 3, 1, 1, 0.7f, 0, V::Cowbell),   // 67
        H(kClosedHat, 1, 3, 1, 1, 0.7f, 0, V::Cowbell),   // 68
        H(kClosedHat, 6, 0.8f, 1.2f, 1, 0.8f, 0),    // 69
        H(kClosedHat, 8, 0.7f, 1.2f, 1, 0.7f, 0),    // 70
        H(kOpenHat, 14, 0.25f, 0.6f, 1, 0.6f, 0),    // 71
        H(kOpenHat, 14, 0.25f, 0.6f, 1, 0.6f, 0),    // 72
        H(kOpenHat, 4, 0.3f, 1.1f, 1, 0.7f, 0),      // 73
        H(kOpenHat, 4, 0.3f, 1.1f, 1, 0.7f, 0),      // 74
        H(kTom, 30, 0.07f, 1, 1.5f, 0.8f, 0.4f),     // 75
        H(kTom, 21, 0.1f, 1, 1.5f, 0.8f, 0.3f),      // 76
        H(kTom, 21, 0.1f, 1, 1.5f, 0.8f, 0.3f),      // 77
        H(kTom, 10, 0.3f, 1, 1, 1, 0),               // 78
        H(kTom, 10, 0.3f, 1, 1, 1, 0),               // 79
        H(kRide, 16, 0.4f, 0.15f, 1, 0.6f, 0, V::Bell),   // 80
        H(kRide, 16, 0.4f, 0.15f, 1, 0.6f, 0, V::Bell),   // 81
        H(kClosedHat, 3, 1, 1.2f, 1, 0.8f, 0),       // 82
    };
    for (int key : {41, 43, 45, 47, 48, 50})
        m[key - 35].semitones = static_cast<float>(key - 45) * 1.3f;
    return m;
}();

float drum_kit_wrap(float p) { return p - std::trunc(p); }
float sin2pi(float p) { return std::sin(kDrumKitTwoPi * p); }
float decay_coeff(float seconds, float sr) { return std::exp(-6.9f / (seconds * sr)); }

float drum_kit_follow(float e, float k, float attack, float release, float sr) {
    const float time = k > e ? attack : release;
    return e + (1.0f - std::exp(-1.0f / (time * sr))) * (k - e);
}

// True when nothing the voice can still produce would reach -100 dB: the
// modes have rung out and every envelope scaling the piece's other layers
// has decayed. Such voices are freed instead of ringing on in silence until
// their maximum length.
bool voice_spent(const DrumVoice& v) {
    constexpr float kTiny = 1e-5f;
    const DrumModes& m = v.modes;
    for (int i = 0; i < m.count; ++i)
        if (std::fabs(m.re[i]) + std::fabs(m.im[i]) >= 0.1f * kTiny) return false;
    const PieceParams& p = v.p;
    switch (v.piece) {
        case kKick:
        case kTom: return p[kDrumKitSub] <= 0.0f || v.env_body < kTiny;
        case kSnare:
            return v.env_snare < kTiny && (p[kDrumKitSub] <= 0.0f || v.env_body < kTiny) &&
                   (p[kAnalog] <= 0.0f || (v.env_011 < kTiny && v.env_007 < kTiny));
        case kClap: return v.env_clap < kTiny;
        default: return v.env_metal < kTiny;
    }
}

// The longest stretch the ring-out test looks over: a run of frames.
constexpr float kFadeFrames = 64.0f;

// False when the voice surely does not ring out at any of its checks in the
// next `frames` frames (at most kFadeFrames): it is still too young, or a
// mode or an envelope that voice_spent reads stays above its threshold. A
// mode without input shrinks by its radius per frame and an envelope by its
// coefficient at most, so over the stretch by no more than their fades over
// a whole run; both bounds are halved against rounding. True otherwise,
// which only means that the render has to look.
bool may_ring_out(const DrumVoice& v, std::size_t frames, float sr) {
    const float ahead = static_cast<float>(frames);
    if (v.t + (ahead + 1.0f) / sr < 0.0499f) return false;
    if (!v.prepared || v.exc_count > 0) return true;
    constexpr float kTiny = 1e-5f;
    const DrumModes& m = v.modes;
    for (int i = 0; i < m.count; ++i) {
        const float mag = std::sqrt(m.re[i] * m.re[i] + m.im[i] * m.im[i]);
        if (0.5f * mag * v.mode_fade[i] >= 0.1f * kTiny) return false;
    }
    const auto stays = [](float env, float fade) { return 0.5f * env * fade >= kTiny; };
    const PieceParams& p = v.p;
    switch (v.piece) {
        case kKick:
        case kTom: return p[kDrumKitSub] <= 0.0f || !stays(v.env_body, v.fade_body);
        case kSnare:
            return !stays(v.env_snare, v.fade_snare) &&
                   (p[kDrumKitSub] <= 0.0f || !stays(v.env_body, v.fade_body)) &&
                   (p[kAnalog] <= 0.0f || (!stays(v.env_011, v.fade_011) && !stays(v.env_007, v.fade_007)));
        case kClap: return !stays(v.env_clap, v.fade_clap);
        default: return !stays(v.env_metal, v.fade_metal);
    }
}

// Decayed envelopes and filter states are zeroed before they turn
// subnormal, where every arithmetic step on them costs many times more. The
// modes, and the filters run ahead over the frames (`ahead`, `body_ahead`),
// are zeroed where they are stepped.
void flush_tiny(DrumVoice& v, const OversampledSvf* ahead, const OversampledSvf* body_ahead) {
    constexpr float kFloor = 1e-25f;
    for (float* e : {&v.env_body, &v.env_metal, &v.env_snare, &v.env_clap, &v.env_011, &v.env_007,
                     &v.env_60, &v.env_004})
        if (*e < kFloor) *e = 0.0f;
    for (OversampledSvf* f : {&v.filt_a, &v.filt_b, &v.filt_c}) {
        if (f == ahead || f == body_ahead) continue;
        if (std::fabs(f->low) < kFloor) f->low = 0.0f;
        if (std::fabs(f->band) < kFloor) f->band = 0.0f;
    }
}

bool is_cowbell(const DrumVoice& v) { return is_metal(v.piece) && v.hit.variant == V::Cowbell; }

// A kick or tom playing nothing but its modes and click: no sub or fold,
// its snap and swell over, no gate.
bool plain_membrane(const DrumVoice& v) {
    const PieceParams& p = v.p;
    return (v.piece == kKick || v.piece == kTom) && p[kDrumKitSub] <= 0.0f && p[kDrumKitFold] <= 0.0f &&
           (p[kSnap] <= 0.0f || v.t >= 0.03f) && v.swell >= 1.0f && v.gate_time < 0.0f;
}

// A hat, crash, ride or cowbell playing nothing but its modes, its filtered
// noise (a cowbell: its body filter) and its envelope: no analog layer,
// fold or gate, its snap and swell over; not the ride's bell.
bool plain_metal(const DrumVoice& v) {
    const PieceParams& p = v.p;
    return is_metal(v.piece) && v.hit.variant != V::Bell && (v.hit.variant == V::Cowbell || p[kAnalog] <= 0.0f) &&
           p[kDrumKitFold] <= 0.0f && (p[kSnap] <= 0.0f || v.t >= 0.03f) && v.swell >= 1.0f && v.gate_time < 0.0f;
}

// A snare playing nothing but its modes, its filtered noise and its clicks:
// not the rim, no sub, analog layer, fold or gate, its snap and swell over.
bool plain_snare(const DrumVoice& v) {
    const PieceParams& p = v.p;
    return v.piece == kSnare && v.hit.variant != V::Rim && p[kDrumKitSub] <= 0.0f && p[kAnalog] <= 0.0f &&
           p[kDrumKitFold] <= 0.0f && (p[kSnap] <= 0.0f || v.t >= 0.03f) && v.swell >= 1.0f && v.gate_time < 0.0f;
}

// Whether the voice's noise filter can run ahead of its frames: its input
// is known before the frame's other work, and the frame takes one sample
// of it.
bool filtered_ahead(const DrumVoice& v) {
    switch (v.piece) {
        case kSnare:
        case kClap: return true;
        case kKick:
        case kTom: return false;
        // An analog hat, crash or ride takes its high-pass a second sample
        // in each frame.
        default: return v.hit.variant == V::Cowbell || v.p[kAnalog] <= 0.0f;
    }
}

// What the soft clip's output is divided by: the drive's gain taken back.
float drive_divisor(const DrumVoice& v) { return 1.0f + 1.5f * v.p[kDrumKitDrive]; }

// The frame's output of a voice from voice_step's clip input.
float drum_voice_output(const DrumVoice& v, float clip_in) {
    const float y = drum_soft_clip(clip_in);
    return v.p[kDrumKitDrive] > 0.0f ? y / drive_divisor(v) : y;
}

enum BusIdx { kDuck, kRoom, kGlue, kSmash, kTape, kBoom, kAir };

}  // namespace

std::optional<KitHit> membrane_key_map(std::uint8_t key) {
    if (key < 35 || key > 82) return std::nullopt;
    return kKeyMap[key - 35];
}

std::span<const std::string_view> piece_param_names() { return kParamNames; }
std::span<const std::string_view> kit_piece_names() { return kPieceNames; }
std::span<const std::string_view> kit_piece_prefixes() { return kPrefixes; }

PieceParams piece_defaults(std::uint8_t piece) {
    PieceParams p = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.9f, 0.5f, 0.5f, 0.0f, 0.0f,
                     0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f,
                     0.15f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    switch (piece) {
        case kKick: p[kTune] = 0.45f; break;
        case kSnare: p[kDrumKitBody] = 0.55f; break;
        case kTom: p[kPan] = 0.42f; break;
        case kClosedHat: p[kHardness] = 0.8f; p[kPan] = 0.62f; break;
        case kCrash: p[kPan] = 0.35f; break;
        case kRide: p[kPan] = 0.66f; break;
        default: break;
    }
    return p;
}

DrumKit::DrumKit(float sample_rate)
    : sample_rate_(std::isfinite(sample_rate) && sample_rate >= 45.0f ? sample_rate : 48000.0f) {
    for (std::uint8_t i = 0; i < 8; ++i) {
        pieces_[i] = piece_defaults(i);
        inserts_[i] = insert_chain_new(sample_rate_);
    }
    bus_.values[kBoom] = 0.5f;
    bus_.values[kAir] = 0.5f;
    bus_state_.room = insert_chain_new(sample_rate_);
}

float DrumKit::draw() {
    std::uint32_t x = rng_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng_ = x;
    // Computed in double: a float product would round the top states to 1.
    return static_cast<float>(2.0 * static_cast<double>(x) / 4294967296.0 - 1.0);
}

void DrumKit::note_on(std::uint8_t key, float velocity) {
    const auto hit = membrane_key_map(key);
    if (!hit) return;
    trigger(hit->piece, velocity, *hit);
}

void DrumKit::all_notes_off() {
    for (auto& v : voices_) v.active = false;
}

void DrumKit::mode_angles(const DrumVoice& v, float* cos_w, float* sin_w) const {
    const float sr = sample_rate_;
    const DrumModes& m = v.modes;
    for (int i = 0; i < m.count; ++i) {
        const float w = kDrumKitTwoPi * std::min(m.ratio[i] * v.f * v.m, 0.45f * sr) / sr;
        cos_w[i] = std::cos(w);
        sin_w[i] = std::sin(w);
    }
}

void DrumKit::trigger(std::uint8_t piece, float velocity, const KitHit& h) {
    piece = std::min<std::uint8_t>(piece, 7);
    if (piece == kClosedHat && h.variant == V::Plain)
        for (auto& v : voices_)
            if (v.active && v.piece == kOpenHat && v.hit.variant == V::Plain) v.active = false;

    DrumVoice* slot = nullptr;
    for (auto& v : voices_)
        if (!v.active) {
            slot = &v;
            break;
        }
    if (!slot) {
        reuse_ = (reuse_ + 1) % kVoices;
        slot = &voices_[reuse_];
    }
    DrumVoice& v = *slot;
    v = DrumVoice{};

    PieceParams p = pieces_[piece];
    const float u1 = draw();
    if (p[kDrumKitVary] > 0.0f) {
        const float u2 = draw();
        const float u3 = draw();
        const float u4 = draw();
        const float vary = p[kDrumKitVary];
        p[kHardness] = std::clamp(p[kHardness] + 0.25f * vary * u3, 0.0f, 1.0f);
        p[kDrumKitDecay] = std::clamp(p[kDrumKitDecay] * (1.0f + 0.3f * vary * u2), 0.0f, 1.0f);
        p[kDrumKitLevel] = p[kDrumKitLevel] * (1.0f + 0.18f * vary * u4);
    }
    v.piece = piece;
    v.p = p;
    v.hit = h;
    v.active = true;
    v.prepared = false;

    const PieceConst& pc = kPiece[piece];
    v.noise = h.noise_scale * std::exp2(2.0f * p[kWires] - 1.0f);
    // NaN velocity counts as silence.
    const float vel = velocity > 0.0f ? std::min(velocity, 1.0f) : 0.0f;
    v.vc = std::pow(vel, std::exp2(2.0f * p[kDynamics] - 1.0f));
    v.he = std::clamp(0.75f * p[kHardness] + 0.25f * v.vc + h.hardness_offset, 0.0f, 1.0f);
    v.exc_count = static_cast<int>((1.0f - v.he) * 24.0f) + 2;
    v.exc_amount = 0.02f + 0.93f * v.he;
    v.exc = 0.0f;
    if (piece == kClap) {
        v.f = 1000.0f;
    } else {
        v.f = pc.base * std::exp2(1.6f * (p[kTune] - 0.5f)) * std::exp2(h.semitones / 12.0f) *
              (1.0f + 0.1f * p[kDrumKitHuman] * u1) * std::exp2(0.5f * p[kVeltune] * (v.vc - 0.5f));
    }
    v.pitch_factor = std::exp2(1.6f * (p[kTune] - 0.5f)) * std::exp2(h.semitones / 12.0f);
    const float dk = (1.9f * p[kDrumKitDecay] + 0.35f) * h.decay_scale;
    const float bd = pc.decay_c * dk;
    v.body_time = std::max(1.5f * bd, 0.05f);
    switch (piece) {
        case kKick: v.sweep_a = 2.4f * p[kTension] + 0.3f; break;
        case kSnare: v.sweep_a = 0.35f * p[kTension]; break;
        case kTom: v.sweep_a = 0.7f * p[kTension] + 0.1f; break;
        default: v.sweep_a = 0.0f; break;
    }
    v.sweep_t = (1.6f * p[kDrumKitSweep] + 0.2f) * pc.sweep_factor;
    v.m = 1.0f + v.sweep_a;
    v.modal_gain = 1.0f + 1.3f * p[kPurity];

    DrumModes& modes = v.modes;
    modes.count = 0;
    if (is_membrane(piece)) {
        const int n = piece == kKick ? 5 : (piece == kSnare ? 8 : 7);
        for (int i = 0; i < n; ++i) {
            const float tilt = std::max(1.0f + 1.2f * (p[kStrike] - 0.5f) * i, 0.05f);
            const int at = modes.count++;
            modes.amp[at] = tilt / (1.0f + 0.9f * i) * (i >= 1 ? 1.0f - p[kPurity] : 1.0f);
            modes.decay[at] = bd / (1.0f + (2.5f * p[kDrumKitDamp] + 0.7f) * i);
            modes.ratio[at] = kMembraneRatios[i];
        }
        if (p[kShell] > 0.0f) {
            const int at = modes.count++;
            modes.ratio[at] = 0.62f;
            modes.amp[at] = 0.9f * p[kShell];
            modes.decay[at] = 1.3f * bd;
        }
    } else if (is_metal(piece)) {
        for (int i = 0; i < 10; ++i) {
            const float tilt = std::max(1.0f + 1.2f * (p[kStrike] - 0.5f) * i, 0.05f);
            const int at = modes.count++;
            modes.amp[at] = tilt * 0.6f / (1.0f + 0.25f * i);
            modes.decay[at] = bd / (1.0f + 0.15f * i);
            modes.ratio[at] = kMetalRatios[i];
        }
    }
    // The radii hold for the hit; the sweep retunes only the angles.
    for (int i = 0; i < modes.count; ++i)
        modes.r[i] = std::exp(-6.9f / (std::max(modes.decay[i], 0.005f) * sample_rate_));
    mode_angles(v, modes.cos_w.data(), modes.sin_w.data());

    const float tail_f = std::exp2(2.0f * p[kDrumKitTail] - 1.0f);
    v.snare_time = (0.55f * p[kDrumKitDecay] + 0.1f) * h.decay_scale * tail_f;
    if (piece == kClap)
        v.tail_time = tail_f * (0.2f * p[kDrumKitDecay] + 0.14f);
    else if (is_metal(piece))
        v.tail_time = tail_f * pc.tail * dk;
    else
        v.tail_time = tail_f * pc.tail;
    v.swell_time = 0.12f * p[kDrumKitSwell] * p[kDrumKitSwell];
    v.swell = v.swell_time > 0.0f ? 0.0f : 1.0f;
    v.gate_time = p[kDrumKitGate] > 0.001f ? 0.4f * p[kDrumKitGate] + 0.03f : -1.0f;
    v.pan_pos = std::clamp(2.0f * p[kPan] - 1.0f, -1.0f, 1.0f);
    v.filt_a.mode = kSvfBandPass;
    v.filt_b.mode = kSvfHighPass;
    v.filt_c.mode = kSvfBandPass;
    v.env_metal = 1.0f;
    v.env_snare = 1.0f;
}

void DrumKit::prepare(DrumVoice& v) {
    const float sr = sample_rate_;
    v.c_snare = decay_coeff(std::max(v.snare_time, 0.01f), sr);
    v.c_metal = decay_coeff(std::max(v.tail_time, 0.01f), sr);
    v.c_clap = decay_coeff(std::max(v.tail_time, 0.05f), sr);
    v.c_body = decay_coeff(v.body_time, sr);
    v.c_011 = decay_coeff(0.11f, sr);
    v.c_007 = decay_coeff(0.07f, sr);
    v.c_60 = std::exp(-60.0f / sr);
    v.c_004 = decay_coeff(0.04f, sr);
    v.env_body = v.env_011 = v.env_007 = v.env_60 = v.env_004 = v.env_clap = 1.0f;
    const float a = (v.pan_pos + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    v.gain_l = std::cos(a);
    v.gain_r = std::sin(a);
    static_assert(static_cast<float>(kRun) <= kFadeFrames);
    const DrumModes& m = v.modes;
    for (int i = 0; i < m.count; ++i) v.mode_fade[i] = std::pow(m.r[i], kFadeFrames);
    v.fade_body = std::pow(v.c_body, kFadeFrames);
    v.fade_metal = std::pow(v.c_metal, kFadeFrames);
    v.fade_snare = std::pow(v.c_snare, kFadeFrames);
    v.fade_clap = std::pow(v.c_clap, kFadeFrames);
    v.fade_011 = std::pow(v.c_011, kFadeFrames);
    v.fade_007 = std::pow(v.c_007, kFadeFrames);
    v.prepared = true;
}

namespace {

// Frames k .. steps - 1 of a modes' input row zero, where frames 0 .. k - 1
// have just taken the excitation; `zeroed` counts the row's frames from its
// start that are zero.
void zero_input_from(float* input, std::size_t k, std::size_t steps, std::size_t& zeroed) {
    const std::size_t from = std::max(k, zeroed);
    if (from < steps) std::fill(input + from, input + steps, 0.0f);
    zeroed = k > 0 ? 0 : std::max(zeroed, steps);
}

}  // namespace

int DrumKit::excite_ahead(DrumVoice& v, const float* excitation, std::size_t steps, float* input,
                          std::size_t& zeroed, DrumModeTuning* tunings, float* sweep_out) {
    const float sr = sample_rate_;
    if (!v.prepared) prepare(v);
    const std::uint8_t piece = v.piece;
    // The excitation and the sweep's retuning frame by frame, at the age
    // and step count voice_step moves on.
    int tuning_count = 0;
    if (!(v.sweep_a > 0.0f)) {
        // No sweep: neither the age nor the count is read.
        std::size_t k = 0;
        for (; k < steps && v.exc_count > 0; ++k) {
            --v.exc_count;
            const float x = is_membrane(piece) ? 1.0f : *excitation++;
            v.exc += v.exc_amount * (x - v.exc);
            input[k] = v.exc;
        }
        zero_input_from(input, k, steps, zeroed);
        std::fill(sweep_out, sweep_out + steps, 1.0f);
        return 0;
    }
    // The excitation's frames, then none.
    std::size_t k = 0;
    {
        const float amount = v.exc_amount;
        float exc = v.exc;
        for (; k < steps && v.exc_count > 0; ++k) {
            --v.exc_count;
            const float x = is_membrane(piece) ? 1.0f : *excitation++;
            exc += amount * (x - exc);
            input[k] = exc;
        }
        v.exc = exc;
    }
    zero_input_from(input, k, steps, zeroed);
    // Once the factor has rounded to 1 it stays there: from one retuning to
    // the next the age grows by 16 frames (less 16 half-units of its last
    // place, far under a frame at any age a hit reaches), so the sweep's
    // term a e^(-t / T) shrinks by a factor under e^(-16 / (rate T)), below
    // 1 - 1e-4 at rates up to 384 kHz (T is at most 0.108 s): far more than
    // the power's and the product's rounding, so no later term lifts
    // 1 + term above 1, and no retuning is taken.
    if (v.m == 1.0f && sr <= 384000.0f) {
        std::fill(sweep_out, sweep_out + steps, 1.0f);
        return 0;
    }
    // The retunings fall on the frames after which the step count is a
    // multiple of 16, each at the age before that frame's step; the age is
    // stepped frame by frame to there and the pitch factor held between.
    const float step = 1.0f / sr;
    float t = v.t;
    std::size_t at = (16u - (v.counter + 1u) % 16u) % 16u;  // the first such frame
    std::size_t aged = 0, held_from = 0;
    for (; at < steps; at += 16) {
        for (; aged < at; ++aged) t += step;
        const float m = 1.0f + v.sweep_a * std::exp(-t / v.sweep_t);
        // A sweep that has settled (its factor rounds to the one the modes
        // were tuned for) would give them the angles they hold.
        if (std::bit_cast<std::uint32_t>(m) != std::bit_cast<std::uint32_t>(v.m)) {
            std::fill(sweep_out + held_from, sweep_out + at, v.m);
            held_from = at;
            v.m = m;
            DrumModeTuning& tuning = tunings[tuning_count++];
            tuning.frame = at;
            mode_angles(v, tuning.cos_w.data(), tuning.sin_w.data());
        }
    }
    std::fill(sweep_out + held_from, sweep_out + steps, v.m);
    return tuning_count;
}

void DrumKit::ring_ahead(DrumVoice& v, std::size_t steps, const float* sweep, float* modal_out) {
    const float sr = sample_rate_;
    const PieceParams& p = v.p;
    const bool ring = v.piece != kClap && p[kDrumKitRing] > 0.0f;
    for (std::size_t k = 0; k < steps; ++k) {
        float modal = modal_out[k] * v.modal_gain;
        if (ring) {
            v.ph_ring = drum_kit_wrap(v.ph_ring + 1.47f * v.f * sweep[k] / sr);
            modal *= (1.0f - p[kDrumKitRing]) + 1.6f * p[kDrumKitRing] * sin2pi(v.ph_ring);
        }
        modal_out[k] = modal;
    }
}

void DrumKit::filter_ahead(DrumVoice* const* voices, const bool* body, const float* const* noise,
                           const float* const* modal, const std::size_t* steps, float* const* out, int count) {
    const float sr = sample_rate_;
    DrumFilterLanes lanes;
    lanes.count = count;
    alignas(16) float in[DrumFilterLanes::kMax][kRun];
    for (int j = 0; j < count; ++j) {
        DrumVoice& v = *voices[j];
        const PieceParams& p = v.p;
        const float tf = 0.6f + 0.8f * p[kTone];
        float cutoff = 0.0f, resonance = 0.0f;
        OversampledSvf* f = &v.filt_a;
        HeldFilterMap* held = &v.noise_map;
        const std::size_t n = steps[j];
        const float* input = in[j];  // the drawn noise itself where it goes in as it is
        if (body[j]) {
            // The cowbell's two square oscillators, as voice_step moved them.
            const float pf = v.pitch_factor;
            f = &v.filt_c;
            held = &v.body_map;
            cutoff = 1500.0f * pf * tf;
            resonance = 0.55f;
            const float step_a = 540.0f * pf / sr, step_b = 800.0f * pf / sr;
            float ph_a = v.ph_cow_a, ph_b = v.ph_cow_b;
            if (step_a >= 0.0f && step_b >= 0.0f && step_a < 1.0f && step_b < 1.0f && ph_a >= 0.0f &&
                ph_b >= 0.0f && ph_a < 1.0f && ph_b < 1.0f) {
                // A phase in [0, 1) and a step under one: the sum is under
                // two, and taking its whole part away is taking one away
                // from a sum of one or more (exactly), which keeps the
                // phase in [0, 1).
                for (std::size_t k = 0; k < n; ++k) {
                    const float sum_a = ph_a + step_a, sum_b = ph_b + step_b;
                    ph_a = sum_a >= 1.0f ? sum_a - 1.0f : sum_a;
                    ph_b = sum_b >= 1.0f ? sum_b - 1.0f : sum_b;
                    const float square = (ph_a < 0.5f ? 1.0f : -1.0f) + (ph_b < 0.5f ? 1.0f : -1.0f);
                    in[j][k] = 0.5f * square;
                }
            } else {
                for (std::size_t k = 0; k < n; ++k) {
                    ph_a = drum_kit_wrap(ph_a + step_a);
                    ph_b = drum_kit_wrap(ph_b + step_b);
                    const float square = (ph_a < 0.5f ? 1.0f : -1.0f) + (ph_b < 0.5f ? 1.0f : -1.0f);
                    in[j][k] = 0.5f * square;
                }
            }
            v.ph_cow_a = ph_a;
            v.ph_cow_b = ph_b;
        } else {
            switch (v.piece) {
                case kSnare:
                    cutoff = (4200.0f + 3000.0f * v.he) * tf;
                    resonance = 0.35f;
                    for (std::size_t k = 0; k < n; ++k)
                        in[j][k] = noise[j][k] * (0.4f + 0.6f * std::min(std::fabs(modal[j][k]), 1.0f));
                    break;
                case kClap:
                    cutoff = (1100.0f + 1800.0f * p[kTune]) * tf;
                    resonance = 0.5f;
                    input = noise[j];
                    break;
                default:
                    f = &v.filt_b;
                    cutoff = (6000.0f + 3000.0f * v.he) * tf;
                    resonance = 0.2f;
                    input = noise[j];
                    break;
            }
        }
        if (!(cutoff == f->cached_cutoff) || !(sr == f->cached_rate)) oversampled_svf_retune(*f, cutoff, sr);
        const float q = 2.0f * (1.0f - std::min(resonance, 0.95f));
        // The coefficient holds for the hit: the map is made once.
        if (!(held->coeff == f->coeff && held->q == q)) {
            held->map = svf_four_step_map(f->coeff, q);
            held->coeff = f->coeff;
            held->q = q;
        }
        lanes.filter[j] = f;
        lanes.q[j] = q;
        lanes.map[j] = &held->map;
        lanes.in[j] = input;
        lanes.out[j] = out[j];
        lanes.steps[j] = n;
        lanes.counter[j] = v.counter;
    }
    drum_filter_lanes(lanes);
}

namespace {

// The frames to the next at which a voice's step count, counted on from
// `counter`, is a multiple of 32 (that frame included), at most `left`.
std::size_t frames_to_check(std::uint32_t counter, std::size_t left) {
    return std::min<std::size_t>(left, ((31u - (counter & 31u)) & 31u) + 1u);
}

}  // namespace

void DrumKit::membrane_frames(DrumVoice& v, const float* modal, std::size_t steps, const float* clicks,
                              float* out, std::size_t last) {
    // voice_step's operations for what such a hit plays: no sub, snap,
    // swell, gate or fold; the state in locals, written back where the
    // render's checks read it. The frames go in stretches up to each
    // check: past the clicks the age and the envelopes step frame by frame
    // on their own (each a chain of its own), and the outputs of the
    // stretch, which read neither, after them.
    const float sr = sample_rate_;
    const PieceParams& p = v.p;
    const float scale = 0.6f + 0.6f * p[kDrumKitBody];
    const float K = v.hit.click_scale * p[kDrumKitClick];
    const float level = v.vc * p[kDrumKitLevel] * v.hit.gain * 1.0f;
    const bool driven = p[kDrumKitDrive] > 0.0f;
    const float drive = 1.0f + 5.0f * p[kDrumKitDrive];
    const float max_len = kPiece[v.piece].max_len;
    const float step = 1.0f / sr;
    const float c_body = v.c_body, c_004 = v.c_004, c_011 = v.c_011, c_007 = v.c_007, c_60 = v.c_60;
    float t = v.t;
    float body = v.env_body, e004 = v.env_004, e011 = v.env_011, e007 = v.env_007, e60 = v.env_60;
    std::uint32_t counter = v.counter;
    for (std::size_t k = 0; k < steps;) {
        const std::size_t end = k + frames_to_check(counter, steps - k);
        std::size_t j = k;
        bool ends = false;
        if (t < 0.004f) {
            for (; j < end;) {
                float sig = modal[j] * scale;
                if (t < 0.004f) sig += *clicks++ * 0.5f * K * (v.he + 0.4f) * (1.0f - t / 0.004f);
                t += step;
                body *= c_body;
                e004 *= c_004;
                e011 *= c_011;
                e007 *= c_007;
                e60 *= c_60;
                float y = 0.0f + sig;
                y *= level;
                out[j++] = driven ? y * drive : y;
                if (t > max_len) {
                    ends = true;
                    break;
                }
            }
        } else {
            for (; j < end;) {
                t += step;
                body *= c_body;
                e004 *= c_004;
                e011 *= c_011;
                e007 *= c_007;
                e60 *= c_60;
                ++j;
                if (t > max_len) {
                    ends = true;
                    break;
                }
            }
            if (driven)
                for (std::size_t i = k; i < j; ++i) out[i] = ((0.0f + modal[i] * scale) * level) * drive;
            else
                for (std::size_t i = k; i < j; ++i) out[i] = (0.0f + modal[i] * scale) * level;
        }
        counter += static_cast<std::uint32_t>(j - k);
        k = j;
        v.t = t;
        v.env_body = body, v.env_004 = e004, v.env_011 = e011, v.env_007 = e007, v.env_60 = e60;
        v.counter = counter;
        if (ends) v.active = false;
        if ((counter & 31u) == 0) {
            flush_tiny(v, nullptr, nullptr);
            body = v.env_body, e004 = v.env_004, e011 = v.env_011, e007 = v.env_007, e60 = v.env_60;
            // A voice rings out only at the last frame of the draws.
            if (k == last && v.active && v.t > 0.05f && std::fabs(drum_voice_output(v, out[k - 1])) < 1e-5f &&
                voice_spent(v))
                v.active = false;
        }
        if (!v.active) break;
    }
}

void DrumKit::metal_frames(DrumVoice& v, const float* modal, const float* filtered, const float* bell_body,
                           std::size_t steps, float* out, std::size_t last) {
    // voice_step's operations for what such a hit plays: no analog layer,
    // snap, swell, gate or fold; the state in locals, written back where the
    // render's checks read it. As for the kicks: the age and the envelopes
    // frame by frame up to each check, keeping the two envelopes the
    // outputs read, then the stretch's outputs.
    const float sr = sample_rate_;
    const PieceParams& p = v.p;
    const float body = p[kDrumKitBody];
    const bool cowbell = v.hit.variant == V::Cowbell;
    const float hiss = v.swell * v.noise;
    const float hiss_scale = 1.0f + 1.4f * (1.0f - body);
    const float tone_scale = std::max(body, 0.3f);
    const float level = v.vc * p[kDrumKitLevel] * v.hit.gain * 1.0f;
    const bool driven = p[kDrumKitDrive] > 0.0f;
    const float drive = 1.0f + 5.0f * p[kDrumKitDrive];
    const float max_len = kPiece[v.piece].max_len;
    const float step = 1.0f / sr;
    const float c_metal = v.c_metal, c_body = v.c_body, c_004 = v.c_004, c_011 = v.c_011, c_007 = v.c_007,
                c_60 = v.c_60;
    float t = v.t;
    float metal = v.env_metal;
    float body_env = v.env_body, e004 = v.env_004, e011 = v.env_011, e007 = v.env_007, e60 = v.env_60;
    std::uint32_t counter = v.counter;
    // Each frame's metal envelope (after its step) and, for a cowbell, its
    // 4 ms envelope (before its step).
    alignas(16) float metal_at[kRun], e004_at[kRun];
    for (std::size_t k = 0; k < steps;) {
        const std::size_t end = k + frames_to_check(counter, steps - k);
        std::size_t j = k;
        bool ends = false;
        for (; j < end;) {
            metal *= c_metal;
            metal_at[j] = metal;
            e004_at[j] = e004;
            t += step;
            body_env *= c_body;
            e004 *= c_004;
            e011 *= c_011;
            e007 *= c_007;
            e60 *= c_60;
            ++j;
            if (t > max_len) {
                ends = true;
                break;
            }
        }
        if (cowbell)
            for (std::size_t i = k; i < j; ++i)
                out[i] = 0.15f * modal[i] + 2.4f * bell_body[i] * (0.35f + 0.65f * e004_at[i]);
        else
            for (std::size_t i = k; i < j; ++i)
                out[i] = hiss * filtered[i] * hiss_scale + 0.9f * modal[i] * tone_scale;
        if (driven)
            for (std::size_t i = k; i < j; ++i) out[i] = ((0.0f + out[i] * metal_at[i]) * level) * drive;
        else
            for (std::size_t i = k; i < j; ++i) out[i] = (0.0f + out[i] * metal_at[i]) * level;
        counter += static_cast<std::uint32_t>(j - k);
        k = j;
        v.t = t;
        v.env_metal = metal;
        v.env_body = body_env, v.env_004 = e004, v.env_011 = e011, v.env_007 = e007, v.env_60 = e60;
        v.counter = counter;
        if (ends) v.active = false;
        if ((counter & 31u) == 0) {
            flush_tiny(v, &v.filt_b, cowbell ? &v.filt_c : nullptr);
            metal = v.env_metal;
            body_env = v.env_body, e004 = v.env_004, e011 = v.env_011, e007 = v.env_007, e60 = v.env_60;
            // A voice rings out only at the last frame of the draws.
            if (k == last && v.active && v.t > 0.05f && std::fabs(drum_voice_output(v, out[k - 1])) < 1e-5f &&
                voice_spent(v))
                v.active = false;
        }
        if (!v.active) break;
    }
}

void DrumKit::snare_frames(DrumVoice& v, const float* modal, const float* filtered, std::size_t steps,
                            const float* clicks, float* out, std::size_t last) {
    // voice_step's operations for what such a hit plays: no rim, sub, snap,
    // swell, analog layer, gate or fold; the state in locals, written back
    // where the render's checks read it. As for the kicks: past the clicks
    // the age and the envelopes frame by frame up to each check, keeping the
    // snare envelope the outputs read, then the stretch's outputs.
    const float sr = sample_rate_;
    const PieceParams& p = v.p;
    const float body = p[kDrumKitBody];
    const float tone = 0.5f + 0.5f * body;
    const float hiss = v.noise * (0.4f + 1.2f * (1.0f - body));
    const float swell = v.swell;
    const float K = v.hit.click_scale * p[kDrumKitClick];
    const float level = v.vc * p[kDrumKitLevel] * v.hit.gain * 1.0f;
    const bool driven = p[kDrumKitDrive] > 0.0f;
    const float drive = 1.0f + 5.0f * p[kDrumKitDrive];
    const float max_len = kPiece[v.piece].max_len;
    const float step = 1.0f / sr;
    const float c_snare = v.c_snare, c_body = v.c_body, c_004 = v.c_004, c_011 = v.c_011, c_007 = v.c_007,
                c_60 = v.c_60;
    float t = v.t;
    float snare = v.env_snare;
    float body_env = v.env_body, e004 = v.env_004, e011 = v.env_011, e007 = v.env_007, e60 = v.env_60;
    std::uint32_t counter = v.counter;
    alignas(16) float snare_at[kRun];  // each frame's snare envelope, after its step
    for (std::size_t k = 0; k < steps;) {
        const std::size_t end = k + frames_to_check(counter, steps - k);
        std::size_t j = k;
        bool ends = false;
        if (t < 0.003f) {
            for (; j < end;) {
                snare *= c_snare;
                float sig = tone * modal[j] + hiss * filtered[j] * snare * swell;
                if (t < 0.003f) sig += *clicks++ * 0.55f * K * (1.0f - t / 0.003f);
                t += step;
                body_env *= c_body;
                e004 *= c_004;
                e011 *= c_011;
                e007 *= c_007;
                e60 *= c_60;
                float y = 0.0f + sig;
                y *= level;
                out[j++] = driven ? y * drive : y;
                if (t > max_len) {
                    ends = true;
                    break;
                }
            }
        } else {
            for (; j < end;) {
                snare *= c_snare;
                snare_at[j] = snare;
                t += step;
                body_env *= c_body;
                e004 *= c_004;
                e011 *= c_011;
                e007 *= c_007;
                e60 *= c_60;
                ++j;
                if (t > max_len) {
                    ends = true;
                    break;
                }
            }
            for (std::size_t i = k; i < j; ++i) out[i] = tone * modal[i] + hiss * filtered[i] * snare_at[i] * swell;
            if (driven)
                for (std::size_t i = k; i < j; ++i) out[i] = ((0.0f + out[i]) * level) * drive;
            else
                for (std::size_t i = k; i < j; ++i) out[i] = (0.0f + out[i]) * level;
        }
        counter += static_cast<std::uint32_t>(j - k);
        k = j;
        v.t = t;
        v.env_snare = snare;
        v.env_body = body_env, v.env_004 = e004, v.env_011 = e011, v.env_007 = e007, v.env_60 = e60;
        v.counter = counter;
        if (ends) v.active = false;
        if ((counter & 31u) == 0) {
            flush_tiny(v, &v.filt_a, nullptr);
            snare = v.env_snare;
            body_env = v.env_body, e004 = v.env_004, e011 = v.env_011, e007 = v.env_007, e60 = v.env_60;
            // A voice rings out only at the last frame of the draws.
            if (k == last && v.active && v.t > 0.05f && std::fabs(drum_voice_output(v, out[k - 1])) < 1e-5f &&
                voice_spent(v))
                v.active = false;
        }
        if (!v.active) break;
    }
}

// Inline in the render's loop over a voice's frames, where what the frame
// reads of the voice's settings is loaded once for the run.
[[gnu::always_inline]] inline float DrumKit::voice_step(DrumVoice& v, float modal, float m_eff,
                                                        float filtered, float bell_body, const float*& noise,
                                                        const float*& clicks) {
    const float sr = sample_rate_;
    const PieceParams& p = v.p;
    const std::uint8_t piece = v.piece;

    ++v.counter;
    const float t = v.t;
    float extra = 0.0f;
    if (is_membrane(piece) && p[kDrumKitSub] > 0.0f) {
        v.ph_sub = drum_kit_wrap(v.ph_sub + v.f * m_eff / sr);
        extra = 1.1f * p[kDrumKitSub] * sin2pi(v.ph_sub) * std::min(t / 0.002f, 1.0f) * v.env_body;
    }
    if (p[kSnap] > 0.0f && t < 0.03f) {
        v.ph_snap = drum_kit_wrap(v.ph_snap +
                         std::min(v.f * (1.0f + 40.0f * std::exp(-t / 0.002f)), 0.45f * sr) / sr);
        extra += 2.2f * p[kSnap] * sin2pi(v.ph_snap) * std::exp(-t / 0.004f);
    }
    const float tf = 0.6f + 0.8f * p[kTone];
    if (v.swell < 1.0f)
        v.swell = std::min(v.swell + (1.0f / sr) / std::max(v.swell_time, 0.0001f), 1.0f);
    const float K = v.hit.click_scale * p[kDrumKitClick];
    const float body = p[kDrumKitBody];

    float sig = 0.0f;
    switch (piece) {
        case kKick:
        case kTom:
            sig = modal * (0.6f + 0.6f * body);
            if (t < 0.004f) sig += *clicks++ * 0.5f * K * (v.he + 0.4f) * (1.0f - t / 0.004f);
            break;
        case kSnare: {
            v.env_snare *= v.c_snare;
            const float bp = filtered;
            sig = (0.5f + 0.5f * body) * modal +
                  v.noise * (0.4f + 1.2f * (1.0f - body)) * bp * v.env_snare * v.swell;
            if (t < 0.003f) sig += *clicks++ * 0.55f * K * (1.0f - t / 0.003f);
            if (v.hit.variant == V::Rim) {
                sig = 0.6f * modal;
                if (t < 0.004f) sig += *clicks++ * 0.9f * K * (1.0f - t / 0.004f);
            }
            if (p[kAnalog] > 0.0f) {
                v.ph_twin1 = drum_kit_wrap(v.ph_twin1 + v.f * (1.0f + 0.6f * v.env_60) / sr);
                v.ph_twin2 = drum_kit_wrap(v.ph_twin2 + 1.83f * v.f / sr);
                const float osc =
                    sin2pi(v.ph_twin1) * v.env_011 + 0.6f * sin2pi(v.ph_twin2) * v.env_007;
                sig = sig * (1.0f - 0.35f * p[kAnalog]) + 0.9f * p[kAnalog] * osc;
            }
            break;
        }
        case kClap: {
            float tail = 0.0f;
            if (t > 0.03f) {
                v.env_clap *= v.c_clap;
                tail = 0.6f * v.env_clap;
            }
            float burst = 0.0f;
            for (float start : {0.0f, 0.011f, 0.023f})
                if (t >= start && t < start + 0.012f)
                    burst = std::max(burst, 1.0f - (t - start) / 0.012f);
            const float env = 0.8f * burst + tail;
            const float bp = filtered;
            sig = 2.0f * bp * env * v.swell;
            break;
        }
        default: {  // the metal pieces
            v.env_metal *= v.c_metal;
            const bool analog = v.hit.variant != V::Cowbell && p[kAnalog] > 0.0f;
            const float hp =
                analog ? oversampled_svf_tick(v.filt_b, *noise++, (6000.0f + 3000.0f * v.he) * tf, 0.2f, sr)
                       : filtered;
            const float pf = v.pitch_factor;
            float s = 0.0f;
            if (v.hit.variant == V::Cowbell) {
                s = 0.15f * modal + 2.4f * bell_body * (0.35f + 0.65f * v.env_004);
            } else {
                s = v.swell * v.noise * hp * (1.0f + 1.4f * (1.0f - body)) +
                    0.9f * modal * std::max(body, 0.3f);
                if (analog) {
                    constexpr std::array<float, 6> kSq = {205.3f, 304.4f, 369.6f,
                                                          522.7f, 540.0f, 800.0f};
                    float sum = 0.0f;
                    for (int i = 0; i < 6; ++i) {
                        v.ph_sq[i] = drum_kit_wrap(v.ph_sq[i] + 2.0f * kSq[i] * pf / sr);
                        sum += v.ph_sq[i] < 0.5f ? 1.0f : -1.0f;
                    }
                    const float h =
                        oversampled_svf_tick(v.filt_b, 0.16f * sum, 7000.0f * tf, 0.3f, sr);
                    s = s * (1.0f - p[kAnalog]) + 2.4f * p[kAnalog] * v.swell * h;
                }
            }
            if (v.hit.variant == V::Bell) s = 1.6f * modal + 0.25f * hp;
            sig = s * v.env_metal;
            break;
        }
    }

    v.t += 1.0f / sr;
    v.env_body *= v.c_body;
    v.env_004 *= v.c_004;
    v.env_011 *= v.c_011;
    v.env_007 *= v.c_007;
    v.env_60 *= v.c_60;

    float gate_gain = 1.0f;
    if (v.gate_time >= 0.0f) {
        if (v.t > v.gate_time + 0.015f) {
            v.active = false;
            return 0.0f;
        }
        if (v.t > v.gate_time) gate_gain = 1.0f - (v.t - v.gate_time) / 0.015f;
    }
    if (v.t > kPiece[piece].max_len) v.active = false;

    float y = extra + sig;
    if (p[kDrumKitFold] > 0.0f) {
        const float fold = p[kDrumKitFold];
        y = 0.85f * fold * std::sin(1.3f * y * (1.0f + 5.0f * fold)) + (1.0f - fold) * y;
    }
    y *= v.vc * p[kDrumKitLevel] * v.hit.gain * gate_gain;
    return p[kDrumKitDrive] > 0.0f ? y * (1.0f + 5.0f * p[kDrumKitDrive]) : y;
}

namespace {

// One frame of a bus away from neutral: the pieces' sums mixed, the kick
// ducking the rest, then the stages whose settings are away from neutral.
std::array<float, 2> bus_frame(const std::array<std::array<float, 2>, 8>& sums, const DrumBus& bus,
                               DrumBusState& st, float sr) {
    const auto& b = bus.values;
    float rl = 0.0f, rr = 0.0f;
    for (int i = 1; i < 8; ++i) {
        rl += sums[i][0];
        rr += sums[i][1];
    }
    const float kl = sums[kKick][0], kr = sums[kKick][1];
    float g = 1.0f;
    if (b[kDuck] > 0.0f) {
        st.duck = drum_kit_follow(st.duck, std::max(std::fabs(kl), std::fabs(kr)), 0.001f, 0.14f, sr);
        g = 1.0f - 0.85f * b[kDuck] * std::min(2.5f * st.duck, 1.0f);
    }
    float L = kl + g * rl;
    float R = kr + g * rr;
    if (b[kRoom] > 0.0f) {
        if (std::fabs(b[kRoom] - st.last_room) > 0.0001f) {
            InsertParams rp;
            rp.verb = std::min(0.75f * b[kRoom], 1.0f);
            rp.size = 0.2f * b[kRoom] + 0.22f;
            st.room.settings = rp;
            st.last_room = b[kRoom];
        }
        const auto out = insert_chain_process(st.room, L, R);
        L = out[0];
        R = out[1];
    }
    if (b[kGlue] > 0.0f) {
        const float glue = b[kGlue];
        st.glue = drum_kit_follow(st.glue, std::max(std::fabs(L), std::fabs(R)), 0.01f, 0.15f, sr);
        const float level = 20.0f * std::log10(std::max(st.glue, 1e-9f));
        const float over = level - (-8.0f - 16.0f * glue);
        const float ratio = 1.5f + 2.5f * glue;
        const float gain =
            over > 0.0f ? std::pow(10.0f, -(1.0f - 1.0f / ratio) * over / 20.0f) : 1.0f;
        const float makeup = std::pow(10.0f, 5.0f * glue / 20.0f);
        L *= gain * makeup;
        R *= gain * makeup;
    }
    if (b[kSmash] > 0.0f) {
        const float smash = b[kSmash];
        st.smash =
            drum_kit_follow(st.smash, std::max(std::fabs(L), std::fabs(R)), 0.0008f, 0.06f, sr);
        const float level = 20.0f * std::log10(std::max(st.smash, 1e-9f)) + 32.0f;
        const float drive = level > 0.0f
                                ? std::pow(10.0f, -(11.0f / 12.0f) * level / 20.0f) * 7.943282f
                                : 7.943282f;
        L = L * (1.0f - 0.3f * smash) + 0.55f * smash * std::tanh(drive * L);
        R = R * (1.0f - 0.3f * smash) + 0.55f * smash * std::tanh(drive * R);
    }
    std::array<float, 2> x = {L, R};
    if (b[kTape] > 0.0f) {
        const float tape = b[kTape];
        const float d = 1.0f + 3.0f * tape;
        const float a = 1.0f - std::exp(-kDrumKitTwoPi * (18000.0f - 9000.0f * tape) / sr);
        for (int c = 0; c < 2; ++c) {
            st.tape[c] += a * (std::tanh(d * x[c]) / std::sqrt(d) - st.tape[c]);
            x[c] = x[c] * (1.0f - tape) + 1.25f * tape * st.tape[c];
        }
    }
    if (std::fabs(b[kBoom] - 0.5f) >= 0.005f) {
        const float a = 1.0f - std::exp(-kDrumKitTwoPi * 80.0f / sr);
        const float k = std::pow(10.0f, 18.0f * (b[kBoom] - 0.5f) / 20.0f) - 1.0f;
        for (int c = 0; c < 2; ++c) {
            st.boom[c] += a * (x[c] - st.boom[c]);
            x[c] += k * st.boom[c];
        }
    }
    if (std::fabs(b[kAir] - 0.5f) >= 0.005f) {
        const float a = 1.0f - std::exp(-kDrumKitTwoPi * 8000.0f / sr);
        const float k = std::pow(10.0f, 16.0f * (b[kAir] - 0.5f) / 20.0f) - 1.0f;
        for (int c = 0; c < 2; ++c) {
            st.air[c] += a * (x[c] - st.air[c]);
            x[c] += k * (x[c] - st.air[c]);
        }
    }
    L = x[0];
    R = x[1];
    return {L, R};
}

}  // namespace

std::size_t DrumKit::draw_ahead(std::size_t from, std::size_t to, DrawnNoise& noise) {
    // Only what decides the draws is stepped here: the age, the excitation's
    // count, the gate and the maximum length, as voice_step steps them, for
    // the voices that sound, in voice order.
    const float sr = sample_rate_;
    struct Drawing {
        int voice;
        std::uint8_t piece;
        bool rim, looks;
        int excitation;
        float age, gate, max_len;
        std::uint32_t counter;
        float *excite, *filtered, *clicks;
    };
    std::array<Drawing, kVoices> list;
    int live = 0;
    // Only the voices that sound read their steps: theirs start at zero.
    for (int i = 0; i < kVoices; ++i) {
        const DrumVoice& v = voices_[i];
        if (!v.active) continue;
        noise.steps[i] = 0;
        noise.sounding[live] = static_cast<std::uint8_t>(i);
        list[live++] = {i, v.piece, v.hit.variant == V::Rim, may_ring_out(v, to - from, sr), v.exc_count,
                        v.t, v.gate_time, kPiece[v.piece].max_len, v.counter,
                        noise.excitation[i], noise.filtered[i], noise.clicks[i]};
    }
    noise.sounding_count = live;
    std::uint32_t x = rng_;
    // draw()'s steps on a local state.
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<float>(2.0 * static_cast<double>(x) / 4294967296.0 - 1.0);
    };
    // Past its excitation and clicks a voice takes one value a frame (a
    // kick or tom none) until it ends, and its age only says when that is.
    const auto steady = [](const Drawing& d) {
        if (d.excitation > 0) return false;
        switch (d.piece) {
            case kKick:
            case kTom: return d.age >= 0.004f;
            case kSnare: return d.age >= 0.003f && (!d.rim || d.age >= 0.004f);
            default: return true;
        }
    };
    bool all_steady = live > 0;
    for (int at = 0; at < live; ++at) all_steady = all_steady && steady(list[at]);
    if (all_steady) {
        const std::size_t frames = to - from;
        std::size_t stop = frames;  // the draws stop after this many frames
        std::array<std::size_t, kVoices> span;  // frames each voice steps before it ends
        for (int at = 0; at < live; ++at) {
            const Drawing& d = list[at];
            std::size_t n = frames;
            const float limit = d.gate >= 0.0f ? std::min(d.gate + 0.015f, d.max_len) : d.max_len;
            // Far enough from its end (the margin dwarfs the rounding of the
            // sum of ages) the age need not be stepped.
            if (!(d.age + static_cast<float>(frames + 1) / sr + 1e-3f < limit)) {
                float age = d.age;
                for (std::size_t k = 0; k < frames; ++k) {
                    age = age + 1.0f / sr;
                    if ((d.gate >= 0.0f && age > d.gate + 0.015f) || age > d.max_len) {
                        n = k + 1;
                        break;
                    }
                }
            }
            span[at] = n;
            // The first frame after which its step count is a multiple of 32.
            const std::size_t check = (31u - (d.counter & 31u)) & 31u;
            if (d.looks && check < n) stop = std::min(stop, check + 1);
        }
        int drawing = 0;
        std::array<float*, kVoices> into;
        std::array<std::size_t, kVoices> until;
        for (int at = 0; at < live; ++at) {
            const Drawing& d = list[at];
            noise.steps[d.voice] = std::min(span[at], stop);
            if (d.piece == kKick || d.piece == kTom) continue;
            into[drawing] = d.filtered;
            until[drawing++] = span[at];
        }
        // A voice's k-th draw goes to its k-th frame, so the rows are
        // indexed rather than their pointers stepped in memory.
        for (std::size_t k = 0; k < stop; ++k)
            for (int j = 0; j < drawing; ++j)
                if (k < until[j]) into[j][k] = next();
        rng_ = x;
        return from + stop;
    }
    std::size_t end = to;
    for (std::size_t fr = from; fr < to && live > 0; ++fr) {
        bool check = false;
        int kept = 0;
        for (int at = 0; at < live; ++at) {
            Drawing& d = list[at];
            ++noise.steps[d.voice];
            if (d.excitation > 0) {
                --d.excitation;
                if (!is_membrane(d.piece)) *d.excite++ = next();
            }
            const float t = d.age;
            switch (d.piece) {
                case kKick:
                case kTom:
                    if (t < 0.004f) *d.clicks++ = next();
                    break;
                case kSnare:
                    *d.filtered++ = next();
                    if (t < 0.003f) *d.clicks++ = next();
                    if (d.rim && t < 0.004f) *d.clicks++ = next();
                    break;
                default:  // the clap and the metal pieces
                    *d.filtered++ = next();
                    break;
            }
            d.age = t + 1.0f / sr;
            ++d.counter;
            if ((d.counter & 31u) == 0 && d.looks) check = true;
            const bool ends = (d.gate >= 0.0f && d.age > d.gate + 0.015f) || d.age > d.max_len;
            // Moved down only past a voice that ended: a copy of the entry
            // just written would wait for its stores.
            if (!ends) {
                if (kept != at) list[kept] = d;
                ++kept;
            }
        }
        live = kept;
        // A voice that may ring out at this frame's check draws no more if
        // it does: the voices step up to here before the draws go on.
        if (check) {
            end = fr + 1;
            break;
        }
    }
    rng_ = x;
    return end;
}

void DrumKit::render(std::span<float> block) {
    const float sr = sample_rate_;
    std::array<bool, 8> neutral{};
    for (int i = 0; i < 8; ++i) neutral[i] = !insert_chain_is_active(inserts_[i].settings);
    const auto& b = bus_.values;
    const bool bus_neutral = b[kDuck] <= 0.0f && b[kRoom] <= 0.0f && b[kGlue] <= 0.0f &&
                             b[kSmash] <= 0.0f && b[kTape] <= 0.0f &&
                             std::fabs(b[kBoom] - 0.5f) < 0.005f &&
                             std::fabs(b[kAir] - 0.5f) < 0.005f;
    DrumBusState& st = bus_state_;

    // A run of frames at a time: first the noise the voices draw, frame by
    // frame and voice by voice as the frame-by-frame form draws it, then
    // every voice's clip inputs voice by voice, each over the frames its
    // noise was drawn for, then each voice's clip over the run and its share
    // of its piece's sum, voice by voice as one frame at a time adds them,
    // then the pieces' inserts and the bus frame by frame.
    alignas(16) float rows[kVoices][kRun];
    alignas(16) float modal[kVoices][kRun], sweep[kVoices][kRun], filtered[kVoices][kRun];
    alignas(16) float body_filtered[kVoices][kRun];
    DrawnNoise noise;
    alignas(16) float sums_run[8][2][kRun];
    std::array<std::size_t, kVoices> used{};  // frames of the run each voice rendered
    const std::size_t frames = block.size() / 2;
    for (std::size_t run = 0; run < frames; run += kRun) {
        const std::size_t n = std::min(kRun, frames - run);
        static_assert(kVoices <= 32);
        std::uint32_t run_voices = 0;  // the voices that rendered frames of the run, a bit each
        for (std::size_t from = 0; from < n;) {
            const std::size_t to = draw_ahead(from, n, noise);
            // The modes of each voice over its frames, two voices side by
            // side, then the noise filters that can run ahead, up to eight
            // voices side by side.
            // Every voice active as the draws began steps at least a
            // frame: the loops below take those, in voice order.
            const std::uint8_t* const sounding = noise.sounding.data();
            const int sounding_count = noise.sounding_count;
            for (int s = 0; s < sounding_count; ++s) run_voices |= std::uint32_t{1} << sounding[s];
            DrumModesJob jobs[kVoices];
            int job_count = 0;
            for (int s = 0; s < sounding_count; ++s) {
                const int i = sounding[s];
                DrumVoice& v = voices_[i];
                const std::size_t steps = noise.steps[i];
                const int tunings = excite_ahead(v, noise.excitation[i], steps, mode_inputs_.input[i],
                                                 mode_inputs_.zeroed[i], mode_inputs_.tunings[i].data(), sweep[i]);
                jobs[job_count++] = {&v.modes, mode_inputs_.input[i], steps, mode_inputs_.tunings[i].data(),
                                     tunings, v.counter, modal[i]};
            }
            drum_modes_runs(jobs, job_count);
            for (int s = 0; s < sounding_count; ++s) {
                const int i = sounding[s];
                ring_ahead(voices_[i], noise.steps[i], sweep[i], modal[i]);
            }
            constexpr int kLanes = DrumFilterLanes::kMax;
            // Filled up to `lanes` before each call reads them.
            std::array<DrumVoice*, kLanes> lane_voice;
            std::array<bool, kLanes> lane_body;
            std::array<const float*, kLanes> lane_noise, lane_modal;
            std::array<std::size_t, kLanes> lane_steps;
            std::array<float*, kLanes> lane_out;
            int lanes = 0;
            const auto add_lane = [&](int i, bool body) {
                lane_voice[lanes] = &voices_[i];
                lane_body[lanes] = body;
                lane_noise[lanes] = noise.filtered[i];
                lane_modal[lanes] = modal[i];
                lane_steps[lanes] = noise.steps[i];
                lane_out[lanes] = body ? body_filtered[i] : filtered[i];
                ++lanes;
                if (lanes == kLanes) {
                    filter_ahead(lane_voice.data(), lane_body.data(), lane_noise.data(), lane_modal.data(),
                                 lane_steps.data(), lane_out.data(), lanes);
                    lanes = 0;
                }
            };
            for (int s = 0; s < sounding_count; ++s) {
                const int i = sounding[s];
                if (filtered_ahead(voices_[i])) add_lane(i, false);
                if (is_cowbell(voices_[i])) add_lane(i, true);
            }
            if (lanes > 0)
                filter_ahead(lane_voice.data(), lane_body.data(), lane_noise.data(), lane_modal.data(),
                             lane_steps.data(), lane_out.data(), lanes);
            for (int s = 0; s < sounding_count; ++s) {
                const int i = sounding[s];
                const std::size_t steps = noise.steps[i];
                DrumVoice& v = voices_[i];
                const bool ahead = filtered_ahead(v), cowbell = is_cowbell(v);
                const OversampledSvf* ran = !ahead ? nullptr : is_metal(v.piece) ? &v.filt_b : &v.filt_a;
                const OversampledSvf* body_ran = cowbell ? &v.filt_c : nullptr;
                const float* drawn = noise.filtered[i];
                const float* clicks = noise.clicks[i];
                if (plain_membrane(v)) {
                    membrane_frames(v, modal[i], steps, clicks, rows[i] + from, to - from);
                    used[i] = from + steps;
                    continue;
                }
                if (plain_snare(v)) {
                    snare_frames(v, modal[i], filtered[i], steps, clicks, rows[i] + from, to - from);
                    used[i] = from + steps;
                    continue;
                }
                if (plain_metal(v)) {
                    metal_frames(v, modal[i], filtered[i], body_filtered[i], steps, rows[i] + from, to - from);
                    used[i] = from + steps;
                    continue;
                }
                for (std::size_t k = 0; k < steps; ++k) {
                    const std::size_t fr = from + k;
                    const float x = voice_step(v, modal[i][k], sweep[i][k], ahead ? filtered[i][k] : 0.0f,
                                               cowbell ? body_filtered[i][k] : 0.0f, drawn, clicks);
                    rows[i][fr] = x;
                    used[i] = fr + 1;
                    // A voice rings out only at the last frame of the
                    // draws (draw_ahead); its modes are stepped to there.
                    if ((v.counter & 31u) == 0) {
                        flush_tiny(v, ran, body_ran);
                        if (fr + 1 == to && v.active && v.t > 0.05f &&
                            std::fabs(drum_voice_output(v, x)) < 1e-5f && voice_spent(v))
                            v.active = false;
                    }
                }
            }
            from = to;
        }
        // The pieces' sums that anything reads: those with a voice in the
        // run, those whose inserts run, and every one where the bus does.
        // The first voice of a piece writes its share onto +0 (so that a
        // share of -0 comes out +0, as on a zeroed sum) and zeroes the rest
        // of the run; only pieces without a voice are zeroed whole.
        std::array<bool, 8> summed{}, started{};
        for (int i = 0; i < 8; ++i) summed[i] = !bus_neutral || !neutral[i];
        for (std::uint32_t m = run_voices; m != 0; m &= m - 1) {
            const int i = std::countr_zero(m);
            started[voices_[i].piece] = summed[voices_[i].piece] = true;
        }
        for (int i = 0; i < 8; ++i)
            if (summed[i] && !started[i])
                for (int c = 0; c < 2; ++c) std::fill(sums_run[i][c], sums_run[i][c] + n, 0.0f);
        started.fill(false);
        for (; run_voices != 0; run_voices &= run_voices - 1) {
            const int i = std::countr_zero(run_voices);
            const std::size_t m = used[i];
            used[i] = 0;  // zero again for the next run
            const DrumVoice& v = voices_[i];
            float* row = rows[i];
            drum_soft_clip_run(row, m);
            if (v.p[kDrumKitDrive] > 0.0f) {
                const float d = drive_divisor(v);
                for (std::size_t fr = 0; fr < m; ++fr) row[fr] /= d;
            }
            float* left = sums_run[v.piece][0];
            float* right = sums_run[v.piece][1];
            const float gl = v.gain_l, gr = v.gain_r;
            if (!started[v.piece]) {
                started[v.piece] = true;
                for (std::size_t fr = 0; fr < m; ++fr) {
                    left[fr] = 0.0f + row[fr] * gl;
                    right[fr] = 0.0f + row[fr] * gr;
                }
                std::fill(left + m, left + n, 0.0f);
                std::fill(right + m, right + n, 0.0f);
                continue;
            }
            for (std::size_t fr = 0; fr < m; ++fr) {
                left[fr] += row[fr] * gl;
                right[fr] += row[fr] * gr;
            }
        }
        for (int i = 0; i < 8; ++i) {
            if (neutral[i]) continue;
            for (std::size_t fr = 0; fr < n; ++fr) {
                const auto out =
                    insert_chain_process(inserts_[i], sums_run[i][0][fr], sums_run[i][1][fr]);
                sums_run[i][0][fr] = out[0];
                sums_run[i][1][fr] = out[1];
            }
        }
        float* const out = block.data() + 2 * run;
        if (bus_neutral) {
            // The pieces added in order, as one frame at a time adds them. A
            // piece without a sum would add +0, which changes no sum that
            // starts at +0 (none of them can be -0).
            // The first piece is written onto +0 rather than added to a
            // zeroed mix.
            alignas(16) float mix[2][kRun];
            for (int c = 0; c < 2; ++c) {
                bool first = true;
                for (int i = 0; i < 8; ++i) {
                    if (!summed[i]) continue;
                    const float* sum = sums_run[i][c];
                    if (first)
                        for (std::size_t k = 0; k < n; ++k) mix[c][k] = 0.0f + sum[k];
                    else
                        for (std::size_t k = 0; k < n; ++k) mix[c][k] += sum[k];
                    first = false;
                }
                if (first) std::fill(mix[c], mix[c] + n, 0.0f);
            }
            for (std::size_t k = 0; k < n; ++k) {
                out[2 * k] += 0.7f * mix[0][k];
                out[2 * k + 1] += 0.7f * mix[1][k];
            }
            continue;
        }
        for (std::size_t k = 0; k < n; ++k) {
            std::array<std::array<float, 2>, 8> sums;
            for (int i = 0; i < 8; ++i) sums[i] = {sums_run[i][0][k], sums_run[i][1][k]};
            const auto [L, R] = bus_frame(sums, bus_, st, sr);
            out[2 * k] += 0.7f * L;
            out[2 * k + 1] += 0.7f * R;
        }
    }
}

ParamViews DrumKit::params() const {
    ParamViews out;
    out.reserve(49);
    const PieceParams& p = pieces_[selected_];
    for (int i = 0; i < kPieceParamCount; ++i) out.push_back({kParamNames[i], p[i]});
    for (const auto& v : insert_params_list(inserts_[selected_].settings)) out.push_back(v);
    const auto bus_names = drum_bus_param_names();
    for (std::size_t i = 0; i < bus_names.size(); ++i) out.push_back({bus_names[i], bus_.values[i]});
    return out;
}

void DrumKit::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    value = clamp01(value);
    if (drum_bus_set_param(bus_, name, value)) return;
    if (insert_params_set(inserts_[selected_].settings, name, value)) return;
    for (int i = 0; i < kPieceParamCount; ++i)
        if (kParamNames[i] == name) {
            pieces_[selected_][i] = value;
            return;
        }
}

std::vector<std::string_view> DrumKit::parts() const {
    return {kPieceNames.begin(), kPieceNames.end()};
}

OwnedParams DrumKit::params_owned() const {
    OwnedParams out;
    out.reserve(8 * kPieceParamCount + 7);
    const InsertParams defaults;
    for (int piece = 0; piece < 8; ++piece) {
        const std::string prefix = std::string(kPrefixes[piece]) + ".";
        for (int i = 0; i < kPieceParamCount; ++i)
            out.push_back({prefix + std::string(kParamNames[i]), pieces_[piece][i]});
        const auto names = insert_param_names();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const float v = insert_param_at(inserts_[piece].settings, i);
            if (std::fabs(v - insert_param_at(defaults, i)) > 0.000001f)
                out.push_back({prefix + std::string(names[i]), v});
        }
    }
    for (std::size_t i = 0; i < kBusOwned.size(); ++i)
        out.push_back({std::string(kBusOwned[i]), bus_.values[i]});
    return out;
}

void DrumKit::set_params(std::span<const OwnedParam> pairs) {
    const unsigned remembered = selected_;
    for (const auto& [name, value] : pairs) {
        const auto dot = name.find('.');
        if (dot == std::string::npos) continue;
        const std::string_view head = std::string_view(name).substr(0, dot);
        const std::string_view rest = std::string_view(name).substr(dot + 1);
        if (head == "bus") {
            drum_bus_set_param(bus_, "bus " + std::string(rest), value);
            continue;
        }
        for (unsigned i = 0; i < kPrefixes.size(); ++i)
            if (kPrefixes[i] == head) {
                selected_ = i;
                set_param(rest, value);
                break;
            }
    }
    selected_ = remembered;
}

}  // namespace tovu::daw
