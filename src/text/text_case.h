// Unicode case mapping and white-space trimming of UTF-8 texts, shared by the
// built-ins and by the word readers of the workstation's assistant.
#pragma once

#include <string>
#include <string_view>

namespace tovu::text {

// Full Unicode lower- and upper-casing (ICU, root locale). Stray bytes read
// as U+FFFD; a text ICU refuses comes back unchanged.
std::string utf8_to_lower(std::string_view s);
std::string utf8_to_upper(std::string_view s);

// True for the Unicode White_Space characters.
bool is_unicode_space(char32_t c);

// True for the Unicode Alphabetic characters.
bool is_unicode_alphabetic(char32_t c);

// True for the characters of the Unicode number categories (Nd, Nl, No).
bool is_unicode_numeric(char32_t c);

// The text without Unicode white space at either end.
std::string_view utf8_trim(std::string_view s);

}  // namespace tovu::text
