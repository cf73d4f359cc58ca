/*
 * Converts between note names, note numbers and frequencies, and lists the steps of scales. The
 * number is the common form: names are parsed into it and printed from it, and frequencies are
 * reached from it or rounded to it, with 69 at 440 Hz as the anchor. The functions keep no state.
 * Text that cannot be read as a note gives an empty optional.
 */
#include "audioan/note_names.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/number_cast.h"

namespace tovu::audioan {

namespace {

constexpr std::string_view kPitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The result is a view into the caller's text. The casts matter because std::isspace is undefined
// for negative char values.
std::string_view trim_space(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Optional sign then at least one digit, nothing else, within 32 bits.
std::optional<std::int32_t> parse_octave(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // The limit is one above the largest positive value so that "-2147483648" survives until
        // the sign is applied. Testing after each digit also keeps a long run of digits from
        // overflowing the 64-bit sum.
        if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// Adds as unsigned, where wrapping is defined; signed overflow would not be.
std::int32_t wrap_add(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

std::optional<std::int32_t> music_note_parse(std::string_view text) {
    std::string_view s = trim_space(text);
    if (s.empty()) return std::nullopt;
    static constexpr int kLetter[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (c < 'A' || c > 'G') return std::nullopt;
    // The first letter is taken as the note before accidentals are read, so "bb3" is B flat: 11 -
    // 1 + 12 * 3 + 12 = 58.
    std::int32_t n = kLetter[c - 'A'];
    std::size_t i = 1;
    while (i < s.size() && (s[i] == '#' || s[i] == 's')) n = wrap_add(n, 1), ++i;
    while (i < s.size() && s[i] == 'b') n = wrap_add(n, -1), ++i;
    // Whatever follows the accidentals must be an octave, so "C" alone fails, and so does "Cb#4",
    // where "#4" is left over.
    const auto octave = parse_octave(trim_space(s.substr(i)));
    if (!octave) return std::nullopt;
    return wrap_add(n, 12 * static_cast<std::int64_t>(*octave) + 12);
}

std::optional<std::int32_t> note_arg_parse(std::string_view text) {
    // Names go first; "60" fails there at its first character and is then read as a number.
    if (auto n = music_note_parse(text)) return n;
    const std::string s(trim_space(text));
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // The whole text has to be consumed, so "60 Hz" is refused.
    if (end != s.c_str() + s.size()) return std::nullopt;
    // strtof also reads hexadecimal forms, which are no decimal text.
    if (s.find_first_of("xX") != std::string::npos) return std::nullopt;
    return platform::saturate_i32(std::round(static_cast<double>(v)));
}

float note_hz(std::int32_t note) {
    return 440.0f * std::pow(2.0f, static_cast<float>(static_cast<double>(note) - 69.0) / 12.0f);
}

std::string_view pitch_class_name(int pc) { return kPitchNames[((pc % 12) + 12) % 12]; }

std::string note_name_from_number(std::int32_t note) {
    const std::int64_t n = note;
    // The remainder in C++ takes the sign of n, hence the second fold: -1 gives class 11 and
    // octave (-1 - 11) / 12 - 1 = -2, so "B-2". Working in 64 bits keeps n - pc from overflowing
    // at the lowest note.
    const std::int64_t pc = ((n % 12) + 12) % 12;
    const std::int64_t octave = (n - pc) / 12 - 1;
    return std::string(kPitchNames[pc]) + std::to_string(octave);
}

std::string music_note_name(float hz) {
    // Written as a negation so that NaN gives the empty name too.
    if (!(hz > 0.0f)) return {};
    const float m = 12.0f * std::log2(hz / 440.0f) + 69.0f;
    return note_name_from_number(platform::saturate_i32(std::round(static_cast<double>(m))));
}

std::optional<float> note_hz_from_name(std::string_view text) {
    if (auto n = music_note_parse(text)) return note_hz(*n);
    return std::nullopt;
}

std::vector<int> scale_intervals(std::string_view name) {
    std::string lower(name);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "pent" || lower == "pentatonic") return {0, 2, 4, 7, 9};
    if (lower == "minor_pentatonic") return {0, 3, 5, 7, 10};
    if (lower == "minor" || lower == "aeolian") return {0, 2, 3, 5, 7, 8, 10};
    if (lower == "harmonic_minor") return {0, 2, 3, 5, 7, 8, 11};
    if (lower == "dorian") return {0, 2, 3, 5, 7, 9, 10};
    if (lower == "blues") return {0, 3, 5, 6, 7, 10};
    if (lower == "chromatic") return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    return {0, 2, 4, 5, 7, 9, 11};
}

}  // namespace tovu::audioan
