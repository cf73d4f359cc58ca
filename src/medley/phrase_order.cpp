/*
 * Decides which phrase plays when, as lists of indices into the phrases. A keyed shuffle serves
 * both the plain shuffled orders and the text: the encoder maps base-n digits through it and the
 * decoder undoes both steps, so the two need the same n and key. The smart order instead fills one
 * slot after another with the cheapest phrase, judged against the one before it. The random
 * generators are seeded from strings and live only for one call.
 */
#include "medley/phrase_order.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "medley/key_moves.h"
#include "medley/medley_random.h"
#include "text/utf8.h"

namespace tovu::medley {

namespace {

// The key of the cipher order when the caller gives none.
constexpr std::string_view kDefaultCipherKey = "tovu";

}  // namespace

// Fisher-Yates shuffle from the back: each step settles place a - 1 by a swap with one of the
// first a places. Its only inputs are n and the key, which lets the decoder rebuild it.
std::vector<std::size_t> seeded_permutation(std::size_t n, std::string_view key) {
    std::vector<std::size_t> list(n);
    for (std::size_t i = 0; i < n; ++i) list[i] = i;
    if (n < 2) return list;
    MedleyRandom r = medley_random_new(std::string(key));
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t a = n; a >= 2; --a) {
        const std::uint64_t c = kMax % a;
        // Values from kMax - c up are drawn again so that v % a favours no remainder. For a = 10,
        // c is 5, and the count of accepted values is a multiple of 10.
        std::uint64_t v = medley_random_next(r);
        while (!(v < kMax - c)) v = medley_random_next(r);
        std::swap(list[a - 1], list[v % a]);
    }
    return list;
}

std::vector<std::size_t> select_phrases(const std::vector<Phrase>& phrases, std::size_t slots, int method,
                                        std::uint64_t seed, std::string_view order_key, std::uint8_t tonic, bool minor,
                                        const std::vector<double>* energies) {
    std::vector<std::size_t> order;
    const std::size_t n = phrases.size();
    if (n == 0 || slots == 0) return order;
    if (method == 1 || method == 2) {
        const std::string key = method == 1 ? "seed-" + std::to_string(seed)
                                            : std::string(order_key.empty() ? kDefaultCipherKey : order_key);
        const auto perm = seeded_permutation(n, key);
        // More slots than phrases replay the same shuffle: with n = 3, slot 3 plays perm[0] again.
        for (std::size_t i = 0; i < slots; ++i) order.push_back(perm[i % n]);
        return order;
    }
    // The floor keeps the division by maxd below from dividing by zero when every density is 0.
    float maxd = 0.01f;
    for (const Phrase& p : phrases) maxd = std::max(maxd, p.density);
    MedleyRandom rng = medley_random_new("smart-" + std::to_string(seed));
    std::vector<std::uint64_t> use(n, 0);
    const float denom = static_cast<float>(std::max<std::size_t>(slots, 2) - 1);
    for (std::size_t i = 0; i < slots; ++i) {
        float t = 0.5f;
        if (energies) {
            // Slots beyond the given energies stay at 0.5.
            if (i < energies->size()) t = static_cast<float>((*energies)[i]);
        } else {
            // Over two or more slots the target starts at 0.3, peaks near 1.0 about 69% of the way
            // through and returns to 0.3.
            t = 0.3f + 0.7f * std::sin(3.14159265f * std::pow(static_cast<float>(i) / denom, 1.9f));
        }
        std::size_t best = 0;
        float best_score = std::numeric_limits<float>::infinity();
        for (std::size_t k = 0; k < n; ++k) {
            const Phrase& ph = phrases[k];
            // The lowest score wins. Each earlier use costs 10, which pushes the choice towards
            // phrases not yet played.
            float score = 10.0f * static_cast<float>(use[k]) + 3.0f * std::fabs(ph.density / maxd - t);
            if (i > 0) {
                const Phrase& prev = phrases[order.back()];
                if (prev.last_key && ph.first_key) {
                    const int sp = phrase_transposition(prev, tonic, minor);
                    const int sk = phrase_transposition(ph, tonic, minor);
                    const float jump = static_cast<float>(std::abs((*prev.last_key + sp) - (*ph.first_key + sk)));
                    // The jump is taken after both transpositions, at half a point per semitone: 7
                    // semitones cost 3.5, and 12 or more cost 6.
                    score += std::min(0.5f * jump, 6.0f);
                }
                const int dist = key_distance(prev.key_tonic, prev.key_minor != 0, ph.key_tonic, ph.key_minor != 0);
                score += 0.25f * static_cast<float>(std::min(dist, 6));
                if (prev.source == ph.source) score += 1.5f;
                if (prev.fingerprint == ph.fingerprint) score += 20.0f;
            }
            // Jitter below 0.8 settles near ties. One number is drawn per candidate, so adding a
            // phrase shifts the draws of later slots.
            score += static_cast<float>(medley_random_next(rng) % 1000) / 1000.0f * 0.8f;
            if (score < best_score) {
                best_score = score;
                best = k;
            }
        }
        ++use[best];
        order.push_back(best);
    }
    return order;
}

// A length byte and up to 255 bytes of text are read as one big-endian number. "A" becomes 1, 65,
// which is 321; with n = 16 that takes ceil(16 / 4) = 4 digits: 0, 1, 4, 1. Base n needs at least
// two phrases, so a smaller n gives an empty order.
std::vector<std::size_t> encode_text_as_phrases(std::string_view text, std::size_t n, std::string_view key) {
    std::vector<std::size_t> order;
    if (n < 2) return order;
    const std::size_t m = std::min<std::size_t>(text.size(), 255);
    std::vector<std::uint8_t> number;
    number.push_back(static_cast<std::uint8_t>(m));
    for (std::size_t i = 0; i < m; ++i) number.push_back(static_cast<std::uint8_t>(text[i]));
    const double digits_f = std::ceil(8.0 * static_cast<double>(number.size()) / std::log2(static_cast<double>(n)));
    const std::size_t k = static_cast<std::size_t>(std::min(digits_f, 1e9));
    std::vector<std::size_t> digits(k, 0);
    // Each long division by n yields the lowest remaining digit, hence the filling from the back.
    // As rem stays below n, cur / n fits in a byte.
    for (std::size_t d = k; d-- > 0;) {
        std::uint64_t rem = 0;
        for (std::uint8_t& byte : number) {
            const std::uint64_t cur = (rem << 8) | byte;
            byte = static_cast<std::uint8_t>(cur / n);
            rem = cur % n;
        }
        digits[d] = static_cast<std::size_t>(rem);
    }
    const auto perm = seeded_permutation(n, key);
    for (std::size_t d : digits) order.push_back(perm[d]);
    return order;
}

// Each index is one digit, so the order must be complete and in sequence. An index of n or more
// gives nothing.
std::optional<std::string> decode_text_from_phrases(const std::vector<std::size_t>& order, std::size_t n,
                                                    std::string_view key) {
    if (n <= 1 || order.empty()) return std::nullopt;
    const auto perm = seeded_permutation(n, key);
    std::vector<std::size_t> inv(n);
    for (std::size_t i = 0; i < n; ++i) inv[perm[i]] = i;
    std::vector<std::uint8_t> number{0};  // big-endian
    for (std::size_t x : order) {
        if (x >= n) return std::nullopt;
        std::uint64_t carry = inv[x];
        for (std::size_t i = number.size(); i-- > 0;) {
            // Multiplies the number by n and adds the digit, lowest byte first; what is left in
            // carry becomes new leading bytes.
            const std::uint64_t cur = static_cast<std::uint64_t>(number[i]) * n + carry;
            number[i] = static_cast<std::uint8_t>(cur & 0xffu);
            carry = cur >> 8;
        }
        while (carry > 0) {
            number.insert(number.begin(), static_cast<std::uint8_t>(carry & 0xffu));
            carry >>= 8;
        }
    }
    for (std::size_t j = 0; j < number.size(); ++j) {
        // The length byte is the first that equals the number of bytes after it: in 1, 65 one byte
        // follows the 1, so the text is the single byte 65.
        if (number[j] != number.size() - j - 1) continue;
        std::string out(number.begin() + static_cast<std::ptrdiff_t>(j) + 1, number.end());
        if (!text::utf8_valid(out)) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

}  // namespace tovu::medley
