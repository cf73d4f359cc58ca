/*
 * Shifts keys, tests their pitch classes, finds nearest keys or indices and picks chord tokens out
 * of text items. The nearest searches take an initial best and replace it only with something
 * strictly closer, so that value serves both as a distance limit and as the answer when nothing
 * qualifies. Key shifts go through the wrapping helpers, and pitch class tests go through
 * pitch_class_of, which also handles negative keys.
 */
#include "seqhelp/key_register_steps.h"

#include <algorithm>

#include "music/voicing.h"
#include "seqhelp/nearest.h"
#include "seqhelp/pitch_steps.h"

namespace tovu::seqhelp {

namespace {

// Goes through unsigned arithmetic because signed overflow is undefined; 2147483647 + 1 wraps to
// -2147483648.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Subtracts the smaller from the larger, so the result always fits a byte.
std::uint8_t byte_distance(std::uint8_t a, std::uint8_t b) { return a > b ? a - b : b - a; }

KeyDistance fold_by(std::span<const std::uint8_t> candidates, KeyDistance best, auto distance_of) {
    for (const std::uint8_t c : candidates) {
        const std::uint8_t d = distance_of(c);
        // The strict comparison keeps the earlier of two equally close candidates.
        if (d < best.distance) best = {d, c};
    }
    return best;
}

}  // namespace

std::vector<std::array<std::uint8_t, 3>> degree_triads(std::span<const std::uint8_t> degrees, music::MusicKey key) {
    std::vector<std::array<std::uint8_t, 3>> out;
    out.reserve(degrees.size());
    for (const std::uint8_t d : degrees) out.push_back(music::diatonic_triad(key.mode, key.tonic, d));
    return out;
}

std::vector<std::string> signed_offset_texts(std::span<const std::int32_t> offsets) {
    std::vector<std::string> out;
    out.reserve(offsets.size());
    // std::to_string supplies the minus itself, so only zero and above need a sign: -3 gives "-3"
    // and 0 gives "+0".
    for (const std::int32_t o : offsets) out.push_back((o < 0 ? "" : "+") + std::to_string(o));
    return out;
}

std::vector<std::int32_t> moved_keys(std::span<const std::int32_t> keys, std::uint8_t from_root, std::int32_t to_root) {
    std::vector<std::int32_t> out;
    out.reserve(keys.size());
    // Key 64 moved from root 60 to root 62 gives 66. If the first sum wraps, the subtraction wraps
    // back whenever the final result fits.
    for (const std::int32_t k : keys) out.push_back(wrapping_sub(wrapping_add(k, to_root), from_root));
    return out;
}

std::vector<std::int32_t> keys_minus(std::span<const std::int32_t> keys, std::int32_t amount) {
    std::vector<std::int32_t> out;
    out.reserve(keys.size());
    for (const std::int32_t k : keys) out.push_back(wrapping_sub(k, amount));
    return out;
}

std::vector<std::int32_t> keys_plus(std::span<const std::int32_t> keys, std::int32_t amount) {
    std::vector<std::int32_t> out;
    out.reserve(keys.size());
    for (const std::int32_t k : keys) out.push_back(wrapping_add(k, amount));
    return out;
}

// The remainder takes the sign of the key, so 12 is added before the second reduction: -1 gives
// -1, then 11.
std::uint8_t pitch_class_of(std::int32_t key) { return static_cast<std::uint8_t>(((key % 12) + 12) % 12); }

// The root may be any key, as it is reduced first; an empty list gives false.
bool any_off_pitch_class(std::span<const std::int32_t> keys, std::int32_t root) {
    const std::uint8_t pc = pitch_class_of(root);
    return std::any_of(keys.begin(), keys.end(), [&](std::int32_t k) { return pitch_class_of(k) != pc; });
}

bool any_fits_below_128(std::span<const std::uint32_t> keys, std::uint32_t shift) {
    // The sum is taken in 64 bits because a 32-bit one could wrap to a small number and seem to
    // fit, as 4294967295 + 1 would.
    return std::any_of(keys.begin(), keys.end(),
                       [&](std::uint32_t k) { return std::uint64_t{k} + std::uint64_t{shift} <= 127; });
}

// Only the key is reduced; set entries are compared as they stand, so an entry of 12 or more never
// matches.
bool pitch_class_in_set(std::int32_t key, std::span<const std::uint8_t> pitch_classes) {
    const std::uint8_t pc = pitch_class_of(key);
    return std::find(pitch_classes.begin(), pitch_classes.end(), pc) != pitch_classes.end();
}

// Returns the key itself, not its pitch class, and list order decides between several matches.
std::optional<std::int32_t> first_key_with_pitch_class_in(std::span<const std::int32_t> keys,
                                                          std::span<const std::uint8_t> pitch_classes) {
    for (const std::int32_t k : keys)
        if (pitch_class_in_set(k, pitch_classes)) return k;
    return std::nullopt;
}

KeyDistance nearest_key_fold(std::span<const std::uint8_t> candidates, std::uint8_t target, KeyDistance initial) {
    return fold_by(candidates, initial, [&](std::uint8_t c) { return byte_distance(c, target); });
}

KeyDistance nearest_key_to_register_centre(std::span<const std::uint8_t> candidates, std::uint8_t lowest,
                                           std::uint8_t highest, KeyDistance initial) {
    // The register's middle search is the one the part writers use.
    NearestKey best{initial.distance, initial.key};
    // `best` carries the initial limit in and the result out; its distance is then narrowed to a
    // byte.
    key_nearest_register_middle(candidates, lowest, highest, best);
    return {static_cast<std::uint8_t>(best.distance), best.key};
}

KeyDistance key_nearest_to_set(std::span<const std::uint8_t> candidates, std::span<const std::uint8_t> set,
                               KeyDistance initial) {
    // With an empty set every candidate counts as 99 away, so the first one wins if the initial
    // distance is above 99, and otherwise the initial value stands.
    return fold_by(candidates, initial,
                   [&](std::uint8_t c) { return set.empty() ? std::uint8_t{99} : least_key_distance(set, c, 255); });
}

IndexDistance nearest_index_in_range(std::span<const std::int64_t> indices, std::int64_t lowest, std::size_t length,
                                     std::int64_t target, IndexDistance initial) {
    for (const std::int64_t i : indices) {
        // `lowest` may be negative, so negative indices are ruled out separately before the
        // unsigned comparison with the length.
        if (i < lowest || i < 0 || static_cast<std::uint64_t>(i) >= length) continue;
        // Unsigned subtraction gives the exact gap even where a signed difference would overflow.
        // With target 6, lowest 3 and length 8, the indices 2, 9 and 5 leave only 5, at distance
        // 1.
        const std::uint64_t d = i > target ? static_cast<std::uint64_t>(i) - static_cast<std::uint64_t>(target)
                                           : static_cast<std::uint64_t>(target) - static_cast<std::uint64_t>(i);
        if (d < initial.distance) initial = {d, i};
    }
    return initial;
}

bool is_progression_marker(std::string_view item) {
    // Takes one digit only and needs text after the space: "m3 x" matches, "m3 " and "m12 x" do
    // not.
    if (item.size() >= 4 && item[0] == 'm' && item[1] >= '0' && item[1] <= '9' && item[2] == ' ') return true;
    return item.size() >= 2 && item[0] == 'x' && item[1] == ' ';
}

bool is_not_setting_word(std::string_view token) {
    // "t120" is a setting, while a lone "t" falls through to the word list and passes as not a
    // setting.
    if (token.size() >= 2 && token[0] == 't' &&
        std::all_of(token.begin() + 1, token.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    static constexpr std::string_view kSettings[] = {"whl",  "out",   "bpm",   "vol",   "pan",    "root",
                                                     "gain", "scale", "level", "tempo", "volume", "stretch"};
    return std::find(std::begin(kSettings), std::end(kSettings), token) == std::end(kSettings);
}

// Both tests see the whole item, and the first to pass is returned as a copy without being parsed
// as a chord: "m1 Am", "bpm", "Am" gives "Am".
std::optional<std::string> first_chord_token(std::span<const std::string> items) {
    for (const std::string& item : items)
        if (!is_progression_marker(item) && is_not_setting_word(item)) return item;
    return std::nullopt;
}

}  // namespace tovu::seqhelp
