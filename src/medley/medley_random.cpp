/*
 * Produces reproducible draws and, from them, the key of each medley section. The stream turns a
 * key and a block counter into HMAC blocks, split into words that are handed out one by one until
 * a new block is needed. The key planner makes its own stream from the seed, so equal inputs give
 * an equal plan.
 */
#include "medley/medley_random.h"

#include <algorithm>
#include <cmath>

#include "crypto/hmac_sha256.h"
#include "seqhelp/medley_steps.h"

namespace tovu::medley {

MedleyRandom medley_random_new(std::string key) {
    MedleyRandom r;
    r.key = std::move(key);
    return r;
}

std::uint64_t medley_random_next(MedleyRandom& r) {
    // A block is made only when the previous words are used up. The counter goes in as eight
    // bytes, lowest first, and must advance per block or the same words would repeat.
    if (r.pending.empty()) {
        std::string message(kMedleyStreamTag);
        for (int i = 0; i < 8; ++i) message.push_back(static_cast<char>((r.counter >> (8 * i)) & 0xffu));
        ++r.counter;
        const crypto::Sha256Digest block = crypto::hmac_sha256(r.key, message);
        // Pending is consumed from the back, so store the words last first.
        const std::vector<std::uint64_t> words = seqhelp::digest_words_from_end(block, 8);
        r.pending.insert(r.pending.end(), words.begin(), words.end());
    }
    const std::uint64_t v = r.pending.back();
    r.pending.pop_back();
    return v;
}

double medley_random_unit(MedleyRandom& r) { return static_cast<double>(medley_random_next(r) % 1000) / 1000.0; }

std::vector<KeyPlanEntry> plan_medley_keys(const std::vector<std::pair<double, double>>& arc, std::uint8_t home_tonic,
                                           bool home_minor, std::uint64_t seed) {
    std::vector<KeyPlanEntry> out;
    const std::size_t n = arc.size();
    if (n == 0) return out;
    int tonic = home_tonic % 12;
    bool minor = home_minor;
    const double v0 = arc[0].second;
    if (!minor && v0 < -0.3) {
        tonic = (tonic + 9) % 12;
        minor = true;
    } else if (minor && v0 > 0.3) {
        tonic = (tonic + 3) % 12;
        minor = false;
    }
    // Home is taken after the relative move, so the closing return goes to the moved key: C major
    // with a first valence of -0.5 comes home to A minor.
    const int home = tonic;
    const bool home_is_minor = minor;
    out.push_back({minor, static_cast<std::uint8_t>(tonic), "home"});

    double mean = 0.0;
    for (const auto& [e, v] : arc) mean += e;
    mean /= static_cast<double>(n);
    double best = arc[0].first;
    int level = 0;
    int boosts = 0;
    MedleyRandom rng = medley_random_new("keys-" + std::to_string(seed));
    for (std::size_t i = 1; i < n; ++i) {
        const double e = arc[i].first;
        const double v = arc[i].second;
        const bool wanted_minor = v > 0.2 ? false : (v < -0.2 ? true : minor);
        double t = std::round(1.5 * v + 5.0 * (e - mean));
        // NaN passes through the clamp and has no defined cast to int, so it becomes 0 first.
        if (std::isnan(t)) t = 0.0;
        const int target = static_cast<int>(std::clamp(t, -2.0, 2.0));
        // Drawn before the branches, so each later section uses exactly one draw whichever branch
        // it takes.
        const double r = medley_random_unit(rng);
        std::string label;
        if (e >= 0.85 && 2 * i >= n && e > best + 0.02 && boosts <= 1) {
            tonic = (tonic + 2) % 12;
            label = "boost";
            ++boosts;
        } else if (wanted_minor != minor) {
            tonic = (tonic + (minor ? 3 : 9)) % 12;
            label = minor ? "relative major" : "relative minor";
            minor = wanted_minor;
        } else if (r >= 0.75) {
            label = "stay";
        } else if (target == level) {
            // Level counts net fifths walked, and a section moves at most one towards the target.
            // With mean energy 0.5, energy 0.8 and valence 0.1 give 1.65, rounded to target 2,
            // which takes two moves.
            label = "stay";
        } else if (target > level) {
            tonic = (tonic + 7) % 12;
            label = "a fifth up";
            ++level;
        } else {
            tonic = (tonic + 5) % 12;
            label = "a fifth down";
            --level;
        }
        // A boosted plan keeps its lifted key at the end. Otherwise the last of three or more
        // sections is forced home, relabelled only if the key really changes.
        if (i == n - 1 && n >= 3 && boosts == 0) {
            if (tonic != home || minor != home_is_minor) label = "home";
            tonic = home;
            minor = home_is_minor;
        }
        best = std::max(best, e);
        out.push_back({minor, static_cast<std::uint8_t>(tonic), std::move(label)});
    }
    return out;
}

}  // namespace tovu::medley
