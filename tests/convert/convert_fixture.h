// Files the converter tests read: a folder of their own, WAV and MIDI bytes
// built here, and a small glTF model with an embedded buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "fresh_test_folder.h"

namespace convert_fixture {

inline std::filesystem::path fresh_dir(const std::string& name) {
    return test_support::fresh_test_folder("convert_" + name);
}

inline void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

inline void put_le(std::string& s, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// 16-bit PCM; `frames` frames of `channels` samples, each channel a fixed value.
inline std::string wav_bytes(std::uint32_t rate, std::uint16_t channels, std::uint32_t frames,
                             const std::vector<std::int16_t>& per_channel) {
    std::string data;
    for (std::uint32_t f = 0; f < frames; ++f)
        for (std::uint16_t c = 0; c < channels; ++c) put_le(data, static_cast<std::uint16_t>(per_channel[c]), 2);
    std::string s = "RIFF";
    put_le(s, 36 + static_cast<std::uint32_t>(data.size()), 4);
    s += "WAVEfmt ";
    put_le(s, 16, 4);
    put_le(s, 1, 2);
    put_le(s, channels, 2);
    put_le(s, rate, 4);
    put_le(s, rate * channels * 2, 4);
    put_le(s, channels * 2, 2);
    put_le(s, 16, 2);
    s += "data";
    put_le(s, static_cast<std::uint32_t>(data.size()), 4);
    return s + data;
}

struct Note {
    std::uint8_t key, velocity;
    std::uint32_t start_ticks, length_ticks;
};

// Format 0, 480 ticks a quarter at the default 120 BPM; notes must not overlap.
inline std::string midi_bytes(const std::vector<Note>& notes) {
    std::string track;
    std::uint32_t now = 0;
    auto delta = [&](std::uint32_t t) {
        std::uint32_t d = t - now;
        now = t;
        std::string v(1, static_cast<char>(d & 0x7F));
        while (d >>= 7) v.insert(v.begin(), static_cast<char>(0x80 | (d & 0x7F)));
        track += v;
    };
    for (const Note& n : notes) {
        delta(n.start_ticks);
        track += {'\x90', static_cast<char>(n.key), static_cast<char>(n.velocity)};
        delta(n.start_ticks + n.length_ticks);
        track += {'\x80', static_cast<char>(n.key), '\0'};
    }
    track += {'\0', '\xFF', '\x2F', '\0'};
    std::string s = "MThd";
    s += std::string("\0\0\0\6\0\0\0\1\x01\xE0", 10);
    s += "MTrk";
    s += {static_cast<char>(track.size() >> 24), static_cast<char>(track.size() >> 16),
          static_cast<char>(track.size() >> 8), static_cast<char>(track.size())};
    return s + track;
}

// Two meshes: "Cube.001" (one triangle, indexed, with normals) and an
// unnamed one of the same positions without indices; a node per mesh and
// a node without one.
inline std::string gltf_text() {
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float nrm[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::uint32_t idx[3] = {0, 1, 2};
    std::vector<std::uint8_t> buf(84);
    std::memcpy(buf.data(), pos, 36);
    std::memcpy(buf.data() + 36, nrm, 36);
    std::memcpy(buf.data() + 72, idx, 12);
    const std::string uri = "data:application/octet-stream;base64," + tovu::codec::base64_encode(buf);
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1,2]}],
"nodes":[{"name":"Ship","mesh":0},{"mesh":1,"translation":[1,2,3]},{"name":"Empty","scale":[2,2,2]}],
"meshes":[{"name":"Cube.001","primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,"material":0}]},
{"primitives":[{"attributes":{"POSITION":0}}]}],
"materials":[{"name":"m"}],
"buffers":[{"byteLength":84,"uri":")" +
           uri + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":36},
{"buffer":0,"byteOffset":72,"byteLength":12}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5126,"count":3,"type":"VEC3"},
{"bufferView":2,"componentType":5125,"count":3,"type":"SCALAR"}]})";
}

}  // namespace convert_fixture
