// The mix measurement fed a piece at a time, as the analysis feeds it a
// render chunk by chunk: every figure is the whole buffer's to the bit,
// whatever the piece sizes and wherever they cut the 100 ms activity
// blocks, the 400 ms loudness blocks with their 100 ms hop, and the
// 2,048-frame spectrum blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "daw/analysis/mix_measure.h"

namespace tovu::daw {
namespace {

// Left and right apart, a loud passage that clips, a silent gap and a
// quiet tail, ending on a length that fills no block exactly.
std::vector<float> varied_stereo(float rate, double seconds) {
    const std::size_t frames = static_cast<std::size_t>(seconds * rate) + 37;
    std::vector<float> out(2 * frames);
    std::uint32_t noise = 12345;
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        noise = noise * 1664525u + 1013904223u;
        const float n = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
        float amp = t < 0.8 ? 0.3f : t < 1.3 ? 1.4f : t < 1.9 ? 0.0f : 0.02f;
        out[2 * f] = amp * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * t)) + 0.1f * amp * n;
        out[2 * f + 1] = amp * static_cast<float>(std::sin(2 * std::numbers::pi * 330 * t + 0.5));
    }
    return out;
}

void expect_same(const MixMeasure& a, const MixMeasure& b) {
    const float MixMeasure::*fields[] = {
        &MixMeasure::band_sub,  &MixMeasure::band_low,     &MixMeasure::band_low_mid,   &MixMeasure::band_mid,
        &MixMeasure::band_presence, &MixMeasure::band_air, &MixMeasure::peak_db,       &MixMeasure::rms_db,
        &MixMeasure::active_level_db, &MixMeasure::loudness_lufs, &MixMeasure::crest_db, &MixMeasure::centroid_hz,
        &MixMeasure::side_to_mid_db, &MixMeasure::active_share, &MixMeasure::correlation};
    for (std::size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(a.*fields[i], b.*fields[i]) << "field " << i;
    EXPECT_EQ(a.clipped_frames, b.clipped_frames);
}

TEST(MixMeter, PiecesMeasureAsTheWholeBufferBitForBit) {
    struct Case {
        float rate;
        double seconds;
        std::size_t piece_frames;
    };
    // 11,025 Hz: the loudness block (4,410 frames) is no whole number of
    // hops (1,102), so block ends and starts fall apart.
    const Case cases[] = {{48000, 2.5, 4096}, {48000, 2.5, 1},   {48000, 2.5, 2047},
                          {11025, 3.0, 1103}, {11025, 3.0, 4410}, {48000, 0.03, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, pieces of " << c.piece_frames << " frames");
        const std::vector<float> buf = varied_stereo(c.rate, c.seconds);
        MixMeter meter(c.rate);
        LoudnessBlocks loudness(c.rate);
        for (std::size_t at = 0; at < buf.size(); at += 2 * c.piece_frames) {
            const std::span<const float> piece =
                std::span<const float>(buf).subspan(at, std::min(2 * c.piece_frames, buf.size() - at));
            meter.add(piece);
            loudness.add(piece);
        }
        const MixMeasure whole = measure_mix(buf, c.rate);
        expect_same(meter.result(), whole);
        EXPECT_EQ(loudness.result(), analysis_loudness(buf, c.rate));
    }
    // The pieces' measure is readable at any point and the meter goes on.
    const std::vector<float> buf = varied_stereo(48000, 2.0);
    MixMeter meter(48000);
    const std::size_t half = buf.size() / 4 * 2;
    meter.add(std::span<const float>(buf).first(half));
    expect_same(meter.result(), measure_mix(std::span<const float>(buf).first(half), 48000));
    meter.add(std::span<const float>(buf).subspan(half));
    expect_same(meter.result(), measure_mix(buf, 48000));
}

// The level figures against the sums written out frame by frame in the
// test (peak, clipping, power, mid, side, the channel products and the
// 100 ms activity blocks), the meter fed in pieces that cut the blocks
// anywhere: each figure to the bit.
TEST(MixMeter, LevelFiguresAreTheFrameByFrameSums) {
    auto db = [](double p) { return 10.0 * std::log10(std::max(p, 1e-12)); };
    for (const float rate : {11025.0f, 48000.0f}) {
        const std::vector<float> buf = varied_stereo(rate, 2.5);
        const std::size_t frames = buf.size() / 2;
        double peak = 0, power = 0, mid = 0, side = 0, lr = 0, ll = 0, rr = 0, q = 0, energy = 0;
        std::uint64_t clipped = 0;
        std::size_t fill = 0, blocks = 0, playing = 0;
        const auto block = static_cast<std::size_t>(std::floor(0.1 * rate));
        for (std::size_t f = 0; f < frames; ++f) {
            const double l = buf[2 * f], r = buf[2 * f + 1];
            peak = std::max({peak, std::fabs(l), std::fabs(r)});
            if (std::fabs(l) >= 0.999 || std::fabs(r) >= 0.999) ++clipped;
            power += (l * l + r * r) / 2;
            mid += ((l + r) / 2) * ((l + r) / 2);
            side += ((l - r) / 2) * ((l - r) / 2);
            lr += l * r;
            ll += l * l;
            rr += r * r;
            q += (l * l + r * r) / 2;
            if (++fill == block) {
                const double mean = q / static_cast<double>(block);
                ++blocks;
                if (db(mean) > -55.0) ++playing, energy += mean * static_cast<double>(block);
                q = 0;
                fill = 0;
            }
        }
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, block - 1, block + 3, frames}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, pieces of " << piece << " frames");
            MixMeter meter(rate);
            for (std::size_t at = 0; at < buf.size(); at += 2 * piece)
                meter.add(std::span<const float>(buf).subspan(at, std::min(2 * piece, buf.size() - at)));
            const MixMeasure m = meter.result();
            EXPECT_EQ(m.clipped_frames, clipped);
            EXPECT_GT(clipped, 0u);
            EXPECT_EQ(m.peak_db, static_cast<float>(20.0 * std::log10(std::max(peak, 1e-9))));
            EXPECT_EQ(m.rms_db, static_cast<float>(db(power / static_cast<double>(frames))));
            EXPECT_EQ(m.side_to_mid_db, static_cast<float>(db(side) - db(mid)));
            EXPECT_EQ(m.correlation, static_cast<float>(lr / (std::sqrt(ll * rr) + 1e-12)));
            EXPECT_EQ(m.active_share, static_cast<float>(static_cast<double>(playing) / static_cast<double>(blocks)));
            EXPECT_EQ(m.active_level_db,
                      static_cast<float>(10.0 * std::log10(energy / (static_cast<double>(block) *
                                                                      static_cast<double>(playing)))));
        }
    }
}

}  // namespace
}  // namespace tovu::daw
