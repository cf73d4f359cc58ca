// The heap of the process in transparent huge pages where the system
// offers them on request. A large program's syntax trees fill tens of
// megabytes of small blocks: in 4 KiB pages that is thousands of page
// faults, which cost more than parsing on a loaded machine.
#pragma once

namespace tovu::app {

// Call once, before a large program is parsed. Reserves the heap's growth in large steps
// (virtual only: nothing is touched until used) and marks the reserved
// range for huge pages. Without the kernel's support, or under a
// sanitizer's own allocator, it changes nothing.
void prefer_huge_heap_pages();

}  // namespace tovu::app
