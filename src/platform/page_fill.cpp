#include "platform/page_fill.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace tovu::platform {

namespace {

#ifndef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = 23;  // Linux 5.14 and later
#else
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#endif

// Pages looked at per call to the system (16 MiB of 4 KiB pages).
constexpr std::size_t kPagesPerLook = 4096;

}  // namespace

void fill_pages(void* at, std::size_t bytes) noexcept {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(at);
    std::uintptr_t from = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t to = (begin + bytes) & ~(page - 1);
    // Asking for pages already present costs a good part of what it saves
    // on absent ones (storage the heap gives again): only the runs of
    // absent pages are asked for, found first at a small cost per page.
    unsigned char present[kPagesPerLook];
    while (from < to) {
        const std::size_t pages = std::min<std::size_t>((to - from) / page, kPagesPerLook);
        if (mincore(reinterpret_cast<void*>(from), pages * page, present) != 0) return;
        std::size_t k = 0;
        while (k < pages) {
            if (present[k] & 1u) {
                ++k;
                continue;
            }
            const std::size_t run = k;
            while (k < pages && !(present[k] & 1u)) ++k;
            (void)madvise(reinterpret_cast<void*>(from + run * page), (k - run) * page, kPopulateWrite);
        }
        from += pages * page;
    }
}

}  // namespace tovu::platform
