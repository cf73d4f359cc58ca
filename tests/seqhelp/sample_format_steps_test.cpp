/*
 * Pins the exact numbers produced when samples and envelope points change format. Most inputs sit
 * where conversions differ: the ends of a range, halfway values, NaN and values too large for the
 * target. Expected floats are mainly compared exactly, which works because dividing by a power of
 * two leaves these small integers exact.
 */
#include "seqhelp/sample_format_steps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu::seqhelp {
namespace {

TEST(SampleFormatSteps, BytesToFloats) {
    const std::uint8_t bytes[] = {0x80, 0x7F, 0x00, 0xFF};
    // Read as signed, 0x80 is -128 and 0xFF is -1, so dividing by 128 gives -1 and -0.0078125. The
    // unsigned reading below subtracts 128 first, which turns 0x80 into silence.
    EXPECT_EQ(signed_bytes_to_samples(bytes), (std::vector<float>{-1.0f, 0.9921875f, 0.0f, -0.0078125f}));
    EXPECT_EQ(unsigned_bytes_to_samples(bytes), (std::vector<float>{0.0f, -0.0078125f, -1.0f, 0.9921875f}));
}

TEST(SampleFormatSteps, FloatsToWholeNumbers) {
    struct Case {
        float x;
        std::int16_t rounded;  // gain 1
        std::int16_t clipped;
    };
    // Both conversions scale by 32767 but differ after that. -0.5 becomes -16383.5, which rounds
    // to -16384 and truncates to -16383. For -3, the rounded form limits after scaling and reaches
    // -32768, while the clipped form limits the input to -1 first and stops at -32767.
    const Case cases[] = {
        {1.0f, 32767, 32767},     {-1.0f, -32767, -32767}, {2.0f, 32767, 32767},   {-3.0f, -32768, -32767},
        {0.99999f, 32767, 32766}, {-0.5f, -16384, -16383}, {NAN, 0, 0},            {0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rounded_i16_sample(c.x, 1.0f), c.rounded) << c.x;
        EXPECT_EQ(clipped_i16_sample(c.x), c.clipped) << c.x;
    }
    const float xs[] = {0.25f};
    // The gain applies before rounding: 0.25 * 2 * 32767 = 16383.5, which becomes 16384.
    EXPECT_EQ(rounded_i16_samples(xs, 2.0f), std::vector<std::int16_t>{16384});
    EXPECT_EQ(clipped_i16_samples(xs), std::vector<std::int16_t>{8191});

    const float s32[] = {0.5f, -2.0f, NAN, 1.0f};
    // Input is limited to -1..1 before scaling, so -2 gives -1000, and NaN becomes 0.
    EXPECT_EQ(scaled_i32_samples(s32, 1000.0), (std::vector<std::int32_t>{500, -1000, 0, 1000}));
    EXPECT_EQ(scaled_i32_samples(s32, 1e12)[3], 2147483647);  // saturates
}

TEST(SampleFormatSteps, EightBitToSixteen) {
    const std::uint8_t bytes[] = {0x00, 0x80, 0xFF, 0x7F};
    EXPECT_EQ(bytes_to_i16_samples(bytes, 1), (std::vector<std::int16_t>{0, -32768, -256, 32512}));
    // Any nonzero flag should select the signed reading, so 7 must match 1. With 0 the bytes are
    // offset by 128: 0xFF becomes 127 * 256 = 32512 instead of -256.
    EXPECT_EQ(bytes_to_i16_samples(bytes, 7), (std::vector<std::int16_t>{0, -32768, -256, 32512}));
    EXPECT_EQ(bytes_to_i16_samples(bytes, 0), (std::vector<std::int16_t>{-32768, 0, 32512, -256}));
}

TEST(SampleFormatSteps, WholeNumbersToFloats) {
    const std::int16_t s16[] = {-32768, 32767, 0};
    EXPECT_EQ(i16_samples_to_f32(s16), (std::vector<float>{-1.0f, 0.999969482421875f, 0.0f}));
    const std::uint16_t u16[] = {0, 32768, 65535};
    EXPECT_EQ(u16_samples_to_f32(u16), (std::vector<float>{-1.0f, 0.0f, 32767.0f / 32768.0f}));
    const std::int32_t s32[] = {INT32_MIN, 1 << 30};
    EXPECT_EQ(i32_samples_to_f32(s32), (std::vector<float>{-1.0f, 0.5f}));
    // A float cannot hold 2147483647 and rounds it up to 2^31, so the result may be exactly 1. The
    // bound allows that but nothing larger.
    EXPECT_LT(i32_samples_to_f32(std::vector<std::int32_t>{INT32_MAX})[0], 1.0000001f);
}

TEST(SampleFormatSteps, WideningAndNarrowing) {
    const double d[] = {0.1, 1e40};
    const std::vector<float> f = f64_to_f32_values(d);
    EXPECT_EQ(f[0], 0.1f);
    EXPECT_TRUE(std::isinf(f[1]));
    // Widening keeps the float's own rounding error, so the expected value is 0.1f widened, not
    // the double 0.1.
    EXPECT_EQ(f32_to_f64_values(std::vector<float>{0.1f})[0], static_cast<double>(0.1f));
    EXPECT_EQ(bytes_to_i32_values(std::vector<std::uint8_t>{255})[0], 255);
    EXPECT_EQ(u32_to_u64_values(std::vector<std::uint32_t>{0xFFFFFFFFu})[0], 0xFFFFFFFFull);
    const double g[] = {0.5, -0.25};
    EXPECT_EQ(gained_f64_samples(g, 0.5f), (std::vector<float>{0.25f, -0.125f}));
}

TEST(SampleFormatSteps, ModuleEnvelopes) {
    const ModuleByteEnvelopePoint bytes[] = {{0, 64}, {10, 32}, {20, 0}};
    const std::vector<EnvPoint> points = module_byte_envelope_points(bytes, 0.02f);
    EXPECT_EQ(points[0], (EnvPoint{0.0f, 1.0f}));
    // The time is written as the same single-precision product because the comparison is exact.
    // The byte value is divided by 64, so 32 gives 0.5.
    EXPECT_EQ(points[1], (EnvPoint{10.0f * 0.02f, 0.5f}));
    EXPECT_EQ(points[2][1], 0.0f);
    EXPECT_EQ(peak_envelope_byte(bytes, 0), 64);
    // The second argument is a floor for the peak, and an empty list returns it unchanged.
    EXPECT_EQ(peak_envelope_byte(std::vector<ModuleByteEnvelopePoint>{}, 9), 9);
    const ModuleEnvelopePoint floats[] = {{3, 0.75f}};
    EXPECT_EQ(module_envelope_points(floats, 0.5f)[0], (EnvPoint{1.5f, 0.75f}));
}

TEST(SampleFormatSteps, ControllerEventsMaskToSevenBits) {
    const std::pair<std::uint8_t, std::uint8_t> pairs[] = {{200, 255}, {7, 100}};
    // Masking keeps the low seven bits: 200 becomes 200 - 128 = 72 and 255 becomes 127, while 7
    // and 100 pass unchanged.
    EXPECT_EQ(controller_events(pairs), (std::vector<ControllerEvent>{{0, 0, 72, 127}, {0, 0, 7, 100}}));
}

}  // namespace
}  // namespace tovu::seqhelp
