// Memory about to be written from end to end, made present beforehand.
#pragma once

#include <cstddef>

namespace tovu::platform {

// Asks the system for the whole pages within [`at`, `at` + `bytes`) in one
// call, instead of one fault at the first write to each: about half the
// time for fresh pages. Advice only: pages already present, a range
// smaller than a page and a system without the request change nothing.
void fill_pages(void* at, std::size_t bytes) noexcept;

}  // namespace tovu::platform
