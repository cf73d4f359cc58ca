// Text routines of the web built-ins: URL, query-string and cookie decoding,
// JSON and HTML escaping. Pure functions of their texts.
#pragma once

#include <string>
#include <string_view>

namespace tovu::runtime {

// "+" becomes a space and "%XX" the byte XX; a "%" that starts no escape is
// kept. Invalid UTF-8 in the result becomes U+FFFD.
std::string url_decode(std::string_view text);

// Decoded value of the first "name=value" parameter of the "&"-separated
// query whose name is `key`; `def` when none matches.
std::string query_param(std::string_view query, std::string_view key, std::string_view def);

// Value of the first "name=value" piece of the ";"-separated cookie header
// whose trimmed piece has the name `name`; `def` when none matches.
std::string cookie_get(std::string_view header, std::string_view name, std::string_view def);

// The text as the inside of a JSON string literal.
std::string json_escape(std::string_view text);

// The text with & < > " ' replaced by HTML entities.
std::string html_escape(std::string_view text);

}  // namespace tovu::runtime
