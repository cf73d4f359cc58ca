// What one call of a built-in needs inside an isolate, where the name alone
// does not tell it all: the workstation commands (one table for every daw_
// command) and image_fetch, whose location decides. Also the refusal of a
// path that holds a NUL byte, which the system would cut short and so name
// another file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/builtin_table.h"
#include "runtime/value.h"

namespace tovu::runtime {

// The capabilities a call needs, in the order they are checked; empty
// entries are unused.
struct CallNeeds {
    std::optional<std::string_view> first, second;
    bool includes(std::string_view cap) const { return first == cap || second == cap; }
};

// The classifier's answer for the name (capability_for and
// second_capability_for), refined by the workstation table for daw_ names
// and by the location for image_fetch.
CallNeeds call_needs(std::string_view name, const std::vector<Value>& args);

// One row of the workstation table (runtime/workstation_caps.inc).
enum class DawCapWhen : std::uint8_t { always, track_file, sf2_kind, guide_file };
struct DawCapRow {
    std::string_view name;
    BuiltinCap first, second;
    DawCapWhen when;
};
std::span<const DawCapRow> workstation_capability_rows();
// The row of a daw_ name, or null.
const DawCapRow* workstation_capability_row(std::string_view name);

// "<name>: Invalid argument" when a built-in that takes paths (it needs
// "fs" or "proc") gets a text holding a NUL byte, as an argument or as an
// item of a list argument; the texts a writer stores as they are (the
// contents of write_file) are exempt. Nothing otherwise.
std::optional<std::string> nul_path_refusal(std::string_view name, const std::vector<Value>& args);
// False when nul_path_refusal refuses no call of `name`, whatever its
// arguments: its needs never include "fs" or "proc".
bool may_refuse_paths(std::string_view name);

}  // namespace tovu::runtime
