/*
 * Turns text, bytes, bit sets and measurements into words or small codes through fixed tables and
 * thresholds. The functions do not depend on each other; set_job_progress alone writes to an
 * object that other threads may be reading. Case handling differs: some inputs are lowered here,
 * while others are compared as they come and must already be lower case.
 */
#include "daw/util/workstation_text.h"

#include <algorithm>

#include "text/ascii_case.h"
#include "text/ascii_trim.h"

namespace tovu::daw {

std::string explain_fs_error(std::string_view text) {
    std::string out(text);
    // "found" does not contain "find", so "not found" needs its own test. The hint is added once,
    // however many of the words occur.
    if (text.find("find") != std::string_view::npos || text.find("denied") != std::string_view::npos ||
        text.find("not found") != std::string_view::npos)
        out += " - if the folder exists, Windows Security > Ransomware protection may be blocking tovu.exe "
               "(allow it under Controlled folder access)";
    return out;
}

void set_job_progress(JobStage& job, std::uint32_t progress, std::string_view stage) {
    // Stored before the lock is taken, so a reader may see the new number beside the old stage.
    // The lock guards only the string, and readers of it must hold the same lock.
    job.progress.store(progress);
    std::lock_guard<std::mutex> hold(job.lock);
    job.stage.assign(stage);
}

std::optional<int> tracker_format_from_ext(std::string_view ext) {
    ext = text::ascii_trim(ext);
    while (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    const std::string e = text::ascii_lower(ext);
    // The position in this table is the returned code, so the order must stay and the loop's 5
    // must match its length.
    static constexpr std::string_view kNames[] = {"mod", "s3m", "xm", "it", "mptm"};
    for (int i = 0; i < 5; ++i)
        if (e == kNames[i]) return i;
    return std::nullopt;
}

std::string read_fixed_text(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
    if (offset >= bytes.size()) return {};
    // Limiting width to the bytes left keeps the sum from overflowing: 20 bytes, offset 16 and
    // width 22 end at 20.
    const std::size_t end = std::min(bytes.size(), offset + std::min(width, bytes.size() - offset));
    std::string out;
    for (std::size_t i = offset; i < end && bytes[i] != 0; ++i)
        out += (bytes[i] >= 32 && bytes[i] <= 126) ? static_cast<char>(bytes[i]) : ' ';
    return std::string(text::ascii_trim(out));
}

// The aliases are compared as stored, so they must be lower case. An empty query matches every
// alias, and an empty alias matches every query.
bool name_matches_any(std::span<const std::string> aliases, std::string_view query) {
    const std::string q = text::ascii_lower(query);
    return std::any_of(aliases.begin(), aliases.end(), [&](const std::string& a) {
        return a.find(q) != std::string::npos || q.find(a) != std::string::npos;
    });
}

std::string sound_label(std::string_view category, std::string_view name) {
    if (category == "GM" || category == "Electronic GM") return std::string(name);
    // Repeated prefixes all go, so "Kit Kit Rock" becomes "kit: Rock".
    if (category == "kit") {
        while (name.starts_with("Kit ")) name.remove_prefix(4);
        return "kit: " + std::string(name);
    }
    return std::string(category) + ": " + std::string(name);
}

// The order is fixed: tuning, clash if notable, attack, sustain, brightness. Limits are strict, so
// a clash of exactly 0.5 is "metallic" and an attack of exactly 12 is "soft attack".
std::vector<std::string> sound_traits_describe(const SoundTraits& t) {
    std::vector<std::string> w;
    if (t.pitched) {
        w.push_back(t.deviation > 20.0f ? "out of tune with 12-tone" : "in tune");
        if (t.clash > 0.5f) w.push_back("clashing partials");
        else if (t.clash > 0.3f) w.push_back("metallic");
    } else {
        w.push_back("unpitched");
    }
    w.push_back(t.attack < 12.0f ? "sharp attack" : (t.attack < 120.0f ? "soft attack" : "slow swell"));
    w.push_back(t.sustain > 0.55f ? "sustained" : (t.sustain > 0.15f ? "decaying" : "short"));
    w.push_back(t.brightness < 700.0f ? "dark" : (t.brightness < 2200.0f ? "warm" : "bright"));
    return w;
}

std::pair<bool, std::optional<int>> ordinal_word(std::span<const std::string> words, std::size_t index) {
    if (index >= words.size()) return {false, std::nullopt};
    struct Row {
        std::string_view word;
        int number;
    };
    // "last" and "final" give -1, which no counted position uses. Words must be lower case to
    // match.
    static constexpr Row kRows[] = {
        {"1", 1},      {"2", 2},      {"3", 3},       {"4", 4},        {"5", 5},       {"1st", 1},
        {"one", 1},    {"first", 1},  {"2nd", 2},     {"two", 2},      {"second", 2},  {"3rd", 3},
        {"three", 3},  {"third", 3},  {"4th", 4},     {"four", 4},     {"fourth", 4},  {"5th", 5},
        {"fifth", 5},  {"last", -1},  {"final", -1}};
    std::optional<int> n;
    for (const Row& r : kRows)
        if (words[index] == r.word) n = r.number;
    if (!n) return {false, std::nullopt};
    static constexpr std::string_view kMeasures[] = {"x", "bar", "bars", "bpm", "time", "times", "beats", "percent"};
    // A measure after the number makes it a quantity, yet the number is still returned: "first
    // time" gives (false, 1).
    if (index + 1 < words.size())
        for (std::string_view m : kMeasures)
            if (words[index + 1] == m) return {false, n};
    return {true, n};
}

std::string pitch_class_text(std::uint16_t set) {
    static constexpr std::string_view kNames[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    std::string out;
    // Bits 12 to 15 are ignored. 0x0091 has bits 0, 4 and 7 set and gives "C E G"; an empty set
    // gives an empty string.
    for (int i = 0; i < 12; ++i) {
        if (!(set & (1u << i))) continue;
        if (!out.empty()) out += ' ';
        out += kNames[i];
    }
    return out;
}

}  // namespace tovu::daw
