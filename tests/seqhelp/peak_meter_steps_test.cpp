/*
 * Checks two helpers: an in-place stable sort on the hz field, and a meter fill that reads band
 * levels through a callback and appends to a vector.
 */
#include "seqhelp/peak_meter_steps.h"

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct Peak {
    double hz = 0;
    float magnitude = 0;
};

TEST(PeakMeterSteps, PeaksByFrequencyIsStable) {
    std::vector<Peak> peaks{{440, 1}, {220, 2}, {440, 3}, {110, 4}, {220, 5}};
    peaks_by_frequency(peaks);
    std::vector<float> order;
    for (const Peak& p : peaks) order.push_back(p.magnitude);
    // Magnitudes act as tags: 2 before 5 at 220 Hz shows ties keep input order.
    EXPECT_EQ(order, (std::vector<float>{4, 2, 5, 1, 3}));
}

TEST(PeakMeterSteps, MorphBandMeters) {
    // Two frames of one value per band, read at a position between them.
    const std::vector<float> bands{2.0f, -0.3f, 0.8f, 1.6f};
    auto band_at = [&](float position, std::size_t b) { return bands[b] * (position < 0.5f ? 1.0f : 0.5f); };
    std::vector<float> meters;
    morph_band_meters(band_at, 0.0f, 0, 4, meters);
    // The results fit value / 1.6 held to 0..1: 0.8 gives 0.5, 2.0 stops at 1.
    EXPECT_EQ(meters, (std::vector<float>{1.0f, 0.0f, 0.5f, 1.0f}));
    meters.clear();
    morph_band_meters(band_at, 1.0f, 2, 4, meters);
    EXPECT_EQ(meters, (std::vector<float>{0.25f, 0.5f}));
    meters.clear();
    morph_band_meters(band_at, 0.0f, 3, 1, meters);
    EXPECT_TRUE(meters.empty());
}

}  // namespace
}  // namespace tovu::seqhelp
