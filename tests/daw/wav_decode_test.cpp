/*
 * Builds small WAV files in memory and checks what decode_wav_bytes makes of them. The helpers
 * nest: put16 and put32 write the numbers, fmt_body and raw make chunk bodies, chunk puts an id
 * and a size before a body, and riff wraps the finished chunks. The decoder's answer is a variant,
 * either DecodedAudio or a string with the reason for refusal, so a test checks which one it holds
 * before reading it. The first two tests compare with values written by hand; the last compares
 * with a slower path, read_wav_samples, over the 16-bit layouts.
 */
#include "daw/project/audio_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tovu::daw {
namespace {

// Low byte first, as WAV stores its numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, unsigned v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// The id must have at least four characters, since exactly four are read from it. A declared size
// of 0 or more replaces the true one, so a header can claim 400 bytes over a body of 4. No pad
// byte follows an odd body; the caller adds it.
std::string chunk(const char* id, const std::string& body, long declared = -1) {
    std::string s(id, 4);
    put32(s, declared < 0 ? static_cast<unsigned>(body.size()) : static_cast<unsigned>(declared));
    s += body;
    return s;
}

// The byte rate and the block size follow from the other fields: 2 channels of 16 bits at 44100
// give blocks of 4 bytes and 176400 bytes a second.
std::string fmt_body(unsigned tag, unsigned channels, unsigned rate, unsigned bits) {
    std::string f;
    put16(f, tag);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * bits / 8);
    put16(f, channels * bits / 8);
    put16(f, bits);
    return f;
}

std::string riff(const std::string& chunks) { return chunk("RIFF", "WAVE" + chunks); }

// Copies the values in the host's byte order, which matches the file's on a little-endian machine
// only.
template <class T>
std::string raw(std::initializer_list<T> values) {
    std::string s;
    for (T v : values) s.append(reinterpret_cast<const char*>(&v), sizeof v);
    return s;
}

TEST(WavDecode, SampleFormatsAndChannelLayouts) {
    struct Case {
        const char* what;
        std::string bytes;
        std::uint32_t rate;
        std::vector<float> stereo;
    };
    // The expected values are exact in binary, so the test can compare with ==: 16384 / 32768 is
    // 0.5, the byte 0xC0 is (192 - 128) / 128 = 0.5, and the 24-bit 0x400000 is half of 0x800000.
    // Byte strings that contain zeros are given with their length, or they would end at the first
    // zero.
    const Case cases[] = {
        {"16-bit mono is doubled", riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + chunk("data", raw<std::int16_t>({16384, -32768}))),
         8000, {0.5f, 0.5f, -1.0f, -1.0f}},
        {"8-bit is offset binary", riff(chunk("fmt ", fmt_body(1, 2, 22050, 8)) + chunk("data", std::string("\x80\xC0", 2))),
         22050, {0.0f, 0.5f}},
        {"24-bit", riff(chunk("fmt ", fmt_body(1, 1, 44100, 24)) + chunk("data", std::string("\x00\x00\x40", 3))),
         44100, {0.5f, 0.5f}},
        {"float, channels past the second dropped",
         riff(chunk("fmt ", fmt_body(3, 3, 48000, 32)) + chunk("data", raw<float>({0.25f, -0.75f, 9.0f}))),
         48000, {0.25f, -0.75f}},
        {"64-bit float, rate 0 means 44100", riff(chunk("fmt ", fmt_body(3, 1, 0, 64)) + chunk("data", raw<double>({-0.5}))),
         44100, {-0.5f, -0.5f}},
        {"odd chunks are padded, a short data chunk keeps what is there",
         riff(chunk("junk", "x") + std::string(1, '\0') + chunk("fmt ", fmt_body(1, 1, 8000, 16)) +
              chunk("data", raw<std::int16_t>({8192, 0}), 400)),
         8000, {0.25f, 0.25f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        auto r = decode_wav_bytes(c.bytes);
        // The message after << is evaluated only when the check fails, so std::get for the string
        // does not throw on a good result.
        ASSERT_TRUE(std::holds_alternative<DecodedAudio>(r)) << c.what << ": " << std::get<std::string>(r);
        const DecodedAudio& a = std::get<DecodedAudio>(r);
        EXPECT_EQ(a.rate, c.rate) << c.what;
        EXPECT_EQ(a.stereo, c.stereo) << c.what;
    }
}

TEST(WavDecode, RefusalsNameTheReason) {
    struct Case {
        std::string bytes;
        const char* error;
    };
    // A missing format and a missing data chunk give the same text. In the last case a stereo
    // 16-bit frame needs 4 bytes and the chunk holds 2, so the format is accepted but no whole
    // frame comes out.
    const Case cases[] = {
        {"", "probe failed: unsupported format"},
        {"RIFF\x04\x00\x00\x00WAVX", "probe failed: unsupported format"},
        {riff(chunk("data", "\x01\x02")), "no audio track"},
        {riff(chunk("fmt ", fmt_body(1, 1, 8000, 16))), "no audio track"},
        {riff(chunk("fmt ", fmt_body(1, 1, 8000, 12)) + chunk("data", "\x01\x02")), "decoder: unsupported sample format"},
        {riff(chunk("fmt ", fmt_body(3, 1, 8000, 16)) + chunk("data", "\x01\x02")), "decoder: unsupported sample format"},
        {riff(chunk("fmt ", fmt_body(1, 2, 8000, 16)) + chunk("data", "\x01\x02")), "decoded zero samples"},
    };
    for (const Case& c : cases) {
        auto r = decode_wav_bytes(c.bytes);
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.error;
        EXPECT_EQ(std::get<std::string>(r), c.error);
    }
}

// 16-bit files of one or two channels go straight to their stereo frames:
// the frames, rate, channel count and refusals are those of the samples in
// file order (read_wav_samples, each sample through wav_sample_to_float)
// made into frames as for any other file, to the bit.
TEST(WavDecode, SixteenBitFramesAreThoseOfTheSamplesInFileOrder) {
    // Holds the 65536 codes in rising order, code v at byte 2 * (v + 32768). The cases below cut
    // pieces from it at even offsets, so a piece starts on a whole sample: offset 60000 is code
    // -2768.
    std::string every;
    for (int v = -32768; v <= 32767; ++v) put16(every, static_cast<unsigned>(v) & 0xFFFF);
    // The 16 bytes of the plain format grow to 40: a length field of 22, then 2 bytes of valid
    // bits, 4 of channel mask and 16 of sub-format, whose first two hold the tag.
    auto extensible = [](unsigned channels, unsigned rate) {
        std::string f = fmt_body(0xFFFE, channels, rate, 16);
        put16(f, 22);
        put16(f, 16);
        put32(f, 0);
        put16(f, 1);  // the sub-format's tag: PCM
        f += std::string(14, '\0');
        return f;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Lengths are picked around the frame size: 7 bytes of mono leave 3 samples and a spare byte,
    // 10 bytes of stereo leave 2 frames and a spare sample, 3 bytes of stereo leave no frame.
    const Case cases[] = {
        {"mono, every code", riff(chunk("fmt ", fmt_body(1, 1, 22050, 16)) + chunk("data", every))},
        {"stereo, every code", riff(chunk("fmt ", fmt_body(1, 2, 44100, 16)) + chunk("data", every))},
        {"mono, an odd byte at the end", riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + chunk("data", every.substr(0, 7)))},
        {"stereo, a part-frame at the end", riff(chunk("fmt ", fmt_body(1, 2, 8000, 16)) + chunk("data", every.substr(100, 10)))},
        {"rate 0", riff(chunk("fmt ", fmt_body(1, 2, 0, 16)) + chunk("data", every.substr(0, 8)))},
        {"data before its format", riff(chunk("data", every.substr(60000, 6)) + chunk("fmt ", fmt_body(1, 1, 8000, 16)))},
        {"extensible", riff(chunk("fmt ", extensible(2, 48000)) + chunk("data", every.substr(3000, 400)))},
        {"a short data chunk", riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + chunk("data", every.substr(2, 6), 400))},
        {"no frames", riff(chunk("fmt ", fmt_body(1, 2, 8000, 16)) + chunk("data", every.substr(0, 3)))},
        {"no data", riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + chunk("data", ""))},
        {"no format", riff(chunk("data", every.substr(0, 4)))},
        {"three channels", riff(chunk("fmt ", fmt_body(1, 3, 8000, 16)) + chunk("data", every.substr(0, 30)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fast = decode_wav_bytes(c.bytes);
        auto plain = read_wav_samples(c.bytes);
        if (auto* err = std::get_if<std::string>(&plain)) {
            ASSERT_TRUE(std::holds_alternative<std::string>(fast));
            EXPECT_EQ(std::get<std::string>(fast), *err);
            continue;
        }
        const WavSamples& w = std::get<WavSamples>(plain);
        // The division drops a part-frame at the end.
        const std::size_t frames = w.samples.size() / w.channels;
        // Too few samples for a frame are no error to read_wav_samples, so the refusal is expected
        // from decode_wav_bytes alone.
        if (frames == 0) {
            ASSERT_TRUE(std::holds_alternative<std::string>(fast));
            EXPECT_EQ(std::get<std::string>(fast), kWavNoFrames);
            continue;
        }
        std::vector<float> stereo;
        for (std::size_t f = 0; f < frames; ++f) {
            stereo.push_back(w.samples[f * w.channels]);
            // Mono repeats its one sample; with three channels the second is taken and the third
            // skipped.
            stereo.push_back(w.samples[f * w.channels + (w.channels > 1 ? 1 : 0)]);
        }
        ASSERT_TRUE(std::holds_alternative<DecodedAudio>(fast)) << std::get<std::string>(fast);
        const DecodedAudio& a = std::get<DecodedAudio>(fast);
        EXPECT_EQ(a.rate, w.rate ? w.rate : 44100u);
        EXPECT_EQ(a.channels, w.channels);
        ASSERT_EQ(a.stereo.size(), stereo.size());
        // Compares bytes because == would take -0.0 for 0.0. The sizes were asserted equal above,
        // so the read stays inside both buffers.
        EXPECT_EQ(std::memcmp(a.stereo.data(), stereo.data(), stereo.size() * sizeof(float)), 0);
    }
}

}  // namespace
}  // namespace tovu::daw
