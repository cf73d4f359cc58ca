/*
 * Turns rhythm texts into step lists, builds short labels and lyric lines, and gives script
 * variables their slots. The helpers are independent and hold no state; the variable helper
 * changes only the lists and index its caller passes in. Rhythm texts are tried as a Euclidean
 * pattern, then as a preset name, then as literal steps, and an empty result stands for text that
 * sets no pattern.
 */
#include "music/small_helpers.h"

#include <algorithm>
#include <cstdlib>

#include "json/lenient_string.h"
#include "text/ascii_case.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::music {

namespace {

std::vector<std::uint8_t> steps_of(std::string_view s) {
    std::vector<std::uint8_t> out;
    for (char c : s) out.push_back(c == 'x' ? 1 : 0);
    return out;
}

bool read_unsigned(std::string_view piece, std::uint64_t& out) {
    if (piece.starts_with("+")) piece.remove_prefix(1);
    // Eighteen digits always fit in 64 bits, so the sum below can't overflow. On failure the
    // output is left untouched.
    if (piece.empty() || piece.size() > 18) return false;
    std::uint64_t v = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::vector<std::uint8_t> parse_rhythm_text(std::string_view raw) {
    const std::string t = text::utf8_to_lower(text::utf8_trim(raw));
    if (std::string_view(t).starts_with("euclid:")) {
        std::vector<std::uint64_t> nums;
        std::string_view rest = std::string_view(t).substr(7);
        std::size_t from = 0;
        for (std::size_t i = 0; i <= rest.size(); ++i) {
            // Runs one past the end so the last number is read too; empty pieces, as in "3, 8",
            // are skipped.
            if (i == rest.size() || rest[i] == ' ' || rest[i] == ',' || rest[i] == '/') {
                std::uint64_t v;
                if (read_unsigned(text::utf8_trim(rest.substr(from, i - from)), v)) nums.push_back(v);
                from = i + 1;
            }
        }
        if (nums.size() >= 2) {
            // At least one step keeps the modulo valid, and capping the hits at the step count
            // keeps them on separate steps.
            const std::uint64_t n = std::clamp<std::uint64_t>(nums[1], 1, 64);
            const std::uint64_t k = std::min(nums[0], n);
            const std::uint64_t r = nums.size() > 2 ? nums[2] : 0;
            std::vector<std::uint8_t> out(n, 0);
            // Spreads k hits over n steps: 3 and 8 give steps 0, 3 and 6, and a rotation of 1
            // moves them to 1, 4 and 7. With k at 0 the loop never divides.
            for (std::uint64_t i = 0; i < k; ++i) out[((k - 1 + i * n) / k + r % n) % n] = 1;
            return out;
        }
    }
    // A lone "x" is too short to count as a pattern.
    if (t.size() < 2) return {};
    if (t == "all" || t == "8ths" || t == "16ths" || t == "triplet" || t == "straight") return {};
    if (t == "pulse") return steps_of("x...x...x...x...");
    if (t == "offbeat") return steps_of("..x...x...x...x.");
    if (t == "syncopated") return steps_of("x..x..x...x..x..");
    if (t == "charleston") return steps_of("x..x............");
    if (t == "gallop") return steps_of("x.xxx.xxx.xxx.xx");
    if (t == "dotted") return steps_of("x..x..x.x..x..x.");
    // Both "." and "-" are rests; a text of rests alone returns zeros, which differs from an empty
    // result.
    if (t.find_first_not_of("x.-") == std::string::npos) return steps_of(t);
    return {};
}

std::string harmony_line_label(const HarmonyVoice& voice) {
    static constexpr std::string_view kNames[8] = {"unison", "second", "third", "fourth",
                                                   "fifth",  "sixth",  "seventh", "octave"};
    switch (voice.kind) {
        case 0: {
            // Widened before taking the absolute value, since the lowest 32-bit value has no
            // positive counterpart. Two steps give "third", and more than seven leave the name
            // table.
            const std::int64_t s = std::llabs(static_cast<std::int64_t>(voice.steps));
            std::string out(s > 7 ? std::string_view("interval") : kNames[s]);
            out += voice.steps < 0 ? " below" : " above";
            return out;
        }
        case 1: return "chord tone " + std::to_string(voice.number) + " below";
        case 2: return "chord root bass";
        default: return "counter line";
    }
}

std::string join_lyric_syllables(const std::vector<LyricSyllable>& syllables) {
    std::string out;
    for (std::size_t i = 0; i < syllables.size(); ++i) {
        // The first syllable's word start is ignored, so the line never opens with a space.
        if (i > 0 && syllables[i].word_start) out += ' ';
        out += syllables[i].text;
    }
    return out;
}

std::string read_json_string(const std::u32string& chars, std::size_t& pos) {
    return json::read_lenient_string(chars, pos);
}

std::size_t intern_script_variable(const std::string& name, float initial, std::vector<std::string>& names,
                                   std::vector<float>& values, std::unordered_map<std::string, std::size_t>& index) {
    // A known name keeps its slot and current value; the new initial value is ignored.
    if (auto it = index.find(name); it != index.end()) return it->second;
    names.push_back(name);
    values.push_back(initial);
    // One slot indexes both lists, so they must have equal length on entry and grow together.
    const std::size_t slot = names.size() - 1;
    index.emplace(name, slot);
    return slot;
}

std::string script_line_error(std::size_t line_index, std::string message) {
    // The index counts from zero, the message from one.
    return "line " + std::to_string(line_index + 1) + ": " + std::move(message);
}

}  // namespace tovu::music
