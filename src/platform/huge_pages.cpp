/*
 * Trims a byte range to the whole 2 MiB pages inside it and passes only those to madvise.
 */
#include "platform/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace tovu::platform {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void advise_huge_pages(void* begin, std::size_t bytes) noexcept {
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    // Rounds up, while the end rounds down: 1 to 5 MiB becomes 2 to 4 MiB.
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (start + bytes) & ~(kHugePage - 1);
    if (to <= from) return;
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace tovu::platform
