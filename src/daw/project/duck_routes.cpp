/*
 * Reads and writes the text form of duck trigger keys and answers questions about a track that
 * such a route needs. Text is split into tokens, each token adds its keys to one list, and the
 * list is sorted and stripped of duplicates at the end. The note counter relies on that order for
 * its binary search. An empty list or text stands for every note throughout.
 */
#include "daw/project/duck_routes.h"

#include <algorithm>
#include <cmath>

#include "text/ascii_trim.h"

namespace tovu::daw {
namespace {

// A whole number 0..255 with at most one leading "+".
std::optional<unsigned> duck_routes_read_number(std::string_view s) {
    s = text::ascii_trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Checking after each digit keeps v at 255 or less before the next multiplication, so a
        // long run of digits cannot overflow.
        if (v > 255) return std::nullopt;
    }
    return v;
}

void read_token(std::string_view token, std::vector<std::uint8_t>& keys) {
    // Room for a third number exists only to recognise a token with too many parts: "1-2-3" ends
    // with a count of 3 and adds nothing.
    unsigned nums[3];
    std::size_t count = 0;
    while (count < 3) {
        const std::size_t dash = token.find('-');
        const auto v = duck_routes_read_number(token.substr(0, dash));
        if (!v) break;
        nums[count++] = *v;
        if (dash == std::string_view::npos) break;
        token.remove_prefix(dash + 1);
    }
    if (count == 1) {
        if (nums[0] <= 127) keys.push_back(static_cast<std::uint8_t>(nums[0]));
    } else if (count == 2) {
        const unsigned lo = std::min(nums[0], nums[1]), hi = std::max(nums[0], nums[1]);
        // The range is dropped rather than cut at the top key: "120-130" adds nothing, not 120 to
        // 127.
        if (hi > 127) return;
        for (unsigned k = lo; k <= hi; ++k) keys.push_back(static_cast<std::uint8_t>(k));
    }
}

}  // namespace

std::vector<std::uint8_t> parse_trigger_keys(std::string_view text) {
    std::vector<std::uint8_t> keys;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != ';') ++j;
        // Neighbouring separators, as in "36, 38", leave an empty stretch between them, which is
        // skipped here.
        if (j > i) read_token(text.substr(i, j - i), keys);
        i = j + 1;
    }
    // std::unique removes only adjacent repeats, so the sort must come first. "40,36-38,37"
    // becomes 36, 37, 38, 40.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::string trigger_keys_text(const std::vector<std::uint8_t>& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(keys[i]);
    }
    return out;
}

// The views point at string literals, so the presets stay valid after the track is gone.
std::vector<TriggerPreset> trigger_presets(const Track& source) {
    if (source.instrument_kind == "drums")
        return {{"Kick", "35,36"},          {"Snare", "37,38,40"}, {"Clap", "39"},
                {"Closed hat", "42,44"},    {"Open hat", "46"},    {"Toms", "41,43,45,47,48,50"},
                {"Every hit", ""}};
    return {{"Every note", ""}, {"Low notes (below C3)", "0-47"}, {"High notes (C4 and up)", "60-127"}};
}

// keys must be in ascending order, as parse_trigger_keys returns them.
std::uint64_t count_trigger_notes(const Track& track, const std::vector<std::uint8_t>& keys) {
    std::uint64_t total = 0;
    for (const Clip& c : track.clips) {
        if (c.is_audio()) continue;
        std::uint64_t n = 0;
        for (const Note& note : c.notes)
            if (keys.empty() || std::binary_search(keys.begin(), keys.end(), note.key)) ++n;
        // A partial last pass counts as a whole one: length 10 with loop length 4 gives 3 passes.
        // The lower bound of 0.25 also rules out dividing by zero, and the cap is applied before
        // the cast so the value fits.
        if (c.loop_len >= 0.25 && c.loop_len < c.len) n *= static_cast<std::uint64_t>(std::min(std::ceil(c.len / c.loop_len), 512.0));
        total += n;
    }
    return total;
}

std::optional<std::size_t> find_ducker_index(const Track& track) {
    for (std::size_t i = 0; i < track.effects.size(); ++i)
        if (track.effects[i].name == "Ducker") return i;
    return std::nullopt;
}

}  // namespace tovu::daw
