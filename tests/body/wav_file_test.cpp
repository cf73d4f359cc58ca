/*
 * Checks the WAV container byte by byte, then the body file built on top of it. wav_write lays out
 * the header, the samples and extra chunks; wav_chunks_read walks them back; body_wav_encode and
 * body_wav_decode use the TBDY chunk for parameters and sources as JSON and the TBMS chunk for the
 * mesh. The tests depend on fixed offsets: plain 16-bit samples begin at byte 44, while the float
 * layout has an extra fact chunk before its data.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/mesh_chunk.h"
#include "body/wav_file.h"

namespace tovu::body {
namespace {

// Reads four bytes with no bounds check, so at + 4 must not pass the end of b.
std::string wav_tag_at(const Bytes& b, std::size_t at) { return std::string(reinterpret_cast<const char*>(b.data() + at), 4); }

TEST(BodyWav, SixteenBitLayout) {
    std::vector<float> l = {0.5f, -1, 2}, r = {0, 1, -2};
    Bytes w = wav_write(22050, {l, r}, 16, {{"TBDY", Bytes{'{', '}', 'x'}}});
    EXPECT_EQ(wav_tag_at(w, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes in all.
    EXPECT_EQ(get_u32(w.data() + 4), w.size() - 8);
    EXPECT_EQ(wav_tag_at(w, 12), "fmt ");
    EXPECT_EQ(w[20], 1);
    EXPECT_EQ(w[22], 2);
    // Two channels of two bytes make 4 bytes a frame, so the byte rate is 4 * 22050, and three
    // frames fill 12 bytes of data.
    EXPECT_EQ(get_u32(w.data() + 28), 4u * 22050);
    EXPECT_EQ(w[32], 4);
    EXPECT_EQ(wav_tag_at(w, 36), "data");
    EXPECT_EQ(get_u32(w.data() + 40), 12u);
    // Samples are little-endian and interleaved, so index 0 is left[0], 1 is right[0] and 2 is
    // left[1].
    auto s16 = [&](std::size_t i) { return static_cast<std::int16_t>(w[44 + 2 * i] | w[45 + 2 * i] << 8); };
    EXPECT_EQ(s16(0), 16384);  // 0.5 * 32767 rounded half away
    EXPECT_EQ(s16(2), -32767);
    EXPECT_EQ(s16(4), 32767);  // clamped
    // odd chunk: size 3, one pad byte
    EXPECT_EQ(wav_tag_at(w, 56), "TBDY");
    EXPECT_EQ(get_u32(w.data() + 60), 3u);
    // The samples end at 56; the chunk adds 8 bytes of header, 3 of data and 1 of padding, giving
    // 68. The stored size stays 3, so a reader must skip the pad itself.
    EXPECT_EQ(w.size(), 64u + 4);
    auto chunks = std::get<std::vector<WavChunkView>>(wav_chunks_read(w));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[2].id, "TBDY");
    EXPECT_EQ(chunks[2].data.size(), 3u);
}

TEST(BodyWav, DepthsAndFact) {
    std::vector<float> l = {0.25f};
    Bytes f32 = wav_write(8000, {l, l}, 32, {});
    // Format code 3 marks float samples. The fact chunk holds the frame count, 1, and pushes the
    // first sample to byte 56.
    EXPECT_EQ(f32[20], 3);
    EXPECT_EQ(wav_tag_at(f32, 36), "fact");
    EXPECT_EQ(get_u32(f32.data() + 44), 1u);
    EXPECT_EQ(get_f32(f32.data() + 56), 0.25f);
    // A depth that is not supported is written as 16-bit rather than refused.
    for (std::uint32_t bits : {8u, 20u, 0u}) {
        Bytes w = wav_write(8000, {l, l}, bits, {});
        EXPECT_EQ(w[34], 16) << bits;
        EXPECT_EQ(wav_tag_at(w, 36), "data");
    }
    Bytes p24 = wav_write(8000, {std::vector<float>{-1}}, 24, {});
    EXPECT_EQ(p24[22], 1);
    EXPECT_EQ(p24.size(), 44u + 3 + 1);
}

TEST(BodyWav, ChunkWalk) {
    EXPECT_EQ(std::get<std::string>(wav_chunks_read(Bytes(11, 0))), "not a RIFF/WAVE file");
    Bytes w = wav_write(8000, {std::vector<float>{0}}, 16, {});
    Bytes cut = w;
    put_tag(cut, "TBMS");
    // The chunk claims 1000 bytes but only one follows; the walk keeps it with the data that is
    // there.
    put_u32(cut, 1000);
    cut.push_back(7);
    auto chunks = std::get<std::vector<WavChunkView>>(wav_chunks_read(cut));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[2].data.size(), 1u);
    Bytes bad = w;
    bad[8] = 'X';
    EXPECT_TRUE(std::holds_alternative<std::string>(wav_chunks_read(bad)));
}

TEST(BodyWav, FindChunkTakesTheFirst) {
    Bytes w = wav_write(8000, {std::vector<float>{0}}, 16, {{"TBDY", Bytes{1}}, {"TBDY", Bytes{2, 3}}});
    auto first = wav_find_chunk(w, "TBDY");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(std::vector<std::uint8_t>(first->begin(), first->end()), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(wav_find_chunk(w, "data")->size(), 2u);
    EXPECT_FALSE(wav_find_chunk(w, "TBMS").has_value());
    Bytes bad = w;
    bad[0] = 'X';
    EXPECT_FALSE(wav_find_chunk(bad, "TBDY").has_value());
}

TEST(BodyWav, BodyFileRoundTrip) {
    ParamMap p = param_defaults();
    body_param_set_value(p, "height", 2.0);
    BodySource s;
    s.name = "a";
    BodyMesh m;
    m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    m.indices = {0, 1, 2};
    std::vector<float> left = {0, 0.5f, -0.25f, 0}, right = {0, -1, 0, 0};
    // The peak over both channels is 1, so everything is scaled by 0.5 and right[1] comes back as
    // -0.5, within 16-bit rounding.
    Bytes file = body_wav_encode(p, {s}, &m, left, right, 22050, 16, 0.5f);
    auto r = body_wav_decode(file);
    ASSERT_TRUE(std::holds_alternative<BodyWavContents>(r)) << std::get<std::string>(r);
    const auto& c = std::get<BodyWavContents>(r);
    EXPECT_EQ(c.sample_rate, 22050u);
    ASSERT_EQ(c.left.size(), 4u);
    EXPECT_NEAR(c.right[1], -0.5f, 1e-4);  // the loudest sample at the gain
    ASSERT_TRUE(c.params);
    EXPECT_DOUBLE_EQ(body_param_get(c.params->values, "height"), 2.0);
    ASSERT_TRUE(c.mesh);
    EXPECT_EQ(c.mesh->indices, m.indices);
    // a broken TBMS anywhere fails the whole read
    Bytes broken = wav_write(8000, {left, right}, 16, {{"TBMS", Bytes(10, 0)}});
    EXPECT_EQ(std::get<std::string>(body_wav_decode(broken)), "mesh chunk too short");
    Bytes badjson = wav_write(8000, {left, right}, 16, {{"TBDY", Bytes{'{'}}});
    EXPECT_EQ(std::get<std::string>(body_wav_decode(badjson)).rfind("TBDY: ", 0), 0u);
    // silence stays silent
    Bytes quiet = body_wav_encode(p, {}, nullptr, {0, 0}, {0, 0}, 8000, 16, 0.9f);
    auto q = std::get<BodyWavContents>(body_wav_decode(quiet));
    EXPECT_EQ(q.left, (std::vector<float>{0, 0}));
    EXPECT_FALSE(q.mesh);
}

}  // namespace
}  // namespace tovu::body
