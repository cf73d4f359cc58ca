// RIFF/WAVE files written in memory with extra chunks, the chunk walk, and
// body WAV files: stereo sound with the parameters (TBDY) and the mesh (TBMS).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "body/bytes_le.h"
#include "body/mesh.h"
#include "body/params.h"

namespace tovu::body {

struct WavChunk {
    std::string id;  // four bytes
    Bytes data;
};
struct WavChunkView {
    std::string id;
    std::span<const std::uint8_t> data;
};

// 24 bits: PCM 24; 32: IEEE float; any other depth: PCM 16.
Bytes wav_write(std::uint32_t rate, const std::vector<std::vector<float>>& channels, std::uint32_t bits,
                const std::vector<WavChunk>& extra);
void wav_write_chunk(Bytes& out, std::string_view id, std::span<const std::uint8_t> data);
std::variant<std::vector<WavChunkView>, std::string> wav_chunks_read(std::span<const std::uint8_t> file);

// The data of the first chunk with that id, or nothing (also for bytes that
// are not a RIFF/WAVE file).
std::optional<std::span<const std::uint8_t>> wav_find_chunk(std::span<const std::uint8_t> file, std::string_view id);

struct BodyWavContents {
    std::vector<float> left, right;
    std::optional<BodyParams> params;
    std::optional<BodyMesh> mesh;
    std::uint32_t sample_rate = 0;
};

Bytes body_wav_encode(const ParamMap& params, const std::vector<BodySource>& sources, const BodyMesh* mesh,
                      std::vector<float> left, std::vector<float> right, std::uint32_t rate, std::uint32_t bits,
                      float gain);
std::variant<BodyWavContents, std::string> body_wav_decode(std::span<const std::uint8_t> file);

float stereo_peak(const std::vector<float>& a, const std::vector<float>& b, float start);
void stereo_scale_to_peak(std::vector<float>& a, std::vector<float>& b, float peak);

}  // namespace tovu::body
