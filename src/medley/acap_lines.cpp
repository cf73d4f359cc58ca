/*
 * Picks which vocal lines get a special treatment and which one each gets. choose_vocal_lines
 * ranks the slots by vocal_line_score, takes the best within a limit per placement, puts them back
 * in time order and then picks from the list line_offers gives for each. Results refer to slots by
 * index, so they hold only for the same slot list.
 */
#include "medley/acap_lines.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <numeric>
#include <optional>
#include <utility>

namespace tovu::medley {

const char* vocal_treatment_word(VocalTreatment t) {
    switch (t) {
        case VocalTreatment::Harmonies: return "harmonies";
        case VocalTreatment::Vocoder: return "vocoder";
        case VocalTreatment::Double: return "double";
        case VocalTreatment::OctaveLayer: return "octave layer";
        case VocalTreatment::Telephone: return "telephone";
        case VocalTreatment::Stutter: return "stutter";
    }
    return "double";
}

// The hook outweighs the rest, adding 4 where other lines get 1, and repeats stop counting at 3. A
// hook with energy 0.5, push 0.5, 2 repeats and mode 2 scores 0.4 + 0.6 + 1.4 + 4 + 1 = 7.4.
double vocal_line_score(const VocalLineSlot& slot) {
    const double energy = slot.emotion[1];
    const double push = slot.emotion[3];
    double score = 0.8 * energy + 1.2 * push + 0.7 * static_cast<double>(std::min<std::size_t>(slot.repeats, 3));
    score += slot.hook ? 4.0 : 1.0;
    if (slot.mode == 2) score += 1.0;
    if (slot.finale) score += 0.8;
    return score;
}

namespace {

using Offer = std::pair<VocalTreatment, const char*>;

std::vector<Offer> line_offers(const VocalLineSlot& s, LineRequest request) {
    const float valence = s.emotion[0], energy = s.emotion[1], tension = s.emotion[2], push = s.emotion[3];
    switch (request) {
        case LineRequest::Harmonies: return {{VocalTreatment::Harmonies, "harmonies asked for"}};
        case LineRequest::Vocoder: return {{VocalTreatment::Vocoder, "vocoder asked for"}};
        case LineRequest::Doubles:
            if (s.hook && energy >= 0.6f) return {{VocalTreatment::OctaveLayer, "the hook, loud"}};
            return {{VocalTreatment::Double, "doubles asked for"}};
        case LineRequest::Automatic: break;
    }
    // Order is preference: the caller takes the first offer unless it repeats the previous line's
    // treatment. The closing Double has no condition, so the list is never empty and front() is
    // valid.
    std::vector<Offer> out;
    if (s.mode == 2)
        out.emplace_back(VocalTreatment::Vocoder, "the vocal back in a drop");
    else if (tension >= 0.6f && valence < 0.1f)
        out.emplace_back(VocalTreatment::Vocoder, "a dark, tense line");
    if (s.hook && valence >= -0.1f) out.emplace_back(VocalTreatment::Harmonies, "the hook");
    if (s.hook && energy >= 0.65f)
        out.emplace_back(VocalTreatment::OctaveLayer, "the hook at the peak");
    else if (!s.hook && energy >= 0.65f)
        out.emplace_back(VocalTreatment::Double, "an intense line");
    else if (energy < 0.35f)
        out.emplace_back(VocalTreatment::Telephone, "a distant, quiet line");
    if (s.repeats > 0) out.emplace_back(VocalTreatment::Stutter, "a repeated phrase");
    if (push >= 0.5f) out.emplace_back(VocalTreatment::Harmonies, "the story's push");
    out.emplace_back(VocalTreatment::Double, "a line to lift");
    return out;
}

}  // namespace

std::vector<VocalLineChoice> choose_vocal_lines(const std::vector<VocalLineSlot>& slots, double stress,
                                                LineRequest request) {
    std::vector<VocalLineChoice> out;
    if (slots.empty() || !(stress > 0)) return out;
    // At full stress 60 percent of the slots are wanted, and stress above 1 changes nothing. Ten
    // slots at 0.5 give 3; two slots at 0.1 round to 0 and are raised to 1.
    const double wanted = std::round(static_cast<double>(slots.size()) * std::min(stress, 1.0) * 0.6);
    const std::size_t count = std::max<std::size_t>(1, static_cast<std::size_t>(wanted));

    std::vector<double> scores;
    for (const VocalLineSlot& s : slots) scores.push_back(vocal_line_score(s));
    std::vector<std::size_t> order(slots.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // strong_order ranks even NaN scores consistently, which the sort needs; equal scores keep
        // their slot order.
        return std::strong_order(scores[a], scores[b]) > 0;
    });

    std::vector<std::size_t> taken;
    for (std::size_t i : order) {
        if (taken.size() >= count) break;
        const std::size_t same = static_cast<std::size_t>(std::count_if(
            taken.begin(), taken.end(), [&](std::size_t t) { return slots[t].placement == slots[i].placement; }));
        // At most two lines share a placement, so fewer than count may come back.
        if (same < 2) taken.push_back(i);
    }
    // Back to playing order, so that previous in the next loop means the line heard just before.
    std::stable_sort(taken.begin(), taken.end(), [&](std::size_t a, std::size_t b) {
        return std::strong_order(slots[a].start, slots[b].start) < 0;
    });

    std::optional<VocalTreatment> previous;
    for (std::size_t i : taken) {
        const std::vector<Offer> offers = line_offers(slots[i], request);
        Offer pick = offers.front();
        // Two hooks in a row that both offer Harmonies and then OctaveLayer get one of each. With
        // a single kind on offer, as under a fixed request, the treatment simply repeats.
        if (previous)
            for (const Offer& o : offers)
                if (o.first != *previous) {
                    pick = o;
                    break;
                }
        out.push_back({i, pick.first, pick.second});
        previous = pick.first;
    }
    return out;
}

}  // namespace tovu::medley
