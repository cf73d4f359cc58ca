/*
 * Turns a list of song sections into one list of edit codes per section, in a single pass from
 * first to last. plan_chop_edits builds each section's list L in stages: the lead-in to a class 0
 * section, the cut at a section's end, the close of the song, then an answer edit or picks from a
 * pool. A Planner carries the random stream and the use counts between sections, so earlier
 * sections use up caps that later ones then lack. Traits from chop_source_traits must be ready
 * beforehand, since they rule out kinds the source can't carry.
 */
#include "daw/chops/chop_edit_plan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "daw/chops/chop_arrange.h"
#include "daw/chops/chop_inserts.h"
#include "daw/chops/chop_sections.h"
#include "seqhelp/chop_gesture_selectors.h"

namespace tovu::daw::chops {

namespace {

enum Need : std::uint8_t { kNothing, kSwell, kPitched, kSlicerLong, kPitchedWords, kShortChop, kVoices };

struct KindRow {
    const char* singular;
    const char* plural;
    std::uint64_t cap;
    Need need;
    std::array<double, 6> weights;
};

// A row's position is its edit code, and the planner names kinds by literal number (1 is the tape
// stop, 18 the echo throw), so new rows belong at the end and kChopEditKinds must match. The
// weights are indexed by genre class; 0 bars the kind there unless the settings list it.
constexpr KindRow kKinds[kChopEditKinds] = {
    {"reverse swell", "reverse swells", 4, kSwell, {1.0, 1.0, 0.8, 1.0, 0.7, 0.5}},
    {"tape stop", "tape stops", 2, kNothing, {0.5, 0.8, 1.0, 0.6, 1.0, 0}},
    {"pitch dive", "pitch dives", 1, kPitched, {0.6, 1.0, 0.9, 0.7, 0.8, 0.3}},
    {"pitch riser", "pitch risers", 3, kSlicerLong, {1.0, 1.0, 0.5, 0.8, 0.3, 0}},
    {"octave jump", "octave jumps", 3, kPitched, {0.7, 1.0, 0.6, 0.8, 0.3, 0}},
    {"chipmunk double", "chipmunk doubles", 2, kPitched, {0.6, 1.0, 1.0, 0.9, 0.5, 0}},
    {"decaying stutter", "decaying stutters", 3, kNothing, {0.8, 1.0, 0.9, 0.6, 0.3, 0}},
    {"half-time phrase", "half-time phrases", 1, kNothing, {0.2, 1.0, 1.0, 0.4, 0.6, 0}},
    {"double-time phrase", "double-time phrases", 2, kNothing, {0.6, 1.0, 0.3, 0.6, 0, 0}},
    {"trance gate", "trance gates", 2, kSlicerLong, {1.0, 0.4, 0, 0.4, 0.3, 0}},
    {"filter sweep", "filter sweeps", 3, kNothing, {1.0, 0.9, 0.5, 0.8, 0.8, 0.3}},
    {"glide phrase", "glide phrases", 2, kPitched, {0.3, 0.8, 1.0, 0.8, 1.0, 0.6}},
    {"sample flip", "sample flips", 2, kPitchedWords, {0.8, 1.0, 1.0, 0.9, 0.7, 0}},
    {"vocal pad", "vocal pads", 2, kSlicerLong, {0.8, 0.8, 0.5, 0.7, 1.0, 0.8}},
    {"ear candy fill", "ear candy fills", 4, kShortChop, {0.8, 1.0, 1.0, 0.8, 0.6, 0.2}},
    {"call and response", "calls and responses", 4, kVoices, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
    {"choke cut", "choke cuts", 2, kNothing, {0.6, 1.0, 1.0, 0.5, 0.5, 0}},
    {"air pocket", "air pockets", 2, kNothing, {0.9, 1.0, 1.0, 0.8, 0.3, 0}},
    {"echo throw", "echo throws", 4, kNothing, {0.8, 0.8, 1.0, 1.0, 1.0, 1.0}},
};

bool supports(Need need, const ChopSourceTraits& t) {
    switch (need) {
        case kNothing: return true;
        case kSwell: return t.swell_source;
        case kPitched: return t.pitched;
        case kSlicerLong: return t.slicer && t.long_pitched;
        case kPitchedWords: return t.pitched_words >= 3;
        case kShortChop: return t.short_chop;
        case kVoices: return t.voices >= 2;
    }
    return false;
}

bool contains(const std::vector<std::uint8_t>& v, std::uint8_t k) { return std::find(v.begin(), v.end(), k) != v.end(); }

// Draws happen only when a decision is really open, so adding, removing or reordering a draw
// changes every later choice for the same seed. The settings and traits are held by reference and
// must outlive the object.
class Planner {
public:
    Planner(const ChopEditSettings& s, const ChopSourceTraits& t, std::uint8_t g, std::uint64_t seed)
        : settings_(s), traits_(t), genre_(g), rng_(seed, 0xED175EED) {}

    double draw() { return rng_.next(); }
    bool chance(double p) { return draw() < p; }

    // A non-empty item list replaces the genre test, so a listed kind passes even where its genre
    // weight is 0. The slot check keeps a kind from appearing twice in one section.
    bool allowed(std::uint8_t k, const std::vector<std::uint8_t>& slot) const {
        if (!settings_.enabled) return false;
        if (!settings_.items.empty() ? !contains(settings_.items, k) : !(kKinds[k].weights[genre_] > 0)) return false;
        if (!supports(kKinds[k].need, traits_)) return false;
        // The cap scales with amount, but never by less than half and never below one use: a cap
        // of 3 at amount 0.2 gives 3 * 0.5 = 1.5, rounded to 2.
        const double scaled = std::round(std::max(settings_.amount, 0.5) * static_cast<double>(kKinds[k].cap));
        // The 1.8e19 test comes before the cast because converting a double beyond the 64-bit
        // range is undefined.
        const std::uint64_t cap =
            std::max<std::uint64_t>(1, scaled >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(std::max(0.0, scaled)));
        if (uses_[k] >= cap) return false;
        return !contains(slot, k);
    }
    double weight(std::uint8_t k) const { return chop_edit_weight(k, genre_, settings_); }

    // Picks in proportion to weight by subtracting weights from a scaled draw until it reaches
    // zero. With weights 0.5 and 1.0, a draw of 0.4 gives 0.6, then 0.1, then -0.9, so the second
    // wins. Without a positive total it returns nothing and consumes no draw.
    std::optional<std::uint8_t> roulette(const std::vector<std::pair<std::uint8_t, double>>& cands) {
        double total = 0;
        for (const auto& c : cands) total += std::max(c.second, 0.0);
        if (cands.empty() || !(total > 0)) return std::nullopt;
        double r = draw() * total;
        for (const auto& c : cands) {
            r -= std::max(c.second, 0.0);
            if (r <= 0) return c.first;
        }
        // Reached only when rounding leaves a small remainder after the last subtraction.
        return cands.back().first;
    }

    // Counts the finished list once per section; until then allowed() doesn't see the section's
    // own picks in uses_, only in the slot passed to it.
    void use(const std::vector<std::uint8_t>& slot) {
        for (std::uint8_t k : slot) ++uses_[k];
    }

    const ChopEditSettings& settings_;
    const ChopSourceTraits& traits_;
    const std::uint8_t genre_;
    ChopRng rng_;
    std::array<std::uint64_t, kChopEditKinds> uses_{};
};

}  // namespace

ChopSourceTraits chop_source_traits(const ChopSet& set, bool slicer, std::uint64_t voices) {
    ChopSourceTraits t;
    t.voices = voices;
    t.slicer = slicer;
    t.swell_source = slicer || !set.reversed.empty();
    if (set.chops.empty()) {
        // With no chops every trait but the voice count falls back to its default, including
        // slicer and swell_source set just above.
        t = ChopSourceTraits{};
        t.voices = voices;
        return t;
    }
    const double rate = set.sample_rate == 0 ? 1.0 : static_cast<double>(set.sample_rate);
    for (std::size_t c = 0; c < set.chops.size(); ++c) {
        const Chop& ch = set.chops[c];
        const float clarity = chop_clarity_of(set, c);
        // Both frames become doubles before the subtraction, so an end before the start gives a
        // negative length instead of wrapping if the frames are unsigned. A sample rate of 0 was
        // replaced by 1 to keep the division valid.
        const double secs = (static_cast<double>(ch.end_frame) - static_cast<double>(ch.start_frame)) / rate;
        if (ch.voiced && clarity >= 0.55f && secs >= 0.18) t.long_pitched = true;
        if (ch.voiced && clarity >= 0.35f) t.pitched = true;
        if (clarity >= 0.3f && secs <= 0.35) t.short_chop = true;
    }
    for (std::size_t w = 0; w < set.words.size(); ++w) {
        // The hook word doesn't count towards the three pitched words that a sample flip needs.
        // Other words count once, at their first clear voiced chop.
        if (set.hook_word && *set.hook_word == w) continue;
        for (std::size_t c = set.words[w].first; c < set.words[w].second; ++c)
            if (set.chops[c].voiced && chop_clarity_of(set, c) >= 0.5f) {
                ++t.pitched_words;
                break;
            }
    }
    return t;
}

double chop_edit_weight(std::uint8_t kind, std::uint8_t genre_class, const ChopEditSettings& settings) {
    if (kind >= kChopEditKinds) return 0;
    double w = kKinds[kind].weights[std::min<std::uint8_t>(genre_class, 5)];
    if (!settings.items.empty() && contains(settings.items, kind)) w = std::max(w, 0.6);
    return w;
}

ChopEditPlan plan_chop_edits(const std::vector<SectionEditSlot>& slots, std::string_view genre,
                             const ChopEditSettings& settings, const ChopSourceTraits& traits, std::uint64_t seed) {
    // The plan has one entry per slot even when edits are disabled, so callers can index it by
    // section.
    ChopEditPlan plan(slots.size());
    if (slots.empty() || !settings.enabled) return plan;
    Planner p(settings, traits, genre_class(genre), seed);
    std::optional<std::uint8_t> previous_pick;
    std::uint64_t transitions = 0;
    bool answer_toggle = false;
    std::array<std::uint64_t, 4> class_count{};
    std::array<std::vector<std::uint8_t>, 4> last_pool;
    std::optional<std::size_t> closing;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].has_chops) closing = i;

    for (std::size_t i = 0; i < slots.size(); ++i) {
        const SectionEditSlot& s = slots[i];
        const std::uint8_t c = section_energy_of_name(s.name);
        const SectionEditSlot* next = i + 1 < slots.size() ? &slots[i + 1] : nullptr;
        const std::uint8_t next_c = next ? section_energy_of_name(next->name) : 3;
        std::vector<std::uint8_t> L;
        // The allowed() test runs first, so a barred kind costs no draw.
        const auto add_if = [&](std::uint8_t k, double chance_of) {
            if (p.allowed(k, L) && p.chance(chance_of)) L.push_back(k);
        };
        // T marks a section leading into class 0. It is cleared below when neither side has chops,
        // which lets the section-end rules apply instead.
        bool T = next && c != 0 && next_c == 0;
        if (T) {
            enum { kRiser, kTail, kDone } step = kDone;
            if (s.has_chops) {
                if (s.has_riser) {
                    step = kRiser;
                } else {
                    if (s.length >= 8) add_if(10, p.weight(10));
                    step = kTail;
                }
            } else if (!next->has_chops) {
                T = false;
            } else {
                step = s.has_riser ? kRiser : kTail;
            }
            if (step == kRiser) {
                if (!s.riser_rises) add_if(3, p.weight(3));
                ++transitions;
            } else if (step == kTail) {
                if (!s.has_swell && p.allowed(0, L)) L.push_back(0);
                // Runs on every second lead-in, counting those with risers too. A weight of 0.9
                // gives a chance of 0.95.
                if (transitions % 2 == 1) add_if(17, 0.5 * p.weight(17) + 0.5);
                ++transitions;
            }
        }
        // S means the music carries on: same group and no drop. A fall in level of more than 0.2
        // is a drop, so 0.9 to 0.6 ends the section even within a group. The last section keeps S
        // true and is left to the closing rule.
        bool S = true;
        if (next) {
            const bool drop = s.level - 0.2 > next->level || (c == 0 && next_c == 2);
            S = next->group == s.group && !drop;
        }
        if (!S && !T && c != 1) {
            std::vector<std::pair<std::uint8_t, double>> cands;
            if (s.has_chops) {
                // previous_pick remembers the last cut chosen here, across sections that chose
                // none, so this step never picks two tape stops in a row.
                if (previous_pick != std::uint8_t{1} && p.allowed(1, L)) cands.emplace_back(1, p.weight(1));
                if (p.allowed(18, L)) cands.emplace_back(18, p.weight(18));
            } else if (s.answer && p.allowed(18, L)) {
                cands.emplace_back(18, p.weight(18));
            }
            if (auto k = p.roulette(cands)) {
                L.push_back(*k);
                previous_pick = *k;
            }
        }
        // Gives the last section with chops an ending, unless it already has a tape stop or echo
        // throw. The pitch dive is tried first (weight 0.6 gives a chance of 0.76), with the echo
        // throw as fallback.
        if (closing && *closing == i && !contains(L, 1) && !contains(L, 18) && !T) {
            bool placed = false;
            if (p.allowed(2, L) && p.chance(0.6 * p.weight(2) + 0.4)) {
                L.push_back(2);
                placed = true;
            }
            if (!placed && p.allowed(18, L)) L.push_back(18);
        }
        if (s.answer && !s.has_chops) {
            if (p.allowed(15, L)) {
                if (!answer_toggle) L.push_back(15);
                // Flips only when the edit is allowed, so answer sections alternate, starting with
                // the first allowed one.
                answer_toggle = !answer_toggle;
            }
        } else if (s.has_chops) {
            // Counts sections with chops per class, so the first of class 0 gets a small pool and
            // one pick, and later ones get more. Class 1 matches no branch and picks nothing.
            const std::uint64_t k0 = class_count[c]++;
            std::vector<std::uint8_t> pool;
            double base = 0;
            if (c == 0 && k0 == 0) {
                pool = {14, 16, 6, 4};
                base = 1;
            } else if (c == 0) {
                pool = {4, 5, 6, 7, 8, 9, 12, 14, 16};
                base = s.length >= 32 ? 3 : 2;
            } else if (c == 2) {
                pool = {13, 9, 11, 18, 14};
                base = 2;
            } else if (c == 3) {
                pool = {18, 14, 11};
                base = s.level >= 0.3 ? 1 : 0;
            }
            // Amounts below 1 round down, others to nearest: base 3 gives 1 at amount 0.5 and 5 at
            // 1.5. A base of 1 therefore yields no pick below full amount.
            const double raw = settings.amount < 1 ? std::floor(base * settings.amount) : std::round(base * settings.amount);
            const std::uint64_t picks = raw >= 0 && raw < 64 ? static_cast<std::uint64_t>(raw) : (raw >= 64 ? 64 : 0);
            std::vector<std::uint8_t> R;
            // R is captured by reference, so each new pick can exclude further kinds in the next
            // round.
            const auto excluded = [&R](std::uint8_t k) { return seqhelp::edit_kind_excluded(k, R); };
            for (std::uint64_t n = 0; n < picks; ++n) {
                std::vector<std::pair<std::uint8_t, double>> cands;
                for (std::uint8_t k : pool)
                    if (!contains(R, k) && !contains(L, k) && !excluded(k) && !contains(last_pool[c], k) &&
                        p.allowed(k, L))
                        cands.emplace_back(k, p.weight(k));
                // Kinds used by the previous section of this class are skipped at first and come
                // back only when nothing else is left.
                if (cands.empty())
                    for (std::uint8_t k : pool)
                        if (!contains(R, k) && !contains(L, k) && !excluded(k) && p.allowed(k, L))
                            cands.emplace_back(k, 0.5 * p.weight(k));
                const auto k = p.roulette(cands);
                if (!k) break;
                R.push_back(*k);
            }
            last_pool[c] = R;
            L.insert(L.end(), R.begin(), R.end());
        }
        // Must run before the move below, which empties L.
        p.use(L);
        plan[i] = std::move(L);
    }
    return plan;
}

std::string describe_chop_edits(const std::vector<std::uint8_t>& kinds) {
    std::string out;
    // Walking the table rather than the input gives a fixed order and ignores codes beyond the
    // table.
    for (std::uint8_t k = 0; k < kChopEditKinds; ++k) {
        const auto n = static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), k));
        if (n == 0) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(n) + " " + (n == 1 ? kKinds[k].singular : kKinds[k].plural);
    }
    return out;
}

std::string_view chop_edit_name(std::uint8_t kind) { return kind < kChopEditKinds ? kKinds[kind].singular : ""; }

}  // namespace tovu::daw::chops
