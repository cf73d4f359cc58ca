// Steps over texts and named entries: byte replacement, filters, lookups by
// name, numbers read from command words, count labels and the skipping of
// Thai tone marks. Texts are UTF-8 and compared byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

std::string bytes_replaced(std::string_view text, char from, char to);
std::vector<std::string> non_empty_texts(std::vector<std::string> texts);
// Every verdict other than exactly "in tune".
std::vector<std::string> verdicts_except_in_tune(std::vector<std::string> texts);

// The codes that no entry carries (entries are records with a `code` byte).
template <class Entry>
std::vector<std::uint8_t> codes_not_taken(std::vector<std::uint8_t> codes, std::span<const Entry> entries) {
    std::erase_if(codes, [&](std::uint8_t c) {
        for (const Entry& e : entries)
            if (e.code == c) return true;
        return false;
    });
    return codes;
}

// Named entries are records with a `name`.
template <class Entry>
std::vector<Entry> entries_except_nova(std::vector<Entry> entries) {
    std::erase_if(entries, [](const Entry& e) { return e.name == "nova"; });
    return entries;
}
template <class Entry>
std::optional<Entry> entry_named(std::span<const Entry> entries, std::string_view name) {
    for (const Entry& e : entries)
        if (e.name == name) return e;
    return std::nullopt;
}

// The first word that names a redesign target and no parameter class; the
// two word tables are the caller's (the assistant's vocabulary).
template <class ClassOf, class TargetOf>
std::optional<std::string> first_redesign_target_word(std::span<const std::string> words, ClassOf param_class_of,
                                                      TargetOf redesign_target_of) {
    for (const std::string& w : words)
        if (!param_class_of(w) && redesign_target_of(w)) return w;
    return std::nullopt;
}

// The trimmed text as a decimal number (sign, digits, point, exponent).
std::optional<double> number_of_text(std::string_view text);
// "a:b" with both sides decimal numbers, untrimmed; split at the first colon.
std::optional<std::pair<float, float>> number_pair_of_text(std::string_view text);

inline bool is_x_char(std::pair<std::size_t, char32_t> item) { return item.second == U'x'; }
inline bool longer_than_3(std::string_view text) { return text.size() > 3; }

template <class Section>
bool section_named_drop(const std::optional<Section>& section) {
    return section && section->name == "drop";
}

// "2 kick" when the name occurs twice among the entries' texts (an entry's
// first member); nothing when it does not occur.
template <class Entry>
std::optional<std::string> repeat_count_label(std::span<const Entry> entries, std::string_view name) {
    std::size_t n = 0;
    for (const Entry& e : entries)
        if (std::string_view(e.first) == name) ++n;
    if (n == 0) return std::nullopt;
    return std::to_string(n) + " " + std::string(name);
}

template <class Payload>
std::optional<std::pair<std::string, Payload>> single_byte_text_item(std::pair<std::string, Payload> item) {
    if (item.first.size() != 1) return std::nullopt;
    return item;
}

// The first character outside U+0E48..U+0E4D (the Thai tone marks and the
// signs after them).
std::optional<char32_t> first_non_tone_mark(std::span<const char32_t> chars);

}  // namespace tovu::seqhelp
