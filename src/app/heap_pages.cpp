#include "app/heap_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace tovu::app {

namespace {

// The heap grows in steps of this much; the first step is marked.
constexpr std::size_t kHeapStep = std::size_t{64} << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kMmapThreshold = std::size_t{32} << 20;

bool heap_settings_off() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    const char* off = std::getenv("TOVU_HUGE_HEAP");
    return off && off[0] == '0';
#endif
}

}  // namespace

void grow_heap_in_large_steps() {
    if (heap_settings_off()) return;
    // Growth in large steps, never given back: the heap of a run only grows
    // to what its program holds, and the process ends with the program.
    mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapStep));
    // The program runs on a thread of its own, which would otherwise get an
    // arena of its own: such an arena grows by a page or two at a time,
    // each step a call to the system (some 480 of them for a program that
    // makes 20,000 small records), and for a large program its blocks would
    // miss the marked heap (the interpreter's tables of every function,
    // some 800 page faults for a 1 MB program). One arena for every thread.
    mallopt(M_ARENA_MAX, 1);
    // Blocks of 128 KiB and more would each be a mapping of their own in
    // ordinary pages, fresh at every growth of a large vector (the list of
    // a program's items, the interpreter's tables): they come from the
    // heap too, up to the largest threshold malloc accepts.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
}

void prefer_huge_heap_pages() {
    if (heap_settings_off()) return;
    // Blocks of 120 KiB come from the heap (below either threshold); the
    // first that does not fit makes it take its next step from the system.
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* probes[8] = {};
    std::uintptr_t end = before;
    for (void*& p : probes) {
        p = std::malloc(std::size_t{120} << 10);
        end = reinterpret_cast<std::uintptr_t>(sbrk(0));
        if (p == nullptr || end != before) break;
    }
    for (void* p : probes) std::free(p);
    const std::uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1);
    if (end <= from + kHugePage) return;
    // Advice only: a kernel without huge pages refuses it, and nothing else
    // changes.
    (void)madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
}

}  // namespace tovu::app
