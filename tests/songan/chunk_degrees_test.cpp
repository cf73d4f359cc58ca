#include "songan/chunk_degrees.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace tovu::songan;

constexpr float kRate = 48000.0f;
constexpr std::size_t kFrames = 48000;

// One chunk of interleaved stereo: the keys as equal sine tones, or silence.
void append_chunk(std::vector<float>& out, std::initializer_list<int> keys) {
    for (std::size_t f = 0; f < kFrames; ++f) {
        double v = 0;
        for (int k : keys) {
            const double hz = 440.0 * std::pow(2.0, (k - 69) / 12.0);
            v += 0.2 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(f) / kRate);
        }
        out.push_back(static_cast<float>(v));
        out.push_back(static_cast<float>(v));
    }
}

TEST(ChunkDegrees, EachChunkGivesTheDegreeOfItsChordAndSilenceGivesNone) {
    std::vector<float> stereo;
    append_chunk(stereo, {60, 64, 67});  // C major: degree 0 in C
    append_chunk(stereo, {});
    append_chunk(stereo, {57, 60, 64});  // A minor: degree 5 in C
    append_chunk(stereo, {55, 59, 62});  // G major: degree 4, past the limit below
    ChunkedAudio audio{stereo, kFrames, kRate, {0, 0}, 0, 3};
    EXPECT_EQ(chunk_degree(audio, 0), 0u);
    EXPECT_EQ(chunk_degree(audio, 1), std::nullopt);
    EXPECT_EQ(chunk_degree(audio, 2), 5u);
    EXPECT_EQ(chunk_degree(audio, 3), std::nullopt);  // not below the limit
    // The silent chunk is skipped, so the list is shorter than the range.
    EXPECT_EQ(chunk_degrees(audio, 0, 4), (std::vector<std::uint32_t>{0, 5}));
    // Counting starts at the first chunk; the same audio in G major.
    ChunkedAudio in_g{stereo, kFrames, kRate, {0, 7}, 2, 4};
    EXPECT_EQ(chunk_degrees(in_g, 0, 2), (std::vector<std::uint32_t>{1, 0}));
    EXPECT_TRUE(chunk_degrees(audio, 2, 2).empty());
    ChunkedAudio empty{{}, kFrames, kRate, {0, 0}, 0, 5};
    EXPECT_TRUE(chunk_degrees(empty, 0, 5).empty());
}

}  // namespace
