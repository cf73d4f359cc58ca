/*
 * Turns one effect amount and a role number into a full set of effect settings, and converts a
 * delay in beats into a 0..1 control value. fx_amount_preset first fills the settings that share a
 * formula across roles, then lets the role's case set reverb, delay, width, amplitude and send,
 * and finally derives the synth mixes from those. Both functions depend on their arguments alone.
 */
#include "daw/fxctx/fx_amount.h"

#include <algorithm>

namespace tovu::daw {

FxAmountPreset fx_amount_preset(FxAmountInput in, std::uint8_t role) {
    const float a = std::clamp(in.amount, 0.0f, 1.0f);
    // Dub scales only the delay mix, so it has no effect on roles whose delay mix is 0. For role 3
    // at full amount it lifts 0.23 to 0.414.
    const float d = in.dub ? 1.8f : 1.0f;
    FxAmountPreset p{};
    p.delay_feedback = 0.4f * a + 0.15f;
    // Jumps between note lengths instead of gliding, so the echo stays on the beat. Both 0.35 and
    // 0.65 belong to the middle step of 0.75 beats.
    p.delay_beats = a < 0.35f ? 0.5f : (a <= 0.65f ? 0.75f : 1.5f);
    p.comp_attack = 0.1f * a + 0.03f;
    p.comp_release = 0.3f * a + 0.05f;
    p.transient_attack = 0.8f - 0.25f * a;
    p.transient_sustain = 0.25f * a + 0.3f;
    // Must name the same roles as case 1 and the default branch below, which get no modulation.
    p.mod_mix = role == 0 || role == 1 || role > 6 ? 0.0f : 0.25f * a + 0.05f;
    switch (role) {
        case 1:
            // Stays dry up to half amount and then rises from zero without a jump, reaching 0.08
            // at full.
            p.reverb_mix = a > 0.5f ? 0.16f * (a - 0.5f) : 0.0f;
            p.reverb_size = 0.2f * a + 0.15f;
            p.reverb_damp = 0.8f;
            p.delay_mix = 0.0f;
            p.width = 0.1f * a + 0.35f;
            p.amp_release = 0.5f * a + 0.2f;
            p.amp_attack = 0.0f;
            p.send_level = 0.0f;
            break;
        case 2:
            p.reverb_mix = 0.38f * a + 0.12f;
            p.reverb_size = 0.65f * a + 0.3f;
            p.reverb_damp = 0.5f - 0.1f * a;
            p.delay_mix = d * (0.12f * a + 0.04f);
            p.width = 0.3f * a + 0.55f;
            p.amp_release = 1.0f;
            p.amp_attack = a > 0.5f ? 0.6f * (a - 0.5f) : 0.0f;
            p.send_level = 0.4f * a + 0.2f;
            break;
        case 3:
            p.reverb_mix = 0.32f * a + 0.05f;
            p.reverb_size = 0.6f * a + 0.2f;
            p.reverb_damp = 0.55f - 0.15f * a;
            p.delay_mix = d * (0.18f * a + 0.05f);
            p.width = 0.2f * a + 0.5f;
            p.amp_release = 0.6f * a + 0.25f;
            p.amp_attack = 0.0f;
            p.send_level = 0.3f * a + 0.1f;
            break;
        case 4:
            p.reverb_mix = 0.28f * a + 0.04f;
            p.reverb_size = 0.55f * a + 0.18f;
            p.reverb_damp = 0.55f - 0.15f * a;
            p.delay_mix = d * (0.15f * a + 0.04f);
            p.width = 0.2f * a + 0.55f;
            p.amp_release = 0.6f * a + 0.25f;
            p.amp_attack = 0.0f;
            p.send_level = 0.28f * a + 0.1f;
            break;
        case 5:
            p.reverb_mix = 0.26f * a + 0.05f;
            p.reverb_size = 0.55f * a + 0.2f;
            p.reverb_damp = 0.5f;
            p.delay_mix = d * (0.12f * a + 0.03f);
            p.width = 0.1f * a + 0.4f;
            p.amp_release = 1.0f;
            p.amp_attack = 0.0f;
            p.send_level = 0.25f * a + 0.1f;
            break;
        case 6:
            p.reverb_mix = 0.35f * a + 0.12f;
            p.reverb_size = 0.6f * a + 0.3f;
            p.reverb_damp = 0.5f;
            p.delay_mix = d * (0.15f * a + 0.08f);
            p.width = 0.2f * a + 0.6f;
            p.amp_release = 1.0f;
            p.amp_attack = 0.0f;
            p.send_level = 0.4f * a + 0.2f;
            break;
        // Role 0 and everything above 6. The squared amount keeps the reverb low for longer: half
        // amount gives 0.055, not 0.09.
        default:
            p.reverb_mix = 0.14f * a * a + 0.02f;
            p.reverb_size = 0.4f * a + 0.1f;
            p.reverb_damp = 0.75f - 0.35f * a;
            p.delay_mix = 0.0f;
            p.width = 0.45f;
            p.amp_release = 0.5f * a + 0.15f;
            p.amp_attack = 0.0f;
            p.send_level = 0.1f * a + 0.03f;
            break;
    }
    // Has to follow the switch, which sets the mixes it reads.
    p.synth_reverb_mix = p.reverb_mix / 2.0f;
    p.synth_delay_mix = p.delay_mix;
    return p;
}

// Takes 0.02 s as 0 and 1.52 s as 1. At 120 bpm, 0.75 beats last 0.375 s and give about 0.237.
// Tempos under 30 count as 30, which also avoids dividing by zero, and longer delays stay at 1.
float delay_time_param(float beats, double bpm) {
    const double seconds = static_cast<double>(beats) * 60.0 / std::max(bpm, 30.0);
    return std::clamp(static_cast<float>((seconds - 0.02) / 1.5), 0.0f, 1.0f);
}

}  // namespace tovu::daw
