// Advice to the kernel that a range of memory is better served in
// transparent huge pages (2 MiB): a large block written for the first time
// then takes one page fault per 2 MiB instead of one per 4 KiB, and a walk
// across it misses the TLB far less.
#pragma once

#include <cstddef>

namespace tovu::platform {

// Marks the whole huge pages inside [begin, begin + bytes) for huge pages.
// Advice only: a kernel without them, or a range holding none, changes
// nothing, and the memory reads and writes as before.
void advise_huge_pages(void* begin, std::size_t bytes) noexcept;

}  // namespace tovu::platform
