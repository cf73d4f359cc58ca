// The shared sample-buffer reductions and SoundFont selections: whole chunks
// only, windows that start from 0 and pass over NaN, a NaN rise read as no
// rise, little-endian reads on any machine, inclusive zone ranges and
// zero-padded preset labels.
#include "daw/sampler/buffer_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "daw/sampler/soundfont_bank.h"

namespace tovu::daw {
namespace {

constexpr float kBkNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kBkInf = std::numeric_limits<float>::infinity();

// Equal element by element, a NaN matching a NaN.
::testing::AssertionResult bk_same(const std::vector<float>& got, const std::vector<float>& want) {
    // The size test comes first and keeps the loop from running on a mismatch, so want[i] is not
    // read past its end. The loop also stops at the first element that differs.
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i]));
    if (same) return ::testing::AssertionSuccess();
    auto text = [](const std::vector<float>& v) {
        std::string s = "[";
        for (float x : v) s += std::to_string(x) + " ";
        return s + "]";
    };
    return ::testing::AssertionFailure() << "got " << text(got) << ", want " << text(want);
}

struct BkMonoCase {
    const char* what;
    std::vector<float> buffer;
    std::size_t stride;
    std::vector<float> want;
};

TEST(BufferKernels, MonoMixdownTakesWholeChunks) {
    // Each output is the mean of the first two values in a chunk of stride values, so {1, 3, 9}
    // with stride 3 gives (1 + 3) / 2 = 2 and the 9 is ignored. A remainder shorter than the
    // stride, like the 4 at the end of that row, gives no value.
    const BkMonoCase cases[] = {
        {"unpaired last value dropped", {1, 3, 5}, 2, {2}},
        {"stereo pairs", {1, 0, 0.5f, 0.5f, 9}, 2, {0.5f, 0.5f}},
        {"first two of each chunk of three", {1, 3, 9, 5, 7, 0, 4}, 3, {2, 6}},
        {"nothing whole", {4}, 2, {}},
        {"empty", {}, 2, {}},
        {"NaN carried", {kBkNan, 1, 2, 2}, 2, {kBkNan, 2}},
    };
    for (const BkMonoCase& c : cases) EXPECT_TRUE(bk_same(mono_mixdown(c.buffer, c.stride), c.want)) << c.what;
}

TEST(BufferKernels, QuarterRateMonoReadsEveryFourthFrame) {
    std::vector<float> buffer(20);
    // Each sample holds its own index. Output i is the mean of samples 8i and 8i + 1, the two
    // channels of stereo frame 4i, so i = 1 gives (8 + 9) / 2 = 8.5. An empty or reversed range
    // gives no values.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<float>(i);
    struct {
        std::size_t from, to;
        std::vector<float> want;
    } const cases[] = {
        {0, 2, {0.5f, 8.5f}},  // frames 0 and 4 only
        {1, 3, {8.5f, 16.5f}},
        {2, 2, {}},
        {3, 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(bk_same(quarter_rate_mono(buffer, c.from, c.to), c.want)) << c.from << ".." << c.to;
    // The stretcher's whole range: floor(length / 8) values.
    EXPECT_EQ(quarter_rate_mono(buffer, 0, buffer.size() / 8).size(), 2u);
}

struct BkPeakCase {
    const char* what;
    std::vector<float> buffer;
    // from and to pick window numbers, not samples, with to excluded. Window k starts at offset +
    // k * window and is cut at the end of the buffer: offset 2, window 2 and k = 1 cover samples 4
    // and 5.
    std::size_t offset, window, from, to;
    std::vector<float> want;
};

TEST(BufferKernels, WindowAbsPeaksStartFromZeroAndPassOverNan) {
    // 37 values are four groups of eight plus a tail of five, indices 32 to 36. The peak of 0.75
    // in the first group has to survive both the NaN in the third group and the smaller 0.5 in the
    // tail.
    std::vector<float> long_run(37, 0.25f);
    long_run[3] = -0.75f;   // inside a group of eight
    long_run[18] = kBkNan;  // NaN inside a group of eight
    long_run[35] = -0.5f;   // in the tail after the last whole group
    const BkPeakCase cases[] = {
        {"last window holds one value", {0.5f, -0.9f, kBkNan, 0.2f, -0.1f}, 0, 2, 0, 3, {0.9f, 0.2f, 0.1f}},
        {"offset and a later range", {9, 9, -1, 2, -3, 0.5f}, 2, 2, 1, 2, {3}},
        {"all NaN gives 0", {kBkNan, kBkNan, -2}, 0, 2, 0, 2, {0, 2}},
        {"NaN first in the window", {kBkNan, -0.3f}, 0, 2, 0, 1, {0.3f}},
        {"groups of eight and a tail", long_run, 0, 37, 0, 1, {0.75f}},
        {"peak only in the tail", {0, 0, 0, 0, 0, 0, 0, 0, 0, -4}, 0, 10, 0, 1, {4}},
        {"infinity counts", {1, -kBkInf}, 0, 2, 0, 1, {kBkInf}},
        {"empty range", {1, 2}, 0, 1, 1, 1, {}},
    };
    for (const BkPeakCase& c : cases)
        EXPECT_TRUE(bk_same(window_abs_peaks(c.buffer, c.offset, c.window, c.from, c.to), c.want)) << c.what;
    // Every window of a long buffer against a plain scan.
    std::vector<float> x(1000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.37f * static_cast<float>(i)) * static_cast<float>(i % 13);
    // The last of the 35 windows starts at 5 + 29 * 34 = 991 and holds just 9 of the 1000 samples.
    // A full window of 29 is three groups of eight plus five.
    const std::vector<float> peaks = window_abs_peaks(x, 5, 29, 0, 35);
    ASSERT_EQ(peaks.size(), 35u);
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        float want = 0;
        for (std::size_t i = 5 + 29 * k; i < std::min<std::size_t>(x.size(), 5 + 29 * (k + 1)); ++i)
            want = std::max(want, std::fabs(x[i]));
        // Exact equality fits here, because taking absolute values and maxima rounds nothing.
        EXPECT_EQ(peaks[k], want) << k;
    }
}

// Output i is x[i] - x[i - 1] where that is above zero, else 0. The look back may reach before
// from: index 2 of {0, 1, 0.5, 2} compares 0.5 with the 1 at index 1. Infinity minus itself is
// NaN, so it reads as 0 too.
TEST(BufferKernels, PositiveDifferencesReadNanAsNoRise) {
    struct {
        const char* what;
        std::vector<float> x;
        std::size_t from, to;
        std::vector<float> want;
    } const cases[] = {
        {"rises kept, falls 0", {0, 1, 0.5f, 2}, 0, 4, {0, 1, 0, 1.5f}},
        {"index 0 gives 0", {5, 1}, 0, 1, {0}},
        {"a later range still looks back", {0, 1, 0.5f, 2}, 2, 4, {0, 1.5f}},
        {"NaN on either side", {1, kBkNan, 3}, 0, 3, {0, 0, 0}},
        {"infinity minus infinity", {kBkInf, kBkInf}, 0, 2, {0, 0}},
        {"empty range", {1, 2}, 2, 2, {}},
    };
    for (const auto& c : cases) EXPECT_TRUE(bk_same(positive_differences(c.x, c.from, c.to), c.want)) << c.what;
}

TEST(BufferKernels, ScaledCopyKeepsTheLength) {
    EXPECT_TRUE(bk_same(scaled_copy(std::vector<float>{1, -2, 0.5f}, 2), {2, -4, 1}));
    // 0 * NaN is NaN, so a factor of 0 must not be turned into a plain fill with zeros.
    EXPECT_TRUE(bk_same(scaled_copy(std::vector<float>{1, kBkNan}, 0), {0, kBkNan}));
    EXPECT_TRUE(scaled_copy({}, 3).empty());
}

TEST(BufferKernels, ReadI16PairsIsLittleEndian) {
    // The initializer is a list of chars, so the zero byte in the middle does not end the string.
    const std::string bytes = {'\x34', '\x12', '\xff', '\xff', '\x00', '\x80', '\xff', '\x7f', '\x07'};
    EXPECT_EQ(read_i16_pairs(bytes, 2), (std::vector<std::int16_t>{0x1234, -1, -32768, 32767}));  // odd byte dropped
    // The second argument is the step in bytes from one read to the next. Step 3 reads at 0, 3 and
    // 6 and passes over bytes 2, 5 and 8, so the pair ff 00 becomes 0x00ff.
    EXPECT_EQ(read_i16_pairs(bytes, 3), (std::vector<std::int16_t>{0x1234, 0x00ff, 0x7fff}));
    EXPECT_TRUE(read_i16_pairs(std::string(1, '\x01'), 2).empty());
}

TEST(BufferKernels, ZonesForNoteMatchInclusiveRangesInOrder) {
    auto zone = [](std::uint8_t klo, std::uint8_t khi, std::uint8_t vlo, std::uint8_t vhi, std::int32_t root) {
        // root_key serves as a tag here: it shows which zones came back and in what order.
        SfRegion z;
        z.key_lo = klo, z.key_hi = khi, z.vel_lo = vlo, z.vel_hi = vhi, z.root_key = root;
        return z;
    };
    const std::vector<SfRegion> zones = {zone(0, 59, 0, 127, 1), zone(60, 60, 1, 64, 2), zone(60, 72, 65, 127, 3),
                                         zone(48, 127, 0, 127, 4)};
    struct {
        std::uint8_t key, velocity;
        std::vector<std::int32_t> roots;
    } const cases[] = {
        {60, 64, {2, 4}},   // both edges of zone 2 hold
        {60, 65, {3, 4}},
        {59, 1, {1, 4}},
        {72, 127, {3, 4}},
        {73, 100, {4}},
        {10, 0, {1}},
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> roots;
        for (const SfRegion& z : soundfont_zones_for_note(zones, c.key, c.velocity)) roots.push_back(z.root_key);
        // The int casts are needed because a uint8_t would be streamed as a character.
        EXPECT_EQ(roots, c.roots) << int{c.key} << "/" << int{c.velocity};
    }
    EXPECT_TRUE(soundfont_zones_for_note({}, 60, 100).empty());
}

TEST(BufferKernels, PresetLabelsPadBankAndProgram) {
    auto preset = [](std::uint16_t bank, std::uint16_t program, std::string name) {
        SfPreset p;
        p.bank = bank, p.program = program, p.name = std::move(name);
        return p;
    };
    const std::vector<SfPreset> presets = {preset(0, 24, "Nylon"), preset(128, 0, "Standard"),
                                           preset(1000, 65535, "Wide"), preset(5, 7, "")};
    // Three digits are a minimum width, so 1000 and 65535 are printed whole. An empty name still
    // leaves the two separating spaces.
    EXPECT_EQ(soundfont_preset_labels(presets),
              (std::vector<std::string>{"000:024  Nylon", "128:000  Standard", "1000:65535  Wide", "005:007  "}));
    EXPECT_TRUE(soundfont_preset_labels({}).empty());
}

}  // namespace
}  // namespace tovu::daw
