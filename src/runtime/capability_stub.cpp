// Isolates are not part of this build yet, so no name needs a capability.
// The isolate classifier replaces this file.
#include "runtime/capability.h"

namespace tovu::runtime {

std::optional<std::string_view> capability_for(std::string_view) { return std::nullopt; }

}  // namespace tovu::runtime
