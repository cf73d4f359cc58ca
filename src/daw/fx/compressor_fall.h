// The compressor's envelope over silence: env r on every frame, rounded,
// taken in fewer steps with the same bits.
#pragma once

#include <cstdint>

namespace tovu::daw {

// The envelope after `frames` frames of silence from `env`: the float the
// multiplications env *= r, one a frame, leave.
float compressor_fall(float env, float r, std::uint64_t frames);

// The same by those multiplications, for any env and r (stopped once env r
// is env again, which it then stays).
float compressor_fall_by_steps(float env, float r, std::uint64_t frames);

}  // namespace tovu::daw
