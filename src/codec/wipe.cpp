#include "codec/wipe.h"

#include <cstring>

namespace tovu::codec {

void wipe_bytes(void* p, std::size_t n) noexcept {
    if (n == 0) return;
    std::memset(p, 0, n);
    // The empty asm takes the pointer and clobbers memory, so the compiler
    // must assume the zeros are read and cannot drop the memset as dead.
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

}  // namespace tovu::codec
