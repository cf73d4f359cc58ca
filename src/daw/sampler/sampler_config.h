// The sampler patch as JSON records: the patch (`Config`) with its zones,
// envelopes and per-zone insert settings. Projects embed it as a string in
// a track's configuration text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::json {
class Reader;
class Writer;
}  // namespace tovu::json

namespace tovu::daw {

struct InsertParams {
    float filter = 0.0f, cutoff = 0.8f, reso = 0.25f, drive = 0.0f, crush = 0.0f, rate = 0.0f, punch = 0.5f,
          squash = 0.0f, echo = 0.0f, time = 0.35f, fb = 0.35f, verb = 0.0f, size = 0.4f, widen = 0.5f;
    bool operator==(const InsertParams&) const = default;
};

struct Env {
    std::vector<std::array<float, 2>> pts;
    std::optional<std::uint64_t> sustain;
    std::optional<std::array<std::uint64_t, 2>> looped;
    bool operator==(const Env&) const = default;
};

struct Zone {
    std::string name;
    std::string file;
    std::uint8_t root = 60, lo = 0, hi = 127, vlo = 0, vhi = 127;
    float tune = 0.0f, vol = 1.0f, pan = 0.0f;
    std::uint8_t loop_mode = 0;
    std::uint32_t loop_start = 0, loop_end = 0;
    bool one_shot = false;
    std::uint32_t start = 0, end = 0;
    bool reverse = false;
    float track = 1.0f;
    InsertParams fx;
    bool operator==(const Zone&) const = default;
};

struct SamplerConfig {
    std::string name;
    std::vector<Zone> zones;
    float attack = 0.0f, decay = 0.3f, sustain = 1.0f, release = 0.25f, tune = 0.0f, gain = 0.0f, cutoff = 1.0f,
          reso = 0.0f;
    std::vector<std::array<float, 2>> env;
    std::optional<std::uint64_t> env_sustain;
    std::optional<std::array<std::uint64_t, 2>> env_loop;
    float fade = 0.0f;
    Env pan_env, pitch_env, filter_env;
    float it_cut = 0.0f, rnd_vol = 0.0f, rnd_pan = 0.0f, rnd_cut = 0.0f, rnd_res = 0.0f;
    bool operator==(const SamplerConfig&) const = default;
};

// The config, or the reader's message with its place.
struct SamplerConfigResult {
    bool ok = false;
    SamplerConfig config;
    std::string error;
};
SamplerConfigResult parse_sampler_config(std::string_view text);
// Compact JSON, every field in order; absent indexes as null.
std::string write_sampler_config(const SamplerConfig& c);

SamplerConfig read_sampler_config(json::Reader& r);
void write_sampler_config(json::Writer& w, const SamplerConfig& c);

}  // namespace tovu::daw
