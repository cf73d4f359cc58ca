// Effect levels for a part from how wet its genre wants the mix and the
// part's mix role: reverb, delay, dynamics, width, the synthesizers' own
// sends and envelope times. Every mixing path asks here, so all of them
// place a part in the same space.
#pragma once

#include <cstdint>

namespace tovu::daw {

struct FxAmountInput {
    float amount = 0.5f;  // clamped to 0..1
    bool dub = false;     // delays 1.8 times stronger
};

// Roles: 0 drums, 1 bass, 2 pad, 3 lead, 4 chords, 5 vocal, 6 effects;
// any other code behaves like drums.
struct FxAmountPreset {
    float reverb_mix, reverb_size, reverb_damp;
    float delay_mix, delay_feedback, delay_beats;
    float comp_attack, comp_release;  // 1 + 199 x value ms, 10 + 990 x value ms
    float transient_attack, transient_sustain;
    float width;
    float synth_reverb_mix, synth_delay_mix, mod_mix;
    float amp_release, amp_attack;
    float send_level;
};

FxAmountPreset fx_amount_preset(FxAmountInput in, std::uint8_t role);

// The Delay effect's time parameter (0.02 s .. 1.52 s) for a time in beats;
// tempos below 30 BPM count as 30.
float delay_time_param(float beats, double bpm);

}  // namespace tovu::daw
