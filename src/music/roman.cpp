/*
 * Converts between chords and Roman numerals by way of semitone distance from the tonic. Writing
 * looks the distance up in a table for major or minor and adds a quality suffix; reading splits a
 * symbol into accidental, numeral and suffix and adds the scale offset back. The progression
 * reader cuts its text at separators and hands each piece to the symbol reader. Minor numerals
 * count from the natural minor scale in both directions, so the tables and offsets must change
 * together.
 */
#include "music/roman.h"

#include <cassert>

#include "music/chord_read.h"
#include "music/keys.h"
#include "music/punctuation_trim.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::music {

namespace {

// Indexed by semitones above the tonic; in minor the plain III, VI and VII sit at 3, 8 and 10.
constexpr std::string_view kMajorNumerals[12] = {"I",   "bII", "II", "bIII", "III", "IV",
                                                 "#IV", "V",   "bVI", "VI",  "bVII", "VII"};
constexpr std::string_view kMinorNumerals[12] = {"I",   "bII", "II", "III", "#III", "IV",
                                                 "#IV", "V",   "VI", "#VI", "VII",  "#VII"};
struct QualityLabel {
    bool lower;
    std::string_view suffix;
};
// Indexed by chord quality code, so the rows must keep the order of those codes. The symbol reader
// accepts each suffix listed here.
constexpr QualityLabel kLabels[kChordQualityCount] = {
    {false, ""},     {true, ""},       {true, "\u00B0"},  {false, "+"},  {false, "sus2"},
    {false, "sus4"}, {false, "7"},     {false, "maj7"},   {true, "7"},   {true, "\u00F87"},
    {true, "\u00B07"}, {false, "6"},   {false, "add9"},   {false, "5"},
};

constexpr int kMajorOffsets[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinorOffsets[7] = {0, 2, 3, 5, 7, 8, 10};

std::string_view trim_punct(std::string_view s) {
    return trim_edge_punctuation(text::utf8_trim(s));
}

}  // namespace

std::string roman_numeral_label(const ChordSpan& chord, bool minor, std::uint8_t tonic) {
    assert(chord.quality < kChordQualityCount);
    // The remainder can be negative, so 12 is added before the second one: root 2 with tonic 9
    // gives -7, then 5, which is IV.
    const int i = ((chord.root - tonic) % 12 + 12) % 12;
    std::string_view numeral = minor ? kMinorNumerals[i] : kMajorNumerals[i];
    std::string out;
    // The accidental is split off first because the lowercase arithmetic below holds only for
    // capital letters.
    if (numeral.front() == '#' || numeral.front() == 'b') {
        out += numeral.front();
        numeral.remove_prefix(1);
    }
    // The assert vanishes in release builds, where an unknown quality falls back to row 0, a plain
    // capital numeral.
    const QualityLabel& q = kLabels[chord.quality < kChordQualityCount ? chord.quality : 0];
    for (char c : numeral) out += q.lower ? static_cast<char>(c - 'A' + 'a') : c;
    out += q.suffix;
    return out;
}

std::optional<RomanChord> parse_roman_symbol(std::string_view token, std::uint8_t mode, std::uint8_t tonic) {
    std::string_view s = trim_punct(token);
    int accidental = 0;
    if (s.starts_with("b")) {
        accidental = -1;
        s.remove_prefix(1);
    } else if (s.starts_with("\u266D")) {
        accidental = -1;
        // The flat and sharp signs take three bytes each in UTF-8.
        s.remove_prefix(3);
    } else if (s.starts_with("#")) {
        accidental = 1;
        s.remove_prefix(1);
    } else if (s.starts_with("\u266F")) {
        accidental = 1;
        s.remove_prefix(3);
    }
    // The numeral ends at the first other letter, so "Vsus4" splits into "V" and "sus4". A second
    // accidental leaves no numeral and the symbol is refused.
    std::size_t n = 0;
    while (n < s.size() && (s[n] == 'I' || s[n] == 'V' || s[n] == 'i' || s[n] == 'v')) ++n;
    const std::string_view numeral = s.substr(0, n);
    if (numeral.empty()) return std::nullopt;
    bool upper = true, lower = true;
    for (char c : numeral) {
        upper = upper && (c == 'I' || c == 'V');
        lower = lower && (c == 'i' || c == 'v');
    }
    // Case carries the chord quality, so a mixed numeral such as "Iv" is refused.
    if (!upper && !lower) return std::nullopt;
    std::string low;
    for (char c : numeral) low += static_cast<char>(c == 'I' ? 'i' : c == 'V' ? 'v' : c);
    static constexpr std::string_view kNames[7] = {"i", "ii", "iii", "iv", "v", "vi", "vii"};
    int degree = -1;
    // The whole numeral must match, so a run such as "iiii" finds no degree.
    for (int d = 0; d < 7; ++d)
        if (low == kNames[d]) degree = d;
    if (degree < 0) return std::nullopt;
    const std::string_view suffix = s.substr(n);
    std::string_view quality;
    // Case decides only for a bare numeral or a "7": "ii7" is a minor seventh and "V7" a dominant
    // one. With the other suffixes, the suffix alone sets the quality.
    if (suffix.empty()) quality = upper ? "" : "m";
    else if (suffix == "7") quality = upper ? "7" : "m7";
    else if (suffix == "+" || suffix == "aug") quality = "aug";
    else if (suffix == "5") quality = "5";
    else if (suffix == "6") quality = "6";
    else if (suffix == "o" || suffix == "\u00B0" || suffix == "dim") quality = "dim";
    else if (suffix == "m7") quality = "m7";
    else if (suffix == "M7" || suffix == "\u0394" || suffix == "\u03947" || suffix == "maj7") quality = "maj7";
    else if (suffix == "\u00F8" || suffix == "\u00F87" || suffix == "m7b5") quality = "m7b5";
    else if (suffix == "\u00B07" || suffix == "dim7") quality = "dim7";
    else if (suffix == "sus" || suffix == "sus4") quality = "sus4";
    else if (suffix == "sus2") quality = "sus2";
    else if (suffix == "add9") quality = "add9";
    else return std::nullopt;
    const auto q = chord_quality_code(quality);
    if (!q) return std::nullopt;
    const int offset = (mode == 1 ? kMinorOffsets : kMajorOffsets)[degree];
    // "bVII" in major with tonic 0 gives 11 - 1 = 10; "bI" gives -1, which wraps to 11.
    const int root = ((tonic + offset + accidental) % 12 + 12) % 12;
    return RomanChord{static_cast<std::uint8_t>(root), *q};
}

// Pieces that don't parse are dropped silently, so the result can be shorter than the text
// suggests. With tonic 0 in major, "I - V, vi" yields roots 0, 7 and 9.
std::vector<RomanChord> parse_roman_chords(std::string_view text, std::uint8_t mode, std::uint8_t tonic) {
    std::vector<RomanChord> out;
    std::size_t i = 0, piece = 0;
    auto flush = [&](std::size_t end) {
        // Neighbouring separators, as in "->", leave empty pieces between them.
        if (end > piece)
            if (auto c = parse_roman_symbol(text.substr(piece, end - piece), mode, tonic)) out.push_back(*c);
    };
    while (i < text.size()) {
        std::size_t next = i;
        const char32_t cp = text::utf8_decode(text, next);
        // Advances at least one byte even if the decoder doesn't move, so the loop ends.
        const std::size_t len = next > i ? next - i : 1;
        const bool sep = text::is_unicode_space(cp) || cp == ',' || cp == '-' || cp == '>' || cp == '|' ||
                         cp == U'\u2013';
        if (sep) {
            flush(i);
            piece = i + len;
        }
        i += len;
    }
    // The last piece has no separator after it.
    flush(text.size());
    return out;
}

}  // namespace tovu::music
