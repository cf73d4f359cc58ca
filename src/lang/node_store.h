// Storage for the syntax tree's boxed children (lang::Box). A large program
// makes some 130,000 of them while it is parsed, and malloc spent about 190
// instructions on each block and as many again on freeing it (the heap only
// grows while a parse runs, so its per-thread cache is always empty). Here
// each thread keeps a free list per size (multiples of 8 bytes up to
// kLargestBlock) and carves new blocks from 64 KiB slabs, without a header
// per block. Blocks are reused, never given back to the system; a thread
// that ends hands its free blocks and the rest of its slab to the others.
#pragma once

#include <cstddef>

namespace tovu::lang::node_store {

constexpr std::size_t kLargestBlock = 256;

// False in the sanitizer builds: there each box is a block of its own from
// operator new, so that a use after free or a leak is still caught.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// A block of `size` bytes (at most kLargestBlock), aligned to 8.
void* allocate(std::size_t size);
// Takes back a block allocate(size) gave, on any thread.
void release(void* block, std::size_t size) noexcept;

}  // namespace tovu::lang::node_store
