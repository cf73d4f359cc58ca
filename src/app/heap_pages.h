// The heap of the process: grown in large steps from the program's first
// allocation, and for a large program in transparent huge pages where the
// system offers them on request. A large program's syntax trees fill tens
// of megabytes of small blocks: in 4 KiB pages that is thousands of page
// faults, which cost more than parsing on a loaded machine.
#pragma once

namespace tovu::app {

// Call once, before the program thread starts. Every thread takes its
// blocks from the process's one heap, which grows in large steps (virtual
// only: nothing is touched until used) and is never given back. Under a
// sanitizer's own allocator, or with TOVU_HUGE_HEAP=0, it changes nothing.
void grow_heap_in_large_steps();

// Call once, before a large program is parsed (after
// grow_heap_in_large_steps). Marks the heap's reserved range for huge
// pages. Without the kernel's support it changes nothing.
void prefer_huge_heap_pages();

}  // namespace tovu::app
