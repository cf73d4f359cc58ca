/*
 * Turns the option text into ProduceOptions and supplies the wording helpers for the report.
 * Nothing here reports an error: a value that cannot be read leaves its default in place. The
 * song's preset word is resolved while reading, whereas the per-part words are stored raw and
 * resolved by part_preset when a part asks for its own.
 */
#include "imp/produce_options.h"

#include <algorithm>
#include <cmath>

#include "assist/option_text.h"
#include "feel/energy_sections.h"
#include "feel/humanise_words.h"
#include "json/number_text.h"
#include "text/text_case.h"

namespace tovu::imp {

namespace {

// Empty pieces are kept because an entry's position picks the part: "a||b" gives "a", "", "b".
// Empty text gives one empty entry.
std::vector<std::string> split_bars(std::string_view text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = text.find('|', from);
        out.emplace_back(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
        if (to == std::string_view::npos) return out;
        from = to + 1;
    }
}

}  // namespace

ProduceOptions read_produce_options(std::string_view options) {
    ProduceOptions o;
    if (auto v = assist::option_value(options, "seed"))
        if (auto d = json::parse_decimal(*v)) {
            // The sign is dropped and the fraction cut off, so -3.7 gives 3. Values from 2^64 up
            // are pinned to the maximum, since converting them to the integer type would be
            // undefined.
            const double a = std::abs(*d);
            o.seed = a >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(a);
        }
    o.analyse = assist::option_flag(options, "analyse");
    o.clean = assist::option_flag(options, "clean");
    o.roles = assist::option_flag(options, "roles");
    o.nova = assist::option_flag(options, "nova");
    o.duck = assist::option_flag(options, "duck");
    o.mix = assist::option_flag(options, "mix");
    o.master = assist::option_flag(options, "master");
    o.perf = std::string(feel::humanise_preset_of_word(assist::option_value(options, "perf").value_or("off")));
    // Values outside the range are clamped, so 1.7 becomes 1. NaN is tested apart because clamp
    // would let it through.
    if (auto v = assist::option_value(options, "amt")) {
        // An unreadable amount keeps the default.
        if (const auto d = json::parse_decimal(*v)) o.amount = std::isnan(*d) ? 0.0 : std::clamp(*d, 0.0, 1.0);
    }
    if (auto v = assist::option_value(options, "parts")) o.parts = split_bars(*v);
    if (auto v = assist::option_value(options, "loud")) o.loud = parse_unsigned_trimmed(*v);
    return o;
}

std::string part_preset(const ProduceOptions& o, std::size_t position) {
    // With the parts "tight|song|", part 0 gets its own preset. Part 1 says "song", part 2 is
    // blank and part 3 is beyond the list, so all three use the song's.
    if (position < o.parts.size()) {
        const std::string_view entry = text::utf8_trim(o.parts[position]);
        if (!entry.empty() && entry != "song") return std::string(feel::humanise_preset_of_word(entry));
    }
    return o.perf;
}

std::string song_key_text(std::uint8_t mode, std::uint8_t tonic) {
    // Major keys are spelled with flats, minor keys with sharps where a
    // player would (F# minor, Gb major).
    static constexpr const char* kMajorNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    static constexpr const char* kMinorNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    // Tonics wrap at the octave: 18 becomes 6, which is "F# minor" in mode 1 and "Gb major" in any
    // other mode.
    const std::size_t pc = tonic % 12u;
    if (mode == 1) return std::string(kMinorNames[pc]) + " minor";
    return std::string(kMajorNames[pc]) + " major";
}

std::optional<std::uint64_t> parse_unsigned_trimmed(std::string_view text) {
    text = text::utf8_trim(text);
    if (text.empty() || text == "+" || text == "-") return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char ch : text) {
        // This also turns down a minus sign, a second '+' and inner white space.
        if (ch < '0' || ch > '9') return std::nullopt;
        const std::uint64_t d = static_cast<std::uint64_t>(ch - '0');
        // Tested before multiplying, because the product could already have wrapped. With v at
        // 1844674407370955161 a last digit of 5 still fits and gives the maximum, while 6 is
        // refused.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::vector<std::string> section_meta_items(const std::vector<BarSection>& sections) {
    std::vector<feel::SectionSpan> beats;
    beats.reserve(sections.size());
    // A bar is taken as four beats whatever the song's metre, so bars 4 to 8 become beats 16 to
    // 32.
    for (const BarSection& s : sections) beats.push_back({s.name, s.start_bar * 4.0, s.end_bar * 4.0});
    return feel::daw_format_items(beats);
}

std::vector<std::string> role_count_texts(const std::vector<std::pair<std::string, std::uint64_t>>& counts) {
    std::vector<std::string> out;
    out.reserve(counts.size());
    for (const auto& [word, n] : counts) out.push_back(std::to_string(n) + " " + word);
    return out;
}

std::string section_names_line(const std::vector<feel::SectionSpan>& sections) {
    std::string out;
    // The ninth turn exists only to write the dots: eight sections give eight names, nine or
    // twenty give eight names and "...".
    for (std::size_t i = 0; i < sections.size() && i < 9; ++i) {
        if (i > 0) out += " > ";
        out += i < 8 ? sections[i].name : std::string("...");
    }
    return out;
}

// The views returned point to string literals, so they stay valid after the label is gone.
std::optional<std::string_view> duck_word_of_role(std::uint8_t role, std::string_view label) {
    switch (role) {
        case 1: return "bass";
        // The only role where the label counts: an arp or pluck gets its own word, and other
        // labels fall under "lead".
        case 3: return label == "arp" || label == "pluck" ? "pluck" : "lead";
        case 4: return "chord";
        case 5: return "pad";
        default: return std::nullopt;
    }
}

}  // namespace tovu::imp
