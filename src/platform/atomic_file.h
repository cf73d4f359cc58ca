// Replacing a file's contents so that readers see either the old file or
// the complete new one, never a partial write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tovu::platform {

// Fills a buffer with secure random bytes.
using RandomFill = void (*)(std::uint8_t* buf, std::size_t n);

// The operating system's random generator. A failure of the generator stops
// the process with a message naming the error.
void os_random_fill(std::uint8_t* buf, std::size_t n);

// Writes bytes to "<path>.tmp-<16 hex digits from 8 random bytes>" (which
// must not exist yet), flushes it to the device, and renames it over path.
// Answers 0, or the errno of the first step that failed; after a failure
// the temporary file this call created is gone and path is unchanged.
int write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes,
                      RandomFill fill = os_random_fill);

}  // namespace tovu::platform
