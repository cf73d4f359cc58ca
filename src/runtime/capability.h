// Which capability an isolate needs to call a built-in by a given name.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/builtin_table.h"

namespace tovu::runtime {

// "gui", "fs", "net", "db", "proc", "clipboard", "keys", "p2p", or nullopt
// when the built-in needs none. A name of the core name table answers its
// row's capability, so every spelling of a built-in answers alike; other
// names (family built-ins, built-ins whose rows are not in this build) go by
// their prefix, then by the generated name list. Pure; allocates nothing
// after the first call.
std::optional<std::string_view> capability_for(std::string_view name);

// A second capability the few built-ins that both touch files and start
// programs need besides capability_for's answer ("fs", checked first):
// "proc" for stt_start (it reads an audio file and starts the recogniser)
// and for fs_reveal (it starts the file manager); nullopt for every other
// name.
std::optional<std::string_view> second_capability_for(std::string_view name);

// The same answer as a code, with where it came from, for the table tests.
enum class CapSource : std::uint8_t { none, row, prefix, list };
struct CapAnswer {
    BuiltinCap cap = BuiltinCap::none;
    CapSource source = CapSource::none;
};
CapAnswer classify_name(std::string_view name);

// The answer for a name ignoring the core table (prefix, then list).
BuiltinCap fallback_capability(std::string_view name);

// The texts an isolate may be granted, sorted by byte order.
inline constexpr std::string_view kGrantableCaps[] = {"clipboard", "db", "fs", "keys", "net", "p2p", "proc"};
bool is_grantable_cap(std::string_view text);

}  // namespace tovu::runtime
