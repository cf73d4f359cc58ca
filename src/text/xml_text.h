// Text placed into an XML 1.0 document (MusicXML, SVG, project archives,
// UPnP requests). One rule for every writer: the markup characters become
// entities, and characters XML 1.0 has no form for are dropped, so a name
// or lyric holding a NUL or a control byte cannot make the document
// unreadable.
#pragma once

#include <string>
#include <string_view>

namespace tovu::text {

// Which quote characters become entities. Element content needs neither;
// a double-quoted attribute needs the double quote.
enum class XmlQuotes { keep, escape_double, escape_both };

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;", the chosen quotes ("\"" ->
// "&quot;", "'" -> "&apos;"). Dropped: the C0 controls other than tab, line
// feed and carriage return, and U+FFFE and U+FFFF. They have no visible
// form, so dropping them keeps the text the reader sees, where a
// replacement character would add one. An ill-formed UTF-8 run is not a
// character at all and becomes one U+FFFD, as in every lossy decoding of
// the tree.
std::string xml_escape(std::string_view text, XmlQuotes quotes = XmlQuotes::escape_double);

// True for a code point XML 1.0 allows in a document.
constexpr bool xml_char_allowed(char32_t c) {
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

}  // namespace tovu::text
