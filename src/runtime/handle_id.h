// Ids of channel ends, isolates and key objects: 32 lower-case hexadecimal
// digits made from 16 bytes of the secure random source.
#pragma once

#include <string>

#include "platform/atomic_file.h"

namespace tovu::runtime {

std::string new_handle_id(platform::RandomFill fill = platform::os_random_fill);

// The isolate and thread built-ins call it by this name.
inline std::string random_hex_id(platform::RandomFill fill = platform::os_random_fill) { return new_handle_id(fill); }

}  // namespace tovu::runtime
