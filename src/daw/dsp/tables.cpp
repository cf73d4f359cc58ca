#include "daw/dsp/tables.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tovu::daw {

std::span<const float> sine_table() {
    static const auto table = [] {
        std::array<float, kSineTableSize> t{};
        for (int i = 0; i < kSineTableSize; ++i)
            t[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kSineTableSize));
        return t;
    }();
    return table;
}

std::span<const float> halfband_taps() {
    static const auto taps = [] {
        constexpr double pi = std::numbers::pi;
        std::array<double, 31> h{};
        double sum = 0.0;
        for (int i = 0; i < 31; ++i) {
            const int d = i - 15;
            // sin(pi d / 2) is exactly 0 for even d and +-1 for odd d; the
            // window is evaluated on the nearer half so both halves match bit
            // for bit.
            const double s = d == 0 ? 0.5 : (d % 2 == 0 ? 0.0 : std::sin(pi * d / 2.0) / (pi * d));
            const int m = i <= 15 ? i : 30 - i;
            const double w = 0.42 - 0.5 * std::cos(2.0 * pi * m / 30.0) +
                             0.08 * std::cos(4.0 * pi * m / 30.0);
            h[i] = s * w;
        }
        for (int i = 0; i < 15; ++i) sum += 2.0 * h[i];
        sum += h[15];
        std::array<float, 31> out{};
        for (int i = 0; i < 31; ++i) out[i] = static_cast<float>(h[i] / sum);
        return out;
    }();
    return taps;
}

}  // namespace tovu::daw
