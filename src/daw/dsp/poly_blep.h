// The two-sample polynomial step that takes the alias out of a naive saw or
// square: t is the phase in 0..1, dt the phase step of one sample. Added at
// the wrap (and subtracted at a square's half-way edge) it rounds the jump
// over the samples either side of it.
#pragma once

namespace tovu::daw {

inline float poly_blep(float t, float dt) {
    if (dt <= 0.0f) return 0.0f;
    if (t < dt) {
        const float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - dt) {
        const float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

}  // namespace tovu::daw
