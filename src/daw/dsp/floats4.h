// Four lanes of 32-bit values in one SSE register, and the few moves
// between lanes the block loops share.
#pragma once

#include <cstdint>

namespace tovu::daw {

using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));
using Bits4 = std::uint32_t __attribute__((vector_size(16)));

// Four rows of four become four columns: afterwards r[0] holds the first
// value of each row, r[1] the second, and so on.
inline void transpose4(Floats4 (&r)[4]) {
    const Floats4 t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Floats4 t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Floats4 t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Floats4 t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

}  // namespace tovu::daw
