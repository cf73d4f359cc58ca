// Text operations behind the text built-ins. Positions and lengths count
// Unicode scalar values; searches compare bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::runtime {

// Strips leading and trailing White_Space characters.
std::string_view text_trim(std::string_view s);

// Replaces every non-overlapping occurrence; an empty `from` matches at every
// character boundary, both ends included.
std::string text_replace(std::string_view s, std::string_view from, std::string_view to);

// Characters [start, start + length) clipped to the text; empty when start
// lies past the end. The sum saturates. A text known to be all ASCII
// (`ascii`) is cut by byte, with no walk over the characters before the
// piece: a loop of `substr(t, i, 1)` over a long text walked it in the
// square of its length.
std::string text_substr(std::string_view s, std::uint64_t start, std::optional<std::uint64_t> length,
                        bool ascii = false);

// `s` repeated `count` times; nullopt when the result would be too large to
// hold.
std::optional<std::string> text_repeat(std::string_view s, std::uint64_t count);

// The bucket `hash_int` gives a text among `modulus` (0 counts as 1): its
// bytes' 64-bit FNV-1a hash modulo the count.
std::uint64_t text_hash_int(std::string_view s, std::uint64_t modulus);

// Full Unicode case mappings (one character may become several).
std::string text_upper(std::string_view s);
std::string text_lower(std::string_view s);

}  // namespace tovu::runtime
