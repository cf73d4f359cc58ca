// UTF-16 code units to UTF-8, for the outside formats that store text as
// UTF-16 (project files of other programs).
#pragma once

#include <span>
#include <string>

namespace tovu::text {

// Appends the decoded characters to `out`. A high surrogate followed by a
// low one is joined; any surrogate without its partner becomes U+FFFD.
void utf16_append(std::span<const char16_t> units, std::string& out);

}  // namespace tovu::text
