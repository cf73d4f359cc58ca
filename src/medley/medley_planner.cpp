/*
 * Turns an ordered list of phrases into a plan with one section per entry. plan_medley first fixes
 * energy, mood and keys for the whole arc and catalogues the parts of the phrases by role. Each
 * section then picks its parts, fits them by transposition against the notes already placed, names
 * their sounds and settles their octaves; transitions come last because they compare neighbouring
 * sections. The usage counts, role counters and random stream run across sections, so an early
 * choice can change later ones, and the order of random draws decides what a seed gives.
 */
#include "medley/medley_planner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>

#include "assist/part_register.h"
#include "medley/key_moves.h"
#include "medley/medley_random.h"
#include "medley/part_notes.h"
#include "medley/story_arcs.h"

namespace tovu::medley {

namespace {

struct CatalogueEntry {
    std::size_t phrase = 0, part = 0;
    MedleyRole role = MedleyRole::Lead;
    double density = 0.0;
};

double mean_length(const std::vector<daw::Note>& notes) {
    double sum = 0.0;
    for (const daw::Note& n : notes) sum += n.len;
    return sum / static_cast<double>(std::max<std::size_t>(notes.size(), 1));
}

bool in_scale(int key, const std::vector<int>& scale) {
    const int pc = ((key % 12) + 12) % 12;
    return std::find(scale.begin(), scale.end(), pc) != scale.end();
}

// Zero or negative when the notes only touch or lie apart, so callers count only results above 0.
double overlap_of(const daw::Note& a, const daw::Note& b) {
    return std::min(a.start + a.len, b.start + b.len) - std::max(a.start, b.start);
}

// The share of overlapping time, summed over note pairs, that falls on a semitone, tritone or
// major seventh in any octave. Key 60 held 2 beats against 61 for 1 beat and 64 for 2, from the
// same start, clashes for 1 of 3 shared beats, giving 1/3; no overlap gives 0.
double clash_ratio(const std::vector<daw::Note>& notes, const std::vector<daw::Note>& placed) {
    double total = 0.0, clash = 0.0;
    for (const daw::Note& n : notes)
        for (const daw::Note& p : placed) {
            const double o = overlap_of(n, p);
            if (!(o > 0.0)) continue;
            total += o;
            const int iv = ((int(n.key) - int(p.key)) % 12 + 12) % 12;
            if (iv == 1 || iv == 6 || iv == 11) clash += o;
        }
    return total > 0.0 ? clash / total : 0.0;
}

// Returns a reference into phrases, or to one shared empty list when an index is out of range, so
// a phrase without parts reads as silence.
const std::vector<daw::Note>& part_notes_of(const std::vector<Phrase>& phrases, std::size_t phrase, std::size_t part) {
    static const std::vector<daw::Note> kNone;
    if (phrase >= phrases.size() || part >= phrases[phrase].parts.size()) return kNone;
    return phrases[phrase].parts[part].notes;
}

std::vector<daw::Note> looped_part(const std::vector<Phrase>& phrases, std::size_t phrase, std::size_t part,
                                   double beats) {
    if (phrase >= phrases.size()) return {};
    return loop_notes_to_length(part_notes_of(phrases, phrase, part), phrases[phrase].length, beats);
}

std::vector<assist::ImportNote> import_notes(const std::vector<daw::Note>& notes) {
    std::vector<assist::ImportNote> out;
    out.reserve(notes.size());
    for (const daw::Note& n : notes) out.push_back({n.start, n.len, n.key, n.vel});
    return out;
}

std::string octave_note(MedleyRole role, int shift, const char* reason) {
    const int n = std::abs(shift);
    std::string s(medley_role_name(role));
    s += shift > 0 ? " up " : " down ";
    s += std::to_string(n) + " octave" + (n >= 2 ? "s" : "") + " (" + reason + ")";
    return s;
}

struct Request {
    assist::RegisterPart part;
    std::uint8_t cls = 0;
};

// What a move of k octaves costs, in semitones outside the part's range. The median is held to the
// preferred band at double weight, the outer keys to the hard limits at single weight. A median of
// 60 over a preferred high of 55 costs 10; one octave down, at 48, that term is 0. A shift that
// takes a key outside 0..127 gives no value and so cannot be chosen.
std::optional<double> shift_cost(const Request& r, int k) {
    const assist::RegisterProfile& p = r.part.profile;
    if (int(p.lowest_key) + 12 * k < 0 || int(p.highest_key) + 12 * k >= 128) return std::nullopt;
    const double m = std::clamp(p.median_key + 12.0 * k, 0.0, 127.0);
    const double lo = std::clamp(double(p.lowest_key) + 12.0 * k, 0.0, 127.0);
    const double hi = std::clamp(double(p.highest_key) + 12.0 * k, 0.0, 127.0);
    const assist::RegisterRange& g = r.part.range;
    return 2.0 * (std::max(m - g.preferred_high, 0.0) + std::max(g.preferred_low - m, 0.0)) +
           std::max(hi - g.hard_high, 0.0) + std::max(g.hard_low - lo, 0.0);
}

// Chooses an octave for one part on its own. The first pass finds the lowest cost, the second
// takes the earliest shift in the order that is at most 3 above it, so a small gain does not move
// a part: costs of 2 at home and 0 an octave down keep it at home. If no shift fits the key range,
// the part stays put.
int guard_choice(const Request& r) {
    static constexpr int kOrder[] = {0, 1, -1, 2, -2, 3, -3, 4, -4};
    std::optional<double> best;
    for (int k : kOrder)
        if (auto c = shift_cost(r, k); c && (!best || *c < *best)) best = c;
    if (!best) return 0;
    for (int k : kOrder)
        if (auto c = shift_cost(r, k); c && *c <= *best + 3.0) return k;
    return 0;
}

}  // namespace

std::string_view medley_role_name(MedleyRole role) {
    switch (role) {
        case MedleyRole::Drums: return "Drums";
        case MedleyRole::Bass: return "Bass";
        case MedleyRole::Pad: return "Pad";
        case MedleyRole::Stab: return "Stab";
        case MedleyRole::Lead: return "Lead";
        case MedleyRole::Arp: return "Arp";
    }
    return "Lead";
}

// Chords split into pads and stabs at a mean note length of 1.5 beats. A melody is an arp only
// when it is dense, short-noted and uses fewer than 9 keys: 48 notes of 0.25 over 16 beats make 3
// a beat, and with 6 different keys that is an arp.
MedleyRole classify_medley_role(PhraseRole role, const std::vector<daw::Note>& notes, double phrase_length) {
    switch (role) {
        case PhraseRole::Chords: return mean_length(notes) >= 1.5 ? MedleyRole::Pad : MedleyRole::Stab;
        case PhraseRole::Bass: return MedleyRole::Bass;
        case PhraseRole::Drums: return MedleyRole::Drums;
        case PhraseRole::Melody: break;
    }
    if (notes.empty()) return MedleyRole::Lead;
    std::array<bool, 128> keys{};
    std::size_t distinct = 0;
    for (const daw::Note& n : notes)
        if (!keys[n.key & 127]) {
            keys[n.key & 127] = true;
            ++distinct;
        }
    const double per_beat = static_cast<double>(notes.size()) / std::max(phrase_length, 1.0);
    if (per_beat >= 2.5 && mean_length(notes) <= 0.3 && distinct < 9) return MedleyRole::Arp;
    return MedleyRole::Lead;
}

// Rounds to 1, 2, 4, 8 or 16 bars of 4 beats by ratio, not by difference. 12 beats are 3 bars,
// 0.585 from 2 bars in log2 but 0.415 from 4, so the result is 16 beats. Longer input comes down
// to 64, and a tie within 1e-9 takes the longer size.
double snap_phrase_length(double beats) {
    const double b = std::max(beats / 4.0, 0.25);
    double best = 1.0, best_score = std::fabs(std::log2(b / 1.0));
    for (double c : {2.0, 4.0, 8.0, 16.0}) {
        const double score = std::fabs(std::log2(b / c));
        if (score < best_score - 1e-9 || std::fabs(score - best_score) < 1e-9) {
            best = c;
            best_score = score;
        }
    }
    return 4.0 * best;
}

// The ordinal walks round the list for the role, so parts of one role take turns with its sounds:
// a bass with ordinal 4 at energy 0.65 outside the heavy genres gets index 4 % 3 = 1, the pluck
// bass. The energy limits are exclusive.
std::string_view medley_sound_name(MedleyRole role, double e, bool minor, std::string_view genre,
                                   std::uint64_t ordinal) {
    const bool heavy = genre == "drum and bass" || genre == "dubstep";
    const auto pick = [ordinal](std::initializer_list<std::string_view> list) {
        return *(list.begin() + ordinal % list.size());
    };
    switch (role) {
        case MedleyRole::Drums: return "drums";
        case MedleyRole::Bass:
            if (heavy && e > 0.6) return pick({"growl bass", "wobble bass"});
            if (e > 0.6) return pick({"rolling bass", "pluck bass", "sub bass"});
            return pick({"sub bass", "pluck bass"});
        case MedleyRole::Pad:
            return minor ? pick({"dark pad", "warm pad", "ambient pad"}) : pick({"warm pad", "ambient pad", "strings"});
        case MedleyRole::Stab: return pick({"stab chord", "keys", "piano", "organ"});
        case MedleyRole::Lead:
            if (heavy && e > 0.7) return pick({"supersaw lead", "laser lead", "synth lead"});
            if (e > 0.7) return pick({"supersaw lead", "synth lead", "pluck"});
            return pick({"synth lead", "pluck", "keys"});
        case MedleyRole::Arp: return pick({"arp", "pluck"});
    }
    return "synth lead";
}

int choose_transposition(const std::vector<daw::Note>& notes, int preferred, std::uint8_t tonic, bool minor,
                         const std::vector<daw::Note>& placed, int lowest, int highest) {
    // Earns the bonus below, and is the answer when no shift can be scored, as with an empty range
    // or a NaN note length.
    const int p = std::clamp(preferred, lowest, std::max(lowest, highest));
    const auto scale = scale_pitch_classes_of_key(tonic, minor);
    std::optional<int> best;
    double best_score = 0.0;
    for (int d = lowest; d <= highest; ++d) {
        double score = -0.012 * std::abs(d) + (d == p ? 0.02 : 0.0);
        // Without notes only the two small terms count: a preferred shift of 1 scores 0.008 and
        // wins, one of 2 scores -0.004 and loses to 0.
        if (!notes.empty()) {
            double all = 0.0, fit = 0.0, total = 0.0, consonant = 0.0;
            for (const daw::Note& n : notes) {
                // The floor gives zero-length notes some weight and keeps the divisor above 0.
                const double w = std::max(n.len, 0.05);
                all += w;
                if (in_scale(int(n.key) + d, scale)) fit += w;
                for (const daw::Note& q : placed) {
                    const double o = overlap_of(n, q);
                    if (!(o > 0.0)) continue;
                    total += o;
                    const int iv = ((int(n.key) + d - int(q.key)) % 12 + 12) % 12;
                    if (iv == 0 || iv == 3 || iv == 4 || iv == 5 || iv == 7 || iv == 8 || iv == 9) consonant += o;
                }
            }
            // No overlap gives the full 0.5, as much as a wholly consonant one, so a part is not
            // marked down for playing alone.
            const double harmony = total > 0.0 ? 0.5 * consonant / total : 0.5;
            score += fit / all + harmony;
        }
        if (std::isnan(score)) continue;
        if (!best || score > best_score + 1e-9) {
            best = d;
            best_score = score;
        }
    }
    return best.value_or(p);
}

// Entries of order must be valid indices into phrases, as they are read unchecked. A mash below
// 0.05 turns layering off: sections then keep the phrase length and use only the phrase's own
// parts.
MedleyPlan plan_medley(const std::vector<Phrase>& phrases, const std::vector<std::size_t>& order,
                       std::string_view arc_name, double valence_bias, double mash, double t_amount,
                       std::uint64_t seed, std::uint8_t home_tonic, bool home_minor, const MedleyPlanOptions& opt) {
    MedleyPlan plan;
    plan.arc = std::string(arc_name);
    const std::size_t n = order.size();
    const bool layering = mash >= 0.05;

    // 1-2. Arc list and key plan.
    std::vector<std::pair<double, double>> arc;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = n < 2 ? 0.5 : static_cast<double>(i) / static_cast<double>(n - 1);
        const auto [e, v] = story_arc_curve(arc_name, x);
        arc.emplace_back(std::clamp(e, 0.05, 1.0), std::clamp(v + valence_bias, -1.0, 1.0));
    }
    // Keys are planned from the arc before the breakdown lowers it, so the breakdown does not
    // alter them.
    const auto keys = plan_medley_keys(arc, home_tonic, home_minor, seed);

    // 3. Breakdown before the last drop; register mode.
    if (layering && n >= 6 && opt.breakdown) {
        // Looks from the end back to the middle, indices 7 to 4 of 8, for the last section at 0.75
        // or more, and stops there in either case. Only a section before it with at least 0.6 is
        // pulled down: 0.8 then 0.9 becomes 0.3 then 0.9.
        for (std::size_t i = n; i-- > n / 2;) {
            if (arc[i].first < 0.75) continue;
            if (i > 0 && arc[i - 1].first >= 0.6) {
                arc[i - 1].first = 0.3;
                plan.notes.emplace_back("a breakdown before the last drop");
                plan.breakdown = i - 1;
            }
            break;
        }
    }
    std::uint8_t registers = opt.registers;
    // Full register assignment needs layering; without it each part is guarded on its own.
    if (!layering && registers == 2) registers = 1;

    // 4. Catalogue.
    std::vector<CatalogueEntry> catalogue;
    std::array<double, 6> max_density;
    // The small floor keeps the density ratio below from dividing by 0 when a role has only empty
    // parts.
    max_density.fill(0.01);
    for (std::size_t pi = 0; pi < phrases.size(); ++pi) {
        const Phrase& ph = phrases[pi];
        for (std::size_t k = 0; k < ph.parts.size(); ++k) {
            CatalogueEntry c;
            c.phrase = pi;
            c.part = k;
            c.role = classify_medley_role(ph.parts[k].role, ph.parts[k].notes, ph.length);
            c.density = static_cast<double>(ph.parts[k].notes.size()) / std::max(ph.length, 1.0);
            auto& m = max_density[static_cast<std::size_t>(c.role)];
            m = std::max(m, c.density);
            catalogue.push_back(c);
        }
    }
    // Counts choices from the catalogue over the whole medley, swaps included; a part taken
    // directly from the section's own phrase is not counted.
    std::vector<std::uint64_t> usage(catalogue.size(), 0);
    std::array<std::uint64_t, 6> role_counters{};

    // 5. The planner's stream.
    MedleyRandom rng = medley_random_new("mashup-" + std::to_string(seed));

    for (std::size_t s = 0; s < n; ++s) {
        const std::size_t pidx = order[s];
        const Phrase& p = phrases[pidx];
        MedleySection sec;
        sec.beats = p.length;
        if (layering && opt.align) sec.beats = snap_phrase_length(p.length);
        sec.tonic = keys[s].tonic;
        sec.minor = keys[s].minor;
        sec.key_move = keys[s].label;
        sec.energy = arc[s].first;
        sec.valence = arc[s].second;
        sec.phrase = pidx;
        const double e = sec.energy;

        std::vector<std::pair<std::size_t, MedleyRole>> own;
        for (std::size_t c = 0; c < catalogue.size(); ++c)
            if (catalogue[c].phrase == pidx) own.emplace_back(catalogue[c].part, catalogue[c].role);

        // 6.3 Main part.
        MedleyPart main;
        main.main = true;
        main.phrase = pidx;
        main.role = MedleyRole::Lead;
        main.part = 0;
        // With no parts in the phrase, the main part stays a lead at part 0, which reads as no
        // notes.
        bool found = false;
        for (MedleyRole want : {MedleyRole::Lead, MedleyRole::Stab, MedleyRole::Pad, MedleyRole::Arp,
                                MedleyRole::Bass, MedleyRole::Drums}) {
            for (const auto& [part, role] : own)
                if (role == want) {
                    main.part = part;
                    main.role = role;
                    found = true;
                    break;
                }
            if (found) break;
        }
        main.transpose = main.role == MedleyRole::Drums ? 0 : phrase_transposition(p, sec.tonic, sec.minor);
        sec.parts.push_back(main);

        const auto own_part = [&](std::size_t part, MedleyRole role) {
            MedleyPart mp;
            mp.phrase = pidx;
            mp.part = part;
            mp.role = role;
            mp.transpose = role == MedleyRole::Drums ? 0 : phrase_transposition(p, sec.tonic, sec.minor);
            return mp;
        };

        // 6.4 Further parts.
        if (layering) {
            // Each group adds at most one part, so a section fills up with its energy: 0.4 asks
            // for a pad or stab and a bass, 0.8 for drums and an arp or lead as well. The order
            // inside a group is a preference: with both roles open, the second costs 0.4 in the
            // score below.
            std::vector<std::vector<MedleyRole>> groups;
            if (e >= 0.55) groups.push_back({MedleyRole::Stab, MedleyRole::Pad});
            else groups.push_back({MedleyRole::Pad, MedleyRole::Stab});
            if (e >= 0.35) groups.push_back({MedleyRole::Bass});
            if (e >= 0.55) groups.push_back({MedleyRole::Drums});
            if (e >= 0.75) groups.push_back({MedleyRole::Arp, MedleyRole::Lead});
            for (const auto& group : groups) {
                std::vector<MedleyRole> cand;
                for (MedleyRole r : group) {
                    bool held = false;
                    for (const MedleyPart& mp : sec.parts) held = held || mp.role == r;
                    if (!held) cand.push_back(r);
                }
                if (cand.empty()) continue;
                // Drawn before looking for an own part, once for each group with an open role;
                // adding or moving a draw shifts the stream and can change later choices for the
                // same seed.
                const double r = medley_random_unit(rng);
                const auto is_cand = [&](MedleyRole role) {
                    return std::find(cand.begin(), cand.end(), role) != cand.end();
                };
                std::optional<std::pair<std::size_t, MedleyRole>> mine;
                for (const auto& op : own)
                    if (is_cand(op.second) && op.first != main.part) {
                        mine = op;
                        break;
                    }
                // The phrase's own part stays when the draw reaches mash, so a higher mash sends
                // more groups to the catalogue.
                if (mine && r >= mash) {
                    sec.parts.push_back(own_part(mine->first, mine->second));
                    continue;
                }
                std::optional<std::size_t> best;
                double best_score = 0.0;
                for (std::size_t c = 0; c < catalogue.size(); ++c) {
                    const CatalogueEntry& ce = catalogue[c];
                    if (!is_cand(ce.role)) continue;
                    const Phrase& cp = phrases[ce.phrase];
                    const std::size_t pos =
                        static_cast<std::size_t>(std::find(cand.begin(), cand.end(), ce.role) - cand.begin());
                    // Lower is better. Density is measured against the densest part of the role,
                    // so a part at half that density in a section of energy 0.8 starts with 2 *
                    // 0.3 = 0.6; one earlier use adds 1.5, which spreads the choices over the
                    // catalogue.
                    double score = 2.0 * std::fabs(ce.density / max_density[static_cast<std::size_t>(ce.role)] - e) +
                                   1.5 * static_cast<double>(usage[c]) + 0.4 * static_cast<double>(pos);
                    // Key fit counts for pitched roles only: another mode adds 0.8, and distance
                    // adds up to 0.12 * 5 = 0.6.
                    if (ce.role != MedleyRole::Drums) {
                        if ((cp.key_minor != 0) != sec.minor) score += 0.8;
                        score += 0.12 * std::min(key_distance(cp.key_tonic, cp.key_minor != 0, sec.tonic, sec.minor), 5);
                    }
                    if (cp.source != p.source) score -= 0.8 * mash;
                    // A phrase that does not fill the section a whole number of times pays 0.5: in
                    // 16 beats, 8 gives 2 and is free, 12 gives 1.33 and pays, and 32 gives 0.5,
                    // would be cut, and pays too.
                    const double q = sec.beats / std::max(cp.length, 0.25);
                    if (q < 0.99 || std::fabs(q - std::round(q)) > 0.01) score += 0.5;
                    score += 0.6 * medley_random_unit(rng);
                    if (!best || score < best_score) {
                        best = c;
                        best_score = score;
                    }
                }
                if (!best) continue;
                ++usage[*best];
                const CatalogueEntry& ce = catalogue[*best];
                MedleyPart mp;
                mp.phrase = ce.phrase;
                mp.part = ce.part;
                mp.role = ce.role;
                mp.transpose =
                    ce.role == MedleyRole::Drums ? 0 : phrase_transposition(phrases[ce.phrase], sec.tonic, sec.minor);
                sec.parts.push_back(mp);
            }
        } else {
            for (const auto& [part, role] : own)
                if (part != main.part) sec.parts.push_back(own_part(part, role));
        }

        // 6.5 Note fitting (C, D) then answer windows (E).
        std::vector<daw::Note> placed;
        // Kept in step with sec.parts, index for index: drums get an empty entry, and a removed
        // part is erased without getting one. The octave step relies on this.
        std::vector<std::optional<std::vector<daw::Note>>> fitted;
        // Each part is fitted against those before it, so the main part is placed first and later
        // ones adapt to it. The index moves on only when a part stays, since erasing slides the
        // next one into its place.
        for (std::size_t i = 0; i < sec.parts.size();) {
            MedleyPart& part = sec.parts[i];
            if (part.role == MedleyRole::Drums) {
                fitted.emplace_back();
                ++i;
                continue;
            }
            const auto looped = looped_part(phrases, part.phrase, part.part, sec.beats);
            // The shift computed from the keys is only the preference here; -6..5 covers each
            // pitch class once, and octaves are settled later.
            part.transpose = choose_transposition(looped, part.transpose, sec.tonic, sec.minor, placed, -6, 5);
            std::vector<daw::Note> notes = transpose_notes(looped, part.transpose);
            bool removed = false;
            if (layering && opt.clash && !part.main && !placed.empty()) {
                const double r = clash_ratio(notes, placed);
                // Above 0.3 a swap is sought. A rival must be lower by more than 0.1, or the part
                // is judged as it stands and goes if above 0.45: at 0.5, a rival at 0.35 replaces
                // it, while one at 0.42 does not and the part is left out; at 0.4 with that rival
                // it stays.
                if (r > 0.3) {
                    struct Cand {
                        std::uint64_t use, random;
                        std::size_t index;
                    };
                    std::vector<Cand> cands;
                    for (std::size_t c = 0; c < catalogue.size(); ++c) {
                        const CatalogueEntry& ce = catalogue[c];
                        if (ce.role != part.role || (ce.phrase == part.phrase && ce.part == part.part)) continue;
                        cands.push_back({usage[c], medley_random_next(rng) % 1000, c});
                    }
                    // Least used first, then at random; the index breaks the remaining ties, so
                    // the order is fully determined.
                    std::sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) {
                        return std::tie(a.use, a.random, a.index) < std::tie(b.use, b.random, b.index);
                    });
                    std::optional<std::size_t> best;
                    double best_ratio = 0.0;
                    int best_t = 0;
                    std::vector<daw::Note> best_notes;
                    for (std::size_t ci = 0; ci < cands.size() && ci < 6; ++ci) {
                        const CatalogueEntry& ce = catalogue[cands[ci].index];
                        const auto cl = looped_part(phrases, ce.phrase, ce.part, sec.beats);
                        const int pref = phrase_transposition(phrases[ce.phrase], sec.tonic, sec.minor);
                        const int t = choose_transposition(cl, pref, sec.tonic, sec.minor, placed, -6, 5);
                        auto cn = transpose_notes(cl, t);
                        const double ratio = clash_ratio(cn, placed);
                        if (!best || ratio < best_ratio) {
                            best = cands[ci].index;
                            best_ratio = ratio;
                            best_t = t;
                            best_notes = std::move(cn);
                        }
                    }
                    const std::string name(medley_role_name(part.role));
                    if (best && r - 0.1 > best_ratio) {
                        ++usage[*best];
                        part.phrase = catalogue[*best].phrase;
                        part.part = catalogue[*best].part;
                        part.transpose = best_t;
                        notes = std::move(best_notes);
                        // A clear gain can still clash too much, so the rival is held to the same
                        // 0.45 limit.
                        if (best_ratio > 0.45) {
                            plan.notes.push_back(name + " left out (clashed)");
                            removed = true;
                        } else {
                            plan.notes.push_back(name + " swapped for one that does not clash");
                        }
                    } else if (r > 0.45) {
                        plan.notes.push_back(name + " left out (clashed)");
                        removed = true;
                    }
                }
            }
            if (removed) {
                sec.parts.erase(sec.parts.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            placed.insert(placed.end(), notes.begin(), notes.end());
            fitted.emplace_back(std::move(notes));
            ++i;
        }
        if (layering && opt.answer && sec.parts[0].role == MedleyRole::Lead && fitted[0] && !fitted[0]->empty()) {
            const auto& lead = *fitted[0];
            const std::size_t bars = static_cast<std::size_t>(std::max(std::ceil(sec.beats / 4.0), 1.0));
            std::vector<double> activity(bars, 0.0);
            for (std::size_t b = 0; b < bars; ++b) {
                const double b0 = 4.0 * static_cast<double>(b), b1 = b0 + 4.0;
                for (const daw::Note& nt : lead)
                    activity[b] += std::max(std::min(nt.start + nt.len, b1) - std::max(nt.start, b0), 0.0);
                activity[b] /= 4.0;
            }
            for (std::size_t i = 1; i < sec.parts.size(); ++i) {
                if (sec.parts[i].role != MedleyRole::Lead) continue;
                std::vector<std::size_t> list;
                for (std::size_t b = 0; b < bars; ++b)
                    if (activity[b] < 0.25) list.push_back(b);
                const std::size_t q = list.size();
                if (4 * q < bars || 4 * q > 3 * bars) {
                    list.clear();
                    for (std::size_t b = 0; b < bars; ++b)
                        if (bars > 3 ? (b & 2u) != 0 : (b & 1u) != 0) list.push_back(b);
                }
                if (!list.empty() && list.size() < bars) {
                    for (std::size_t b : list)
                        sec.parts[i].windows.emplace_back(4.0 * b, std::min(4.0 * b + 4.0, sec.beats));
                    plan.notes.emplace_back("a second lead answers the hook");
                }
            }
        }

        // 6.6 Instruments.
        for (MedleyPart& part : sec.parts) {
            // The counters run through the whole medley, so the next bass, even sections later,
            // takes the next number; a part dropped in the octave step below has still used its
            // own.
            auto& counter = role_counters[static_cast<std::size_t>(part.role)];
            part.ordinal = counter++;
            part.instrument = std::string(medley_sound_name(part.role, e, sec.minor, opt.genre, part.ordinal));
        }

        // 6.7 Registers (F).
        std::vector<std::size_t> listed;
        for (std::size_t i = 0; i < sec.parts.size(); ++i)
            if (sec.parts[i].role != MedleyRole::Drums && fitted[i] && !fitted[i]->empty()) listed.push_back(i);
        if (registers == 0) {
            // With registers off only a bass is moved, aiming its median at 28 to 64: 20 goes up
            // one octave to 32, and 80 goes down two to 56.
            for (std::size_t i : listed) {
                if (sec.parts[i].role != MedleyRole::Bass) continue;
                const auto prof = assist::choose_part_register(import_notes(*fitted[i]), sec.beats);
                if (!prof) continue;
                const double c = prof->median_key;
                int k = 0;
                if (c < 28.0) {
                    k = 6;
                    for (int j = 1; j <= 5; ++j)
                        if (c + 12.0 * j >= 28.0) {
                            k = j;
                            break;
                        }
                }
                while (c + 12.0 * k > 64.0 && k >= -5) --k;
                sec.parts[i].octave = k;
            }
        } else {
            std::vector<Request> reqs;
            std::vector<std::size_t> req_part;
            for (std::size_t i : listed) {
                const auto prof = assist::choose_part_register(import_notes(*fitted[i]), sec.beats);
                if (!prof) continue;
                const MedleyPart& part = sec.parts[i];
                // Grows from 0 to 1 as the mean weight falls below 0.75 and the onset density
                // passes 1.5: a weight of 0.5 and a density of 4 give 0.3 * 0.5 + 0.7 * 1 = 0.85.
                // It raises the first limit for basses, pads and stabs below.
                const double f = std::clamp(0.3 * std::clamp((0.75 - prof->mean_weight) * 2.0, 0.0, 1.0) +
                                                0.7 * std::clamp((prof->onset_density - 1.5) / 2.5, 0.0, 1.0),
                                            0.0, 1.0);
                const double h = std::min(std::max(double(assist::sound_word_register(part.instrument)), 0.0), 1.0);
                Request r;
                r.part.profile = *prof;
                assist::RegisterRange& g = r.part.range;
                switch (part.role) {
                    case MedleyRole::Bass:
                        r.cls = 0;
                        g = {26 + 7 * h + 5 * f, 55, 26 + 7 * h + 5 * f - 7, 74};
                        break;
                    case MedleyRole::Pad:
                    case MedleyRole::Stab:
                        r.cls = part.role == MedleyRole::Pad ? 1 : 2;
                        g = {45 + 2 * f, 84 - 6 * h, 33, 100 - 6 * h};
                        break;
                    case MedleyRole::Lead:
                        r.cls = 3;
                        g = {50, 96 - 10 * h, 38, 105 - 8 * h};
                        break;
                    default:
                        r.cls = 4;
                        g = {52, 100 - 10 * h, 40, 108 - 8 * h};
                        break;
                }
                r.part.move_weight = part.main ? 1.5 : 1.0;
                r.part.register_class = r.cls;
                r.part.keep = part.main || part.role == MedleyRole::Bass;
                reqs.push_back(r);
                // Parts without a profile are skipped, so this list leads from a request back to
                // its part.
                req_part.push_back(i);
            }
            std::vector<assist::RegisterChoice> results;
            // Assigning octaves jointly needs at least two parts; otherwise each takes its own
            // guarded octave with no clash reported.
            if (registers == 2 && reqs.size() >= 2) {
                std::vector<assist::RegisterPart> parts;
                for (const Request& r : reqs) parts.push_back(r.part);
                results = assist::assign_part_registers(parts);
            } else {
                for (const Request& r : reqs) results.push_back({guard_choice(r), false, false});
            }
            std::vector<std::size_t> drop;
            for (std::size_t j = 0; j < reqs.size() && j < results.size(); ++j) {
                MedleyPart& part = sec.parts[req_part[j]];
                const int s2 = results[j].shift;
                part.octave = s2;
                part.behind = results[j].clash_class1;
                if (s2 != 0) {
                    // The guard's choice for the part alone tells why it moved. If it points the
                    // same way, the part's own range was the reason and the wording depends on its
                    // class; if it stays at 0 or points the other way, the joint assignment moved
                    // it and the note says own octave.
                    const int g = guard_choice(reqs[j]);
                    const char* reason = "own octave";
                    if (!(g == 0 || (g > 0) != (s2 > 0))) {
                        if (reqs[j].cls == 0) reason = s2 < 0 ? "too high for a bass" : "was muddy";
                        else if (reqs[j].cls >= 3) reason = s2 < 0 ? "was shrill" : "sat too low";
                        else reason = s2 < 0 ? "was shrill" : "was boomy";
                    }
                    plan.notes.push_back(octave_note(part.role, s2, reason));
                }
                if (part.behind) plan.notes.push_back(std::string(medley_role_name(part.role)) + " behind (shares an octave)");
                // The main part stays whatever the result, so a section keeps at least one part.
                if (results[j].clash_unkept && !part.main) {
                    plan.notes.push_back(std::string(medley_role_name(part.role)) + " left out (no octave free)");
                    drop.push_back(req_part[j]);
                }
            }
            // Erased from the highest index down, so the indices still to come stay right.
            std::sort(drop.rbegin(), drop.rend());
            for (std::size_t i : drop) sec.parts.erase(sec.parts.begin() + static_cast<std::ptrdiff_t>(i));
        }
        sec.transition = 0;
        plan.sections.push_back(std::move(sec));
    }

    // 7. Transitions.
    if (n != 1 && t_amount > 0.01) {
        // The energy step that counts as a jump shrinks as the amount grows: 0.25 at 0.5, and 0.1
        // from 1 up.
        const double h = 0.4 - 0.3 * std::min(t_amount, 1.0);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double a = plan.sections[i].energy, b = plan.sections[i + 1].energy, d = b - a;
            std::uint8_t t = 0;
            // From an amount of 0.3, crossing 0.75 counts as well as a jump: at 0.5, going from
            // 0.8 to 0.7 is less than the 0.25 step but still gives a break, and 0.7 to 0.8 gives
            // a build.
            if (a >= 0.75) {
                if (d > h) t = 1;
                else if (t_amount >= 0.3 && b < 0.75) t = 2;
                else if (d < -h) t = 2;
            } else {
                if (d > h) t = 1;
                else if (t_amount >= 0.3 && b >= 0.75) t = 1;
                else if (d < -h) t = 2;
            }
            plan.sections[i].transition = t;
        }
        // The strongest section after the first, the later one on a tie, gets a build before it if
        // no transition is there yet; starting at 1 keeps peak - 1 a valid index.
        if (n >= 3 && t_amount >= 0.5) {
            std::size_t peak = 1;
            for (std::size_t i = 1; i < n; ++i)
                if (plan.sections[i].energy >= plan.sections[peak].energy) peak = i;
            if (plan.sections[peak - 1].transition == 0) plan.sections[peak - 1].transition = 1;
        }
        if (plan.breakdown) plan.sections[*plan.breakdown].transition = 1;
    }
    return plan;
}

MedleyPlan plan_medley_default(const std::vector<Phrase>& phrases, const std::vector<std::size_t>& order,
                               std::string_view arc, double valence_bias, double mash, double transition_amount,
                               std::uint64_t seed, std::uint8_t home_tonic, bool home_minor) {
    return plan_medley(phrases, order, arc, valence_bias, mash, transition_amount, seed, home_tonic, home_minor,
                       MedleyPlanOptions{});
}

}  // namespace tovu::medley
