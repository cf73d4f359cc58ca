// Regular expressions written in JavaScript syntax, run on PCRE2. Compiled
// expressions, the compile cache and the last compile error belong to the
// calling thread: an id means nothing on another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace tovu::runtime {

// Backtracking steps one match attempt may take before it gives up.
inline constexpr std::uint32_t kRegexStepLimit = 200000;
// Compiled expressions a thread holds at most; the least recently used one
// is let go first (its id stays valid and compiles again when used).
inline constexpr std::size_t kRegexCompiledKept = 128;

// "i", "m" and "s", in that order, each kept once when the flags hold it.
std::string jsre_inline_flags(std::string_view flags);
// The pattern in the engine's syntax (escapes, empty and negated-empty
// classes, "[" inside classes, \k<name>, \u forms, \v, \/).
std::string jsre_translate_pattern(std::string_view pattern);
// The whole pattern the engine compiles: "(?<flags>)" + translation.
std::string jsre_engine_pattern(std::string_view pattern, std::string_view flags);

// Compiles (or finds in this thread's cache) and answers the id, or -1 with
// the engine's message kept as this thread's last error.
double jsre_translate(std::string_view pattern, std::string_view flags);
// [start, end, group texts or -1 ...] with character positions, or nothing
// (unknown id, start past the text, no match, step limit hit).
std::optional<std::vector<Value>> jsre_exec(std::uint64_t id, std::string_view text, std::uint64_t start);
// One name per capture group, group 0 first; unnamed groups give "".
std::optional<std::vector<std::string>> jsre_group_names(std::uint64_t id);
const std::string& jsre_last_error();
// Compiled expressions this thread holds now (at most kRegexCompiledKept).
std::size_t jsre_compiled_count();

}  // namespace tovu::runtime
