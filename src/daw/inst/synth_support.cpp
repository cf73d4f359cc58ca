/*
 * Turns control values, wave shapes and patch text into plain numbers, with no state kept between
 * calls. Input that gives no usable result comes back as an empty optional, so callers have to
 * test for it.
 */
#include "daw/inst/synth_support.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "daw/patch/patch_text.h"

namespace tovu::daw {

std::optional<float> division_beats(float x) {
    // For example 0.5 gives 8, which reads index 7, the "1/4T" row of 0.6666667 beats.
    const float r = std::round(x * 16.0f);
    // The negated test also catches NaN, and the upper limit is applied before the cast because
    // converting a float beyond the range of unsigned is undefined.
    const unsigned n = !(r > 0.0f) ? 0u : (r >= 4294967295.0f ? 4294967295u : static_cast<unsigned>(r));
    if (n == 0) return std::nullopt;
    return kTempoDivisions[std::min(n, 16u) - 1].beats;
}

std::array<float, 33> wave_partials(unsigned shape, bool second) {
    std::array<float, 33> a{};
    auto G = [](float v) { return std::exp(-v * v); };
    auto prime_or_one = [](int n) {
        // Counts 1 as a member, so the fundamental is kept at full strength.
        if (n < 2) return n == 1;
        for (int d = 2; d * d <= n; ++d)
            if (n % d == 0) return false;
        return true;
    };
    for (int n = 1; n <= 32; ++n) {
        const float fn = static_cast<float>(n);
        float v = 0.0f;
        switch (shape) {
            case 0: v = second ? (n % 2 == 1 ? 1.0f / fn : 0.0f) : 1.0f / fn; break;
            case 1:
                if (!second)
                    v = 1.0f / (fn * fn);
                else
                    v = (n % 3 == 0 ? -1.0f : 1.0f) *
                        (3.0f * G((fn - 7.0f) / 2.0f) + 0.35f + 2.2f * G((fn - 15.0f) / 3.0f) +
                         1.4f * G((fn - 24.0f) / 3.0f)) / fn;
                break;
            case 2:
                v = second ? (2.0f * G((fn - 5.0f) / 1.5f) + 0.2f + 2.4f * G((fn - 17.0f) / 3.0f)) / fn
                           : (2.5f * G((fn - 4.0f) / 1.5f) + 0.2f + 1.2f * G((fn - 8.0f) / 2.0f)) / fn;
                break;
            default:
                // The first wave has odd harmonics with alternating signs: 1, -1/9, 1/25.
                if (second)
                    v = prime_or_one(n) ? 1.0f / std::sqrt(fn) : 0.04f / fn;
                else if (n % 2 == 1)
                    v = (n % 4 == 1 ? 1.0f : -1.0f) / (fn * fn);
                break;
        }
        a[static_cast<std::size_t>(n)] = v;
    }
    return a;
}

std::optional<std::pair<std::string, float>> patch_param_pair(std::string_view key,
                                                              std::string_view value) {
    // Blanks are refused before parsing. The cast to unsigned char is needed because isspace is
    // undefined for negative char values.
    if (value.empty() || std::isspace(static_cast<unsigned char>(value.front())) ||
        std::isspace(static_cast<unsigned char>(value.back())))
        return std::nullopt;
    float v = 0.0f;
    if (!parse_patch_number(value, v)) return std::nullopt;
    std::string name(key);
    std::replace(name.begin(), name.end(), '_', ' ');
    return std::pair<std::string, float>{std::move(name), v};
}

}  // namespace tovu::daw
