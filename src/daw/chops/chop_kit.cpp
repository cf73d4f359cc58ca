/*
 * Builds a slicer kit from notes that refer to stretches of sampled audio. Each note's reference
 * is resolved to a frame range in the original vocal, then combined with tuning, direction and
 * playback style into a key; notes with equal keys share a slot. Keys are counted, the most used
 * ones get slots, and the rest are sent to the closest slot kept. A per-note list runs parallel to
 * the input throughout, so the final note keys line up with the notes. The scale snapping is also
 * used inside the build, to predict where a transposed slice will land.
 */
#include "daw/chops/chop_kit.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include "daw/analysis/sample_pitch.h"
#include "daw/sampler/sampler.h"

namespace tovu::daw::chops {

namespace {

// Rounds to a whole number and holds it at the int32 limits, since casting a larger double would
// be undefined. NaN gives 0.
std::int32_t round_sat(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::round(x);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// The tuple holds references into `k` and must not outlive it. It covers all seven fields; a new
// field has to join it, or variants differing only there would merge in the maps.
auto key_tuple(const KitSliceKey& k) { return std::tie(k.start, k.end, k.reverse, k.semis, k.cents, k.trigger, k.hold); }

struct KeyLess {
    bool operator()(const KitSliceKey& a, const KitSliceKey& b) const { return kit_key_before(a, b); }
};

// The rising zero crossing (x - 1 < 0 <= x, lo < x < hi) nearest `centre`
// within `reach`, the lower position first at each distance.
std::optional<std::size_t> rising_crossing(std::span<const float> mono, std::size_t centre, std::size_t reach,
                                           std::size_t lo, std::size_t hi) {
    // `hi` must not exceed mono.size(), because x < hi is the only upper bound on the read.
    const auto rising = [&](std::size_t x) { return x > lo && x < hi && x >= 1 && mono[x - 1] < 0 && mono[x] >= 0; };
    for (std::size_t d = 0; d <= reach; ++d) {
        if (centre >= d && rising(centre - d)) return centre - d;
        if (d > 0 && rising(centre + d)) return centre + d;
    }
    return std::nullopt;
}

}  // namespace

// The clamps apply to the pad alone: a key with 30 semitones gives a pad with 24 but stays a
// separate variant. The hold bits are independent, so hold 3 both loops and ignores the gate.
SlicerSlice kit_pad_from_chop(const KitSliceKey& k) {
    SlicerSlice slot;
    slot.start = k.start;
    slot.end = k.end;
    slot.gain = 0;
    slot.semis = static_cast<float>(std::clamp(k.semis, -24, 24));
    slot.cents = static_cast<float>(std::clamp(k.cents, -100, 100));
    slot.fade_in = 3.0f;
    slot.fade_out = 25.0f;
    slot.reverse = k.reverse != 0;
    slot.gate = (k.hold & 2) == 0;
    slot.loop = (k.hold & 1) != 0;
    slot.choke = k.trigger;
    return slot;
}

std::vector<SlicerSlice> kit_pads_from_chops(std::span<const KitSliceKey> chops) {
    std::vector<SlicerSlice> out;
    out.reserve(chops.size());
    for (const KitSliceKey& k : chops) out.push_back(kit_pad_from_chop(k));
    return out;
}

bool kit_key_before(const KitSliceKey& a, const KitSliceKey& b) { return key_tuple(a) < key_tuple(b); }

// The first region holding the position decides, even if a later one overlaps it. On a tie the
// lower tone wins, since the search runs upwards and replaces only on a smaller distance: pitch 61
// in C major goes to 60, giving -1, or -0.5 at strength 0.5.
float scale_snap_offset(std::span<const SnapRegion> regions, std::uint8_t pitch_mode, float strength, float pitch,
                        double position) {
    if (pitch_mode == 0 || !(strength > 0)) return 0;
    for (const SnapRegion& r : regions) {
        if (!(position >= r.start - 1e-9 && position < r.end)) continue;
        std::vector<std::uint8_t> allowed;
        // These pitches must be pitch classes from 0 to 11; other values match nothing in the
        // search below.
        if (pitch_mode == 2 && !r.pitches.empty()) {
            allowed = r.pitches;
        } else {
            if (r.key.mode > 1) return 0;
            const int m = r.key.mode;
            // Mode 0 gives the major steps 0 2 4 5 7 9 11, and mode 1 lowers three of them for the
            // natural minor 0 2 3 5 7 8 10.
            for (int step : {0, 2, 4 - m, 5, 7, 9 - m, 11 - m})
                allowed.push_back(static_cast<std::uint8_t>((r.key.tonic + step) % 12));
        }
        // The nearest allowed tone (any octave) to the pitch.
        double best = 0;
        bool found = false;
        const double base = std::floor(pitch);
        for (int d = -12; d <= 12; ++d) {
            const double k = base + d;
            // The second modulo brings negative keys into range, so -1 becomes 11.
            const int pc = ((static_cast<int>(k) % 12) + 12) % 12;
            if (std::find(allowed.begin(), allowed.end(), static_cast<std::uint8_t>(pc)) == allowed.end()) continue;
            if (!found || std::abs(k - pitch) < std::abs(best - pitch)) {
                best = k;
                found = true;
            }
        }
        if (!found) return 0;
        return std::min(strength, 1.0f) * static_cast<float>(best - pitch);
    }
    return 0;
}

// "@a:1:2:lx" gives "lx"; fewer than three colons give an empty string.
std::string sample_ref_flags(std::string_view lyric) {
    if (lyric.empty() || lyric.front() != '@') return {};
    std::size_t at = 0;
    for (int n = 0; n < 3; ++n) {
        at = lyric.find(':', at);
        if (at == std::string_view::npos) return {};
        ++at;
    }
    return std::string(lyric.substr(at));
}

// Pitch modes 0, 1 and 2 become tune values 0, 0.5 and 1; higher modes count as 2.
std::vector<std::pair<std::string, float>> chop_kit_params(std::uint8_t pitch_mode) {
    return {{"mode", 1.0f},
            {"root", 0.28346458f},
            {"attack", 0.07745967f},
            {"release", 0.16583124f},
            {"tune", static_cast<float>(std::min<std::uint8_t>(pitch_mode, 2)) * 0.5f},
            {"amount", 1.0f},
            {"keeplen", 1.0f},
            {"stretch", 0.0f}};
}

// Finds the period from the detected pitch, starts the loop at a rising crossing near one period
// in, and ends it a whole number of periods later. At 44100 Hz, pitch 57 (220 Hz) has a period of
// about 200.45 frames; in a slice from 0 to 44100 with the loop starting at 250, 218 periods fit
// and the end is sought near 43949.
std::pair<std::uint32_t, std::uint32_t> kit_loop_region(std::span<const float> mono, std::uint32_t start,
                                                        std::uint32_t end, std::uint32_t rate) {
    const std::size_t hi = std::min<std::size_t>(mono.size(), end);
    if (static_cast<std::size_t>(start) + 64 >= hi) return {start, end};
    const std::optional<ChopPitch> p = detect_sample_pitch(mono, start, hi, rate);
    if (!p) return {start, end};
    const double g = rate / (440.0 * std::pow(2.0, (p->pitch - 69.0) / 12.0));
    // Two full periods must still fit after the start has moved in, so slices under 2.5 periods
    // are returned as they are.
    if (!(g >= 8) || 2.5 * g > static_cast<double>(hi - start)) return {start, end};
    const auto whole = static_cast<std::size_t>(g);
    const auto loop_start = rising_crossing(mono, start + whole, whole, start, hi);
    if (!loop_start) return {start, end};
    const auto n = static_cast<std::size_t>(static_cast<double>(hi - *loop_start) / g);
    if (n < 2) return {start, end};
    // Uses the fractional period, because a truncated one would drift: 0.45 frame lost per period
    // adds up to about 99 frames over 218 periods.
    const auto t = static_cast<std::size_t>(*loop_start + std::llround(static_cast<double>(n) * g));
    const auto loop_end =
        rising_crossing(mono, std::min(hi - 1, t), static_cast<std::size_t>(0.25 * g), start, hi);
    // Without a crossing within a quarter period, the computed end is used as it stands.
    const std::size_t e = loop_end && *loop_end > *loop_start ? *loop_end : std::min(hi, t);
    return {static_cast<std::uint32_t>(*loop_start), static_cast<std::uint32_t>(e)};
}

// `root` must be below 128, as the kit has 128 - root keys. Each note adds exactly one entry, left
// empty when its reference can't be parsed or resolved, and such notes come out as (0, 0).
ChopKit build_chop_kit(const std::vector<std::pair<double, Note>>& notes, const ChopSliceMap& map,
                       std::span<const float> mono, std::uint32_t rate, std::span<const SnapRegion> regions,
                       std::uint8_t pitch_mode, std::uint8_t root) {
    ChopKit kit;
    const std::uint32_t N = map.frames;
    // Many notes share a cut, so each range is analysed once; a range without a pitch is
    // remembered too.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::optional<ChopPitch>> pitch_cache;
    std::vector<std::optional<KitSliceKey>> entries;
    for (const auto& [position, note] : notes) {
        const std::optional<SampleRef> ref = parse_sample_ref(note.lyric);
        if (!ref) {
            entries.emplace_back();
            continue;
        }
        std::uint32_t s = ref->start, e = ref->end;
        bool mirror = false;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> range;
        // Frames from N on belong to the reversed copies, so the range is mirrored back into the
        // source. For a copy at 1000 to 1100 of source 200 to 300, a note on 1010 to 1050 plays
        // source 250 to 290 in reverse. Signed 64-bit arithmetic keeps the subtractions from
        // wrapping.
        if (s >= N) {
            for (const ReversedRange& r : map.reversed) {
                if (!(r.copy_start <= s && s < r.copy_end)) continue;
                const std::uint32_t e2 = std::min(r.copy_end, e);
                const std::int64_t first = std::max<std::int64_t>(
                    std::max<std::int64_t>(0, std::int64_t{r.source_end} - (std::int64_t{e2} - r.copy_start)),
                    r.source_start);
                const std::int64_t last = std::max<std::int64_t>(0, std::int64_t{r.source_end} - (std::int64_t{s} - r.copy_start));
                if (first < last) {
                    range = std::make_pair(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
                    mirror = true;
                }
                break;
            }
        } else {
            const std::uint32_t e2 = std::min(e, N);
            // A note starting on a chop takes the chop's full end, so notes of different lengths
            // share a slot: with a chop at 100 to 500, references 100 to 300 and 100 to 501 both
            // become 100 to 500. The extra frame allows for rounding.
            for (const auto& [cs, ce] : map.chops)
                if (cs == s && std::uint64_t{e2} <= std::uint64_t{ce} + 1) {
                    range = std::make_pair(s, std::min(ce, N));
                    break;
                }
            if (!range && e2 > s) range = std::make_pair(s, e2);
        }
        if (!range) {
            entries.emplace_back();
            continue;
        }
        const std::string flags = sample_ref_flags(note.lyric);
        const auto flag = [&flags](char c) { return flags.find(c) != std::string::npos; };
        KitSliceKey key;
        key.start = range->first;
        key.end = range->second;
        // An "r" flag on a reversed copy cancels out, and the slice plays forwards.
        key.reverse = static_cast<std::uint8_t>(mirror != flag('r'));
        key.hold = static_cast<std::uint8_t>((flag('l') ? 1 : 0) + (flag('o') ? 2 : 0));
        // The loop cut comes before the pitch lookup, so that both the cache and the key use the
        // final range.
        if (flag('l')) std::tie(key.start, key.end) = kit_loop_region(mono, key.start, key.end, rate);
        // Total transposition in semitones: key 62 with a detune of -30 gives 1.7.
        const double R = ref->detune / 100.0 + (static_cast<double>(note.key) - 60.0);
        auto cached = pitch_cache.find({key.start, key.end});
        if (cached == pitch_cache.end())
            cached = pitch_cache.emplace(std::make_pair(key.start, key.end),
                                         detect_sample_pitch(mono, key.start, key.end, rate))
                         .first;
        // Tries whole shifts around R and keeps the one that lands nearest the target pitch after
        // snapping; the 0.01 term only favours shifts close to R. In C major with p = 60 and R =
        // 1.4, a shift of 1 snaps back to 60 and misses by 1.4, while 2 lands on 62 and misses by
        // 0.6, so 2 wins over plain rounding.
        if (pitch_mode != 0 && cached->second) {
            const double p = cached->second->pitch;
            const std::int32_t m = round_sat(R);
            std::optional<std::pair<std::int32_t, float>> best;
            for (std::int32_t k = m - 3; k <= m + 3; ++k) {
                const float moved = static_cast<float>(p + k);
                const float cost = static_cast<float>(0.01 * std::abs(k - R) +
                                                      std::abs(moved + scale_snap_offset(regions, pitch_mode, 1.0f,
                                                                                         moved, position) -
                                                               (p + R)));
                if (!best || std::strong_order(cost, best->second) < 0) best = std::make_pair(k, cost);
            }
            key.semis = best->first;
            key.cents = 0;
            ++kit.tuned;
        } else {
            // Without snapping the remainder goes to cents: 1.7 becomes 2 semitones and -30 cents.
            key.semis = round_sat(R);
            key.cents = round_sat((R - key.semis) * 100.0);
        }
        // The trigger is part of the key, so one cut played by both short and long notes takes two
        // slots.
        key.trigger = flag('x') ? 3 : (note.len <= 0.26 ? 2 : 0);
        entries.push_back(key);
    }

    std::map<KitSliceKey, std::uint64_t, KeyLess> uses;
    for (const auto& e : entries)
        if (e) ++uses[*e];
    std::vector<std::pair<KitSliceKey, std::uint64_t>> by_use(uses.begin(), uses.end());
    // Equal counts keep the map's key order, which makes the choice of slots repeatable.
    std::stable_sort(by_use.begin(), by_use.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    const std::size_t capacity = 128u - root;
    std::vector<KitSliceKey> kept, overflow;
    for (std::size_t i = 0; i < by_use.size(); ++i) (i < capacity ? kept : overflow).push_back(by_use[i].first);
    // Back in key order, so that rising keys follow the position in the audio rather than the use
    // count.
    std::sort(kept.begin(), kept.end(), kit_key_before);
    std::map<KitSliceKey, std::size_t, KeyLess> slot_of;
    for (std::size_t i = 0; i < kept.size(); ++i) slot_of[kept[i]] = i;
    for (const KitSliceKey& o : overflow) {
        std::size_t best = 0;
        std::tuple<int, std::int64_t, std::int64_t> best_cost{};
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const KitSliceKey& k = kept[i];
            const int different = k.reverse != o.reverse || k.start != o.start || k.end != o.end ? 1 : 0;
            const std::int64_t tuning = std::abs(std::int64_t{k.cents} - o.cents) + 100 * std::abs(std::int64_t{k.semis} - o.semis);
            const std::int64_t dist = std::abs(std::int64_t{k.start} - std::int64_t{o.start});
            // Compared left to right: the same cut and direction beats any other slot, then the
            // smallest tuning gap in cents, then the nearest start. Trigger and hold are not
            // weighed.
            const auto cost = std::make_tuple(different, tuning, dist);
            if (i == 0 || cost < best_cost) {
                best = i;
                best_cost = cost;
            }
        }
        slot_of[o] = best;
        // Counts variants, not the notes that play them.
        ++kit.remapped;
    }
    kit.slots = kit_pads_from_chops(kept);
    kit.keys = kept;
    for (const auto& e : entries) {
        if (!e) {
            kit.note_keys.emplace_back(0, 0);
            continue;
        }
        const std::size_t i = slot_of[*e];
        kit.note_keys.emplace_back(1, static_cast<std::uint8_t>(std::min<std::size_t>(root + i, 127)));
    }
    return kit;
}

}  // namespace tovu::daw::chops
