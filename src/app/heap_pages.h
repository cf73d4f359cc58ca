// The heap of the process in transparent huge pages where the system
// offers them on request. A large program's syntax trees fill tens of
// megabytes of small blocks: in 4 KiB pages that is thousands of page
// faults, which cost more than parsing on a loaded machine.
#pragma once

#include <cstddef>

namespace tovu::app {

// Call once, before a large program is parsed. Reserves the heap's growth in large steps
// (virtual only: nothing is touched until used) and marks the reserved
// range for huge pages. Without the kernel's support, or under a
// sanitizer's own allocator, it changes nothing. Given the size of the
// source about to be parsed, a thread of its own then faults in the pages
// its syntax trees will fill, ahead of the parser, so that clearing fresh
// pages (a third of a large program's start on this kind of machine) runs
// beside the parse instead of in it.
void prefer_huge_heap_pages(std::size_t source_bytes = 0);

}  // namespace tovu::app
