#include "daw/project/audio_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tovu::daw {
namespace {

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, unsigned v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

std::string chunk(const char* id, const std::string& body, long declared = -1) {
    std::string s(id, 4);
    put32(s, declared < 0 ? static_cast<unsigned>(body.size()) : static_cast<unsigned>(declared));
    s += body;
    return s;
}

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

}  // namespace
}  // namespace tovu::daw
