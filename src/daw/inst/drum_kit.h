// "Tovu Rozuziro" (kind "drums"): an eight-piece drum kit synthesised from
// damped resonant modes, filtered noise, click bursts and a few oscillators.
// Keys 35..82 follow the General MIDI percussion layout; each key names a
// piece plus a small variation, so one piece serves related sounds (all
// toms, bongos and congas come from the Tom). The pieces pass their own
// insert chains and meet on a seven-control drum bus.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "daw/fx/drum_bus.h"
#include "daw/dsp/svf.h"
#include "daw/inst/drum_modes.h"
#include "daw/inst/instrument.h"
#include "daw/sampler/insert_chain.h"

namespace tovu::daw {

enum class KitVariant : std::uint8_t { Plain = 0, Rim = 1, Cowbell = 2, Bell = 3 };

enum KitPiece : std::uint8_t {
    kKick = 0, kSnare, kTom, kClosedHat, kOpenHat, kCrash, kRide, kClap,
};

// What one key plays.
struct KitHit {
    std::uint8_t piece = 0;
    float semitones = 0.0f;
    float decay_scale = 1.0f;
    float noise_scale = 1.0f;
    float click_scale = 1.0f;
    float gain = 1.0f;
    float hardness_offset = 0.0f;
    KitVariant variant = KitVariant::Plain;
};

// Nothing for keys outside 35..82.
std::optional<KitHit> membrane_key_map(std::uint8_t key);

constexpr int kPieceParamCount = 28;
using PieceParams = std::array<float, kPieceParamCount>;

// The 28 piece parameter names, in table order.
std::span<const std::string_view> piece_param_names();
// The eight display names and the eight save prefixes ("closed_hat"...).
std::span<const std::string_view> kit_piece_names();
std::span<const std::string_view> kit_piece_prefixes();
PieceParams piece_defaults(std::uint8_t piece);

// A filter's four-step map for the coefficient and damping it was made for
// (none yet: -1).
struct HeldFilterMap {
    SvfFourStepMap map{};
    float coeff = -1.0f, q = -1.0f;
};

struct DrumVoice {
    bool active = false;
    bool prepared = false;
    std::uint8_t piece = 0;
    DrumModes modes;
    OversampledSvf filt_a, filt_b, filt_c;
    PieceParams p{};
    KitHit hit;
    float vc = 0.0f, he = 0.0f, f = 0.0f, sweep_a = 0.0f, sweep_t = 1.0f, m = 1.0f;
    float body_time = 0.05f, snare_time = 0.0f, tail_time = 0.0f, noise = 0.0f;
    float pitch_factor = 1.0f;  // of the metal oscillators
    float modal_gain = 1.0f, swell_time = 0.0f, gate_time = -1.0f, pan_pos = 0.0f;
    int exc_count = 0;
    float exc_amount = 0.0f, exc = 0.0f;
    float ph_sub = 0.0f, ph_snap = 0.0f, ph_ring = 0.0f, ph_cow_a = 0.0f, ph_cow_b = 0.0f;
    std::array<float, 6> ph_sq{};
    float ph_twin1 = 0.0f, ph_twin2 = 0.0f;
    float env_body = 1.0f, env_metal = 1.0f, env_snare = 1.0f, env_clap = 1.0f;
    float env_011 = 1.0f, env_007 = 1.0f, env_60 = 1.0f, env_004 = 1.0f, swell = 1.0f;
    float c_body = 0.0f, c_metal = 0.0f, c_snare = 0.0f, c_clap = 0.0f;
    float c_011 = 0.0f, c_007 = 0.0f, c_60 = 0.0f, c_004 = 0.0f;
    float gain_l = 0.0f, gain_r = 0.0f;
    // The four-step maps of the filters that run ahead: the noise filter's
    // and the cowbell's body filter's.
    HeldFilterMap noise_map, body_map;
    // What a mode (and an envelope) shrinks to at most over a whole run of
    // frames without input: its radius (coefficient) to the run's length,
    // taken once the voice is prepared. A shorter stretch shrinks less, so
    // the ring-out test may read these for any stretch of a run.
    std::array<float, DrumModes::kMax> mode_fade{};
    float fade_body = 0.0f, fade_metal = 0.0f, fade_snare = 0.0f, fade_clap = 0.0f;
    float fade_011 = 0.0f, fade_007 = 0.0f;
    float t = 0.0f;
    std::uint32_t counter = 0;
};

// The bus's running state; its settings live in DrumBus.
struct DrumBusState {
    InsertChain room;
    std::array<float, 2> boom{}, air{}, tape{};
    float duck = 0.0f, glue = 0.0f, smash = 0.0f;
    float last_room = -1.0f;
};

class DrumKit final : public Instrument {
public:
    static constexpr int kVoices = 24;

    explicit DrumKit(float sample_rate);

    void note_on(std::uint8_t key, float velocity) override;
    void note_off(std::uint8_t) override {}
    void all_notes_off() override;
    void render(std::span<float> block) override;

    // The selected piece's 28 parameters, its 14 insert settings, then the
    // seven bus settings.
    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Rozuziro"; }
    std::vector<std::string_view> parts() const override;
    unsigned part() const override { return selected_; }
    void select_part(unsigned index) override { selected_ = index > 7 ? 7 : index; }
    // Every piece's parameters as "prefix.name", insert settings only where
    // they differ from their defaults, then "bus.duck" ... "bus.air".
    OwnedParams params_owned() const override;
    // Applies "prefix.name" pairs to their pieces; resets nothing.
    void set_params(std::span<const OwnedParam> pairs) override;

    void trigger(std::uint8_t piece, float velocity, const KitHit& hit);

    const DrumVoice& voice(int i) const { return voices_[i]; }
    std::uint32_t random_state() const { return rng_; }
    unsigned reuse_counter() const { return reuse_; }
    const InsertChain& insert(int piece) const { return inserts_[piece]; }
    const DrumBusState& bus_state() const { return bus_state_; }
    const DrumBus& bus() const { return bus_; }

private:
    static constexpr std::size_t kRun = 64;
    // The noise each voice takes over frames of a run, by use: its
    // excitation's, its noise filter's (one a frame) and its clicks' (two a
    // frame at most), each in the order the voice takes them.
    struct DrawnNoise {
        std::array<std::size_t, kVoices> steps;  // frames each sounding voice steps
        // The voices active as the draws began, in voice order: each steps
        // at least a frame.
        std::array<std::uint8_t, kVoices> sounding;
        int sounding_count;
        alignas(16) float excitation[kVoices][kRun];
        alignas(16) float filtered[kVoices][kRun];
        alignas(16) float clicks[kVoices][2 * kRun];
    };

    float draw();  // in [-1, 1)
    // Draws the noise of frames [from, to) of a run, frame by frame and voice
    // by voice as the voices' steps take it. Returns where the draws stopped:
    // `to`, or the end of a frame after which a voice may have rung out, so
    // that its next draws are not taken.
    std::size_t draw_ahead(std::size_t from, std::size_t to, DrawnNoise& noise);
    // The voice's excitation and the sweep's retuning over `steps` frames,
    // as voice_step moves them: its modes' input and tunings (returns how
    // many) and the sweep's pitch factor of each frame.
    // `zeroed` counts the input row's frames from its start that are zero
    // already, which it keeps.
    int excite_ahead(DrumVoice& v, const float* excitation, std::size_t steps, float* input,
                     std::size_t& zeroed, DrumModeTuning* tunings, float* sweep);
    // The modal signal from the modes' sums over `steps` frames: the
    // purity's gain and the ring modulation.
    void ring_ahead(DrumVoice& v, std::size_t steps, const float* sweep, float* modal);
    // Up to eight filters over their voices' frames: a voice's noise filter,
    // or where `body` says so a cowbell's body filter with its oscillators.
    void filter_ahead(DrumVoice* const* voices, const bool* body, const float* const* noise,
                      const float* const* modal, const std::size_t* steps, float* const* out, int count);
    // The rest of `steps` frames of a kick or tom that plays nothing but its
    // modes and click (plain_membrane), as voice_step frame by frame; the
    // draws end after frame `last` - 1 of the run.
    void membrane_frames(DrumVoice& v, const float* modal, std::size_t steps, const float* clicks, float* out,
                         std::size_t last);
    // The same for a hat, crash, ride or cowbell that plays its modes, its
    // noise filter (a cowbell: its body filter) and its envelope only
    // (plain_metal), both filters run ahead.
    void metal_frames(DrumVoice& v, const float* modal, const float* filtered, const float* bell_body,
                      std::size_t steps, float* out, std::size_t last);
    // The same for a snare that plays its modes, its noise filter and its
    // clicks only (plain_snare), its filter run ahead.
    void snare_frames(DrumVoice& v, const float* modal, const float* filtered, std::size_t steps,
                      const float* clicks, float* out, std::size_t last);
    // The rest of one frame of the voice up to its soft clip: the clip's
    // input (with the drive's gain in it); drum_voice_output finishes the
    // frame. `filtered` is its noise filter's output where that ran ahead,
    // `bell_body` a cowbell's body filter's; other noise is read from `noise`
    // and `clicks`, which move past what the frame took.
    float voice_step(DrumVoice& v, float modal, float m_eff, float filtered, float bell_body,
                     const float*& noise, const float*& clicks);
    void prepare(DrumVoice& v);
    // The modes' angles at the voice's pitch and sweep.
    void mode_angles(const DrumVoice& v, float* cos_w, float* sin_w) const;

    // What the voices' modes take over a run: their inputs and tunings.
    struct ModeInputs {
        alignas(16) float input[kVoices][kRun];
        std::array<std::array<DrumModeTuning, kRun / 16 + 1>, kVoices> tunings;
        // Each row's frames from its start known to be zero: past its
        // excitation a hit's modes take none, and the row is zeroed once.
        std::array<std::size_t, kVoices> zeroed;
    };

    std::array<DrumVoice, kVoices> voices_{};
    ModeInputs mode_inputs_{};
    std::array<InsertChain, 8> inserts_{};
    std::array<PieceParams, 8> pieces_{};
    DrumBus bus_;
    DrumBusState bus_state_;
    unsigned selected_ = 0;
    unsigned reuse_ = 0;
    float sample_rate_;
    std::uint32_t rng_ = 99;
};

}  // namespace tovu::daw
