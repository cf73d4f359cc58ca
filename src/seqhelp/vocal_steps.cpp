/*
 * Numeric steps behind the templates of the header: loudness over an index range of a buffer, and
 * the frequency of a key once its temperament deviation is added.
 */
#include "seqhelp/vocal_steps.h"

namespace tovu::seqhelp {

namespace {

constexpr double kTemperamentCents[kTemperamentRows][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 11.73, 3.91, 15.64, -13.69, -1.96, -9.78, 1.96, 13.69, -15.64, 17.6, -11.73},
    {0, -9.78, 3.91, -5.87, 7.82, -1.96, 11.73, 1.96, -7.82, 5.87, -3.91, 9.78},
    {0, -23.95, -6.84, 10.26, -13.69, 3.42, -20.53, -3.42, -27.37, -10.26, 6.84, -17.11},
    {0, -9.78, -7.82, -5.87, -9.78, -1.96, -11.73, -3.91, -7.82, -11.73, -3.91, -7.82},
};

}  // namespace

double samples_rms(std::span<const float> samples, std::size_t first, std::size_t end) {
    // Keeps the unsigned end - first from wrapping or being a zero divisor, as when a note starts
    // past the buffer. The end itself must already lie within the samples.
    if (first >= end) return 0.0;
    double sum = 0.0;
    for (std::size_t i = first; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(end - first));
}

float envelope_peak(std::span<const float> envelope, std::size_t first, std::size_t end) {
    // Starting from 0 makes an empty or all-NaN range give 0.
    float m = 0.0f;
    for (std::size_t k = first; k < end; ++k)
        if (!std::isnan(envelope[k])) m = std::max(m, envelope[k]);
    return m;
}

double temperament_deviation_cents(std::size_t row, long long interval) {
    if (row >= kTemperamentRows) row = kTemperamentRows - 1;
    // The remainder keeps the sign of the interval, so -1 becomes -1 + 12 = 11; the second
    // remainder brings 12 back to 0.
    return kTemperamentCents[row][static_cast<std::size_t>(((interval % 12) + 12) % 12)];
}

double tempered_key_frequency(double key, long long interval, std::size_t row) {
    const double cents = temperament_deviation_cents(row, interval);
    // 100 cents make one key: key 64 on tonic 60 in row 1 is 13.69 cents low, about 327.0 Hz
    // instead of 329.6.
    return 440.0 * std::pow(2.0, (key + cents / 100.0 - 69.0) / 12.0);
}

}  // namespace tovu::seqhelp
