#include "app/heap_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace tovu::app {

namespace {

// The heap grows in steps of this much; the first step is marked.
constexpr std::size_t kHeapStep = std::size_t{64} << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Heap bytes the parse and the interpreter's tables fill per source byte
// of plain functions (about 27 MB for 1 MB); more is cleared for nothing.
constexpr std::size_t kHeapPerSourceByte = 24;

// Faults in [from, from + bytes) without changing what it holds (the
// kernel refuses a range that is not mapped, and so changes nothing).
void populate(std::uintptr_t from, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    (void)madvise(reinterpret_cast<void*>(from), bytes, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)bytes;
#endif
}

}  // namespace

void prefer_huge_heap_pages(std::size_t source_bytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)source_bytes;
#else
    if (const char* off = std::getenv("TOVU_HUGE_HEAP"); off && off[0] == '0') return;
    // Growth in large steps, never given back: the heap of a run only grows
    // to what its program holds, and the process ends with the program.
    mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapStep));
    // The program runs on a thread of its own, which would otherwise get an
    // arena of its own in ordinary pages: the interpreter's tables of every
    // function would miss the marked heap (some 800 page faults for a 1 MB
    // program). One arena for every thread.
    mallopt(M_ARENA_MAX, 1);
    // Blocks just below the size malloc maps on its own come from the heap;
    // the first that does not fit makes it take its next step from the
    // system.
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
    const std::size_t ahead = std::min<std::size_t>(source_bytes * kHeapPerSourceByte, end - from);
    if (ahead < kHugePage) return;
    // The range lies inside the heap's reserved top, which malloc hands out
    // from its start while the thread works further on: both only fault
    // pages in. A thread that cannot start leaves the parse to fault them.
    try {
        std::thread(populate, from, ahead).detach();
    } catch (const std::system_error&) {
    }
#endif
}

}  // namespace tovu::app
