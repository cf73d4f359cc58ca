/*
 * Writes arpeggios as evenly spaced single notes. write_arp_part settles the step length, order
 * and key range once, then builds the tones of each chord slot and passes them to
 * arp_pattern_notes. That function turns the order into a list of tone indices and cycles through
 * it, restarting for each call. Times are in beats.
 */
#include <algorithm>
#include <cmath>

#include "compose/part_writers.h"
#include "music/small_helpers.h"

namespace tovu::compose {

std::vector<TheoryNote> arp_pattern_notes(const std::vector<std::uint8_t>& tones, double s, double d, double r,
                                          std::string_view order, double gate, const std::vector<std::uint8_t>& rhythm,
                                          ComposeRng& rng, std::size_t offset) {
    std::vector<TheoryNote> out;
    // The negated test also rejects a NaN step length.
    if (tones.empty() || !(r > 0)) return out;
    const std::size_t a = tones.size();
    std::vector<std::size_t> seq;
    if (order == "random") {
        seq = music::random_tone_indices(0, 16, a, rng);
    } else if (order == "down") {
        for (std::size_t i = a; i-- > 0;) seq.push_back(i);
    } else {
        // Names not matched here play upwards. For four tones "updown" gives 0 1 2 3 2 1, without
        // repeating the ends, while "pingpong" gives 0 1 2 3 3 2 1 0.
        for (std::size_t i = 0; i < a; ++i) seq.push_back(i);
        if (order == "updown") {
            for (std::size_t i = a >= 2 ? a - 2 : 0; i >= 1 && i < a; --i) seq.push_back(i);
        } else if (order == "pingpong") {
            for (std::size_t i = a; i-- > 0;) seq.push_back(i);
        }
    }
    // The small addition keeps a quotient that lands just under a whole number, such as 0.3 / 0.1,
    // from losing its last step. The finite check and the cap below keep the integer cast valid.
    const double steps = d / r + 0.000001;
    const std::int64_t n = steps > 0 && std::isfinite(steps) ? static_cast<std::int64_t>(std::min(steps, 1e6)) : 0;
    const double g = std::max(gate * r, 0.05);
    std::size_t written = 0;
    for (std::int64_t j = 0; j < n; ++j) {
        std::size_t index = static_cast<std::size_t>(j);
        if (!rhythm.empty()) {
            if (!rhythm[(offset + static_cast<std::size_t>(j)) % rhythm.size()]) continue;
            // With a rhythm the tone sequence moves on only when a step sounds, so rests do not
            // skip tones: for hit, rest, hit the tones are the first and the second.
            index = written;
        }
        const double at = static_cast<double>(j) * r;
        // Steps on whole beats counted from s are accented; at r = 0.5 the weights alternate
        // between 0.9 and 0.7.
        const double weight = at - std::floor(at) < 0.01 ? 0.9 : 0.7;
        out.push_back(TheoryNote{s + at, g, weight, tones[seq[index % seq.size()]]});
        ++written;
    }
    return out;
}

std::vector<TheoryNote> write_arp_part(const ComposeSpec& spec, const std::vector<ChordSlot>& slots, ComposeRng& rng) {
    const double r = spec.rate > 0 ? spec.rate : spec.density > 0.7 ? 0.25 : spec.density > 0.35 ? 0.5 : 1.0;
    std::string order = !spec.order.empty() ? spec.order : spec.pattern;
    // One generator step picks among four orders, and only when the spec names neither an order
    // nor a pattern.
    if (order.empty()) {
        rng.next();
        static constexpr std::string_view kOrders[] = {"up", "updown", "down", "pingpong"};
        order = std::string(kOrders[rng.state & 3]);
    }
    const std::vector<std::uint8_t> rhythm = music::parse_rhythm_text(spec.rhythm);
    // The smaller limit wins: range 48 to 72 with two octaves gives min(84, 72) = 72.
    const int upper = std::min<int>(spec.range_high + 12, spec.range_low + 12 * static_cast<int>(std::min(spec.octaves, 8u)));
    const auto top = static_cast<std::uint8_t>(std::clamp(upper, 0, 127));
    std::vector<TheoryNote> out;
    for (const ChordSlot& slot : slots) {
        const std::vector<std::uint8_t> tones = music::chord_keys_in_range(slot.root, slot.quality, spec.range_low, top);
        const auto notes = arp_pattern_notes(tones, slot.start, slot.length, r, order, spec.gate, rhythm, rng, 0);
        out.insert(out.end(), notes.begin(), notes.end());
    }
    return out;
}

}  // namespace tovu::compose
