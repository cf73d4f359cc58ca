/*
 * Measures the notes of each part and then picks whole-octave shifts for all parts together. The
 * profile from choose_part_register and the limits from part_register_range meet in a
 * RegisterPart. pick_octave_shift rates a part alone against its own limits; assign_part_registers
 * starts from those picks and tries nearby shifts for the lowest joint cost, which weighs class
 * comfort, movement and pairs of parts. No state is kept between calls, so the same parts give the
 * same shifts.
 */
#include "assist/part_register.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "assist/word_match.h"
#include "platform/number_cast.h"
#include "seqhelp/timing_steps.h"

namespace tovu::assist {

namespace {

// The comfort zone is compared with the shifted mean key. Classes that share an order_rank (1 and
// 2) are not charged for which of them lies higher.
struct ClassRow {
    double comfort_low, comfort_high;
    int order_rank;
};
constexpr ClassRow kClasses[] = {{33, 48, 0}, {50, 70, 1}, {52, 72, 1}, {60, 82, 2}, {64, 90, 3}};

const ClassRow& class_row(std::uint8_t c) { return kClasses[std::min<std::uint8_t>(c, 4)]; }

// NaN is tested first because std::clamp would hand it back unchanged.
double clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

constexpr double kInvalid = std::numeric_limits<double>::infinity();

// Cost of one part moved by s octaves; infinite when a note would leave 0..127.
double shift_cost(const RegisterPart& p, int s) {
    const double low = p.profile.lowest_key + 12.0 * s, high = p.profile.highest_key + 12.0 * s;
    if (low < 0 || high > 127) return kInvalid;
    const double m = p.profile.median_key + 12.0 * s;
    const RegisterRange& r = p.range;
    // The median counts double per semitone outside the preferred zone, the outer notes once per
    // semitone outside the hard limits. With limits {50, 96, 38, 105}, a median of 44 and a lowest
    // key of 36 cost 2 * 6 + 2 = 14.
    return 2 * (std::max(0.0, m - r.preferred_high) + std::max(0.0, r.preferred_low - m)) +
           std::max(0.0, high - r.hard_high) + std::max(0.0, r.hard_low - low);
}

bool valid(double cost) { return cost != kInvalid; }

// Keeps the shifts within two octaves of e that cost this part no more than e does, so the joint
// search can separate parts without making one sit worse in its own range.
std::vector<int> candidates(const RegisterPart& p, int e) {
    const double at_e = shift_cost(p, e);
    std::vector<int> out;
    for (int k : {0, -1, 1, -2, 2}) {  // already in order of distance from e
        const double c = shift_cost(p, e + k);
        if (valid(c) && c <= at_e + 1e-9) out.push_back(e + k);
    }
    // The list must hold at least one shift: the search in assign_part_registers reads entry 0 of
    // each list.
    if (out.empty()) out.push_back(e);
    return out;
}

// Either test is enough. Centres 48 and 59 share an octave though 11 apart; 47 and 49 lie in
// different octaves but are under 9 apart; 47 and 57 pass both tests and are not crowded.
bool crowded(double a, double b) { return std::floor(a / 12) == std::floor(b / 12) || std::fabs(a - b) < 9; }

double register_assignment_cost_impl(const std::vector<RegisterPart>& parts, const std::vector<int>& shifts) {
    const std::size_t n = parts.size();
    std::vector<double> centre(n);
    double cost = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const RegisterPart& p = parts[i];
        centre[i] = p.profile.mean_key + 12.0 * shifts[i];
        const ClassRow& row = class_row(p.register_class);
        cost += 0.1 * (std::max(0.0, row.comfort_low - centre[i]) + std::max(0.0, centre[i] - row.comfort_high));
        cost += std::abs(shifts[i]) * p.move_weight;
        // Looking only at j below i charges each pair once.
        for (std::size_t j = 0; j < i; ++j) {
            if (crowded(centre[i], centre[j]))
                cost += parts[i].register_class == 1 || parts[j].register_class == 1 ? 2.5 : 6;
            const int ri = row.order_rank, rj = class_row(parts[j].register_class).order_rank;
            if (ri != rj) {
                // lo is the part whose class belongs underneath, whatever order the two have in
                // the list.
                const std::size_t lo = ri < rj ? i : j, up = ri < rj ? j : i;
                // A class 0 part needs 7 semitones of room below the other: centres 45 and 50 cost
                // 8, since 52 > 50. Other pairs cost 1, and only when really inverted.
                if (parts[lo].register_class == 0 && centre[lo] + 7 > centre[up]) cost += 8;
                else if (centre[lo] > centre[up]) cost += 1;
            }
        }
    }
    return cost;
}

}  // namespace

// The first matching group wins, so a name that matches both "sub" and "saw" gives 0.1.
float sound_word_register(std::string_view name) {
    const std::string n = lower(name);
    if (contains_any(n, {"sub", "sine", "808"})) return 0.1f;
    if (contains_any(n, {"growl", "wobble", "reese", "saw", "screech", "laser", "tearout", "riddim", "fm ", "neuro", "distort"}))
        return 0.9f;
    if (contains_any(n, {"square", "chip", "bell", "brass", "organ", "stab"})) return 0.7f;
    if (contains_any(n, {"rolling", "pluck", "keys", "piano", "lead", "arp"})) return 0.5f;
    if (contains_any(n, {"pad", "string", "warm", "ambient", "choir", "flute"})) return 0.3f;
    return 0.5f;
}

RegisterRange part_register_range(std::uint8_t c, double sound_weight, double activity) {
    const double a = clamp01(sound_weight), b = clamp01(activity);
    switch (c) {
        case 0: {
            // A heavier sound or a busier part raises the floor: from 26 with both at 0 up to 38
            // with both at 1. The hard floor stays 7 semitones below it.
            const double low = 26 + 7 * a + 5 * b;
            return {low, 55, low - 7, 74};
        }
        case 1:
        case 2: return {45 + 2 * b, 84 - 6 * a, 33, 100 - 6 * a};
        case 3: return {50, 96 - 10 * a, 38, 105 - 8 * a};
        default: return {52, 100 - 10 * a, 40, 108 - 8 * a};
    }
}

std::optional<RegisterProfile> choose_part_register(const std::vector<ImportNote>& notes, double span) {
    if (notes.empty()) return std::nullopt;
    RegisterProfile p;
    p.note_count = notes.size();
    std::vector<std::uint8_t> keys;
    keys.reserve(notes.size());
    std::set<std::int64_t> onsets;
    double total = 0, key_sum = 0;
    std::array<double, 11> share{};
    for (const ImportNote& n : notes) {
        const std::uint8_t key = std::min<std::uint8_t>(n.key, 127);
        keys.push_back(key);
        // Notes whose starts fall on the same tick count as one onset, so a chord does not raise
        // the density.
        onsets.insert(seqhelp::note_tick_48(n.start));
        const double w = n.length >= 0.05 ? n.length : 0.05;  // NaN lengths weigh the least
        total += w;
        key_sum += key * w;
        // Keys are capped at 127, and 127 / 12 = 10 is the last of the 11 octave slots.
        share[std::min(key / 12, 10)] += w;
    }
    std::sort(keys.begin(), keys.end());
    const std::size_t c = keys.size();
    // An even count takes the middle of the two central keys: 60 and 63 give 61.5.
    p.median_key = c % 2 ? keys[c / 2] : (keys[c / 2 - 1] + keys[c / 2]) / 2.0;
    const double denom = std::max(total, 1e-9);
    p.mean_key = key_sum / denom;
    // A span below 1, or NaN, divides by 1 instead.
    p.onset_density = static_cast<double>(onsets.size()) / (span >= 1 ? span : 1.0);
    p.mean_weight = total / static_cast<double>(c);
    for (std::size_t k = 0; k < share.size(); ++k) p.octave_share[k] = static_cast<float>(share[k] / denom);
    p.lowest_key = keys.front();
    p.highest_key = keys.back();
    return p;
}

std::int32_t pick_octave_shift(const RegisterPart& part) {
    // Ordered by distance, up before down. The first shift within 3 of the best cost wins, so a
    // part costing 2 in place stays there even if one octave up would cost 0.
    static constexpr int kOrder[] = {0, 1, -1, 2, -2, 3, -3, 4, -4};
    double costs[9];
    double best = kInvalid;
    for (int i = 0; i < 9; ++i) {
        costs[i] = shift_cost(part, kOrder[i]);
        if (costs[i] < best) best = costs[i];
    }
    for (int i = 0; i < 9; ++i)
        if (valid(costs[i]) && costs[i] <= best + 3) return kOrder[i];
    // Reached when all nine shifts would push a note outside 0..127; the part then stays where it
    // is.
    return 0;
}

std::vector<RegisterChoice> assign_part_registers(const std::vector<RegisterPart>& parts) {
    const std::size_t n = parts.size();
    if (n == 0) return {};
    std::vector<std::vector<int>> cand(n);
    std::vector<int> best(n);
    double combos = 1;
    for (std::size_t i = 0; i < n; ++i) {
        best[i] = pick_octave_shift(parts[i]);
        cand[i] = candidates(parts[i], best[i]);
        combos *= static_cast<double>(cand[i].size());
    }
    double best_cost = register_assignment_cost_impl(parts, best);
    const auto consider = [&](const std::vector<int>& shifts) {
        const double c = register_assignment_cost_impl(parts, shifts);
        // A new choice must be clearly cheaper, so ties and rounding noise keep the earlier one,
        // first of all the parts' own picks.
        if (c + 1e-9 < best_cost) {
            best_cost = c;
            best = shifts;
        }
    };
    // With at most five candidates per part, seven parts give up to 78125 combinations and are
    // searched in full; eight can reach 390625. Above the limit, three passes change one part at a
    // time against the best choice so far.
    if (combos > 200000) {
        for (int pass = 0; pass < 3; ++pass)
            for (std::size_t i = 0; i < n; ++i)
                for (int s : cand[i]) {
                    std::vector<int> t = best;
                    t[i] = s;
                    consider(t);
                }
    } else {
        // Counts through the combinations like an odometer: the first part turns fastest, a full
        // wheel returns to 0 and carries, and a carry past the last part ends the search.
        std::vector<std::size_t> at(n, 0);
        std::vector<int> shifts(n);
        for (;;) {
            for (std::size_t i = 0; i < n; ++i) shifts[i] = cand[i][at[i]];
            consider(shifts);
            std::size_t i = 0;
            while (i < n && ++at[i] == cand[i].size()) at[i++] = 0;
            if (i == n) break;
        }
    }

    std::vector<RegisterChoice> out(n);
    std::vector<double> centre(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i].shift = best[i];
        centre[i] = parts[i].profile.mean_key + 12.0 * best[i];
    }
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) {
            // A part already flagged clash_unkept takes no further part in the pair tests, so it
            // cannot cause a flag on another.
            if (out[i].clash_unkept || out[j].clash_unkept) continue;
            if (!crowded(centre[i], centre[j])) continue;
            // One part of a crowded pair is flagged: class 1 first, then a part without keep. Two
            // kept parts outside class 1 get no flag.
            if (parts[i].register_class == 1) out[i].clash_class1 = true;
            else if (parts[j].register_class == 1) out[j].clash_class1 = true;
            else if (!parts[i].keep) out[i].clash_unkept = true;
            else if (!parts[j].keep) out[j].clash_unkept = true;
        }
    return out;
}

double register_assignment_cost(const std::vector<RegisterPart>& parts, const std::vector<int>& shifts) {
    if (shifts.size() != parts.size()) return kInvalid;
    return register_assignment_cost_impl(parts, shifts);
}

bool is_dissonant_interval(int a, int b) {
    // The second modulo makes negative differences positive: 60 against 67 gives -7, then 5.
    // Testing both 1 and 11 makes the order of the keys irrelevant.
    const int d = (((a - b) % 12) + 12) % 12;
    return d == 1 || d == 6 || d == 11;
}

double dissonant_overlap_share(const std::vector<ImportNote>& a, const std::vector<ImportNote>& b) {
    double total = 0, dissonant = 0;
    for (const ImportNote& x : a)
        for (const ImportNote& y : b) {
            const double both = std::min(x.start + x.length, y.start + y.length) - std::max(x.start, y.start);
            if (!(both > 0)) continue;
            // Time is summed per pair, so one note held against a three-note chord counts three
            // times.
            total += both;
            if (is_dissonant_interval(x.key, y.key)) dissonant += both;
        }
    return total > 0 ? dissonant / total : 0.0;
}

}  // namespace tovu::assist
