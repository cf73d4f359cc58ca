// The records of the slicer: one slice of the loaded file with its playing
// settings, one sounding voice, one entry of the pitch plan, and the
// parameter table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "daw/param.h"

namespace tovu::daw {

// Interleaved stereo f32, shared by the slicer, its voices and the cache.
using StereoBuffer = std::shared_ptr<const std::vector<float>>;

inline constexpr std::size_t kSlicerMaxSlices = 128;
inline constexpr std::size_t kSlicerMaxVoices = 32;
inline constexpr std::size_t kSlicerMaxPlan = 512;

enum SlicerParam : std::size_t {
    kSlcMode, kSlcSens, kSlcGap, kSlcSnap, kSlcGrid, kSlcCount, kSlcRoot, kSlcAttack, kSlcRelease, kSlcCutoff,
    kSlcReso, kSlcVelcurve, kSlcLevel, kSlcStretch, kSlcTune, kSlcAmount, kSlcKeeplen, kSlcParamCount
};

inline constexpr std::array<ParamDefault, kSlcParamCount> kSlicerParams = {{
    {"mode", 0.0f},       {"sens", 0.5f},      {"gap", 0.25f},       {"snap", 0.0f},
    {"grid", 0.5f},       {"count", 7.0f / 31.0f}, {"root", 48.0f / 127.0f}, {"attack", 0.0f},
    {"release", 0.15f},   {"cutoff", 1.0f},    {"reso", 0.1f},       {"velcurve", 0.5f},
    {"level", 0.8f},      {"stretch", 0.0f},   {"tune", 0.0f},       {"amount", 1.0f},
    {"keeplen", 1.0f},
}};

// The slicing modes in "mode" order.
inline constexpr std::array<std::string_view, 5> kSlicerModes = {"transients", "beats", "syllables", "equal",
                                                                  "manual"};

struct SlicerSlice {
    bool has_pitch = false;
    float pitch = 0;
    float pitch_confidence = 0;
    std::array<float, 2> pitch_figures{};
    std::uint32_t start = 0;
    std::uint32_t end = 1;
    float gain = 0;   // dB
    float pan = 0;
    float semis = 0;
    float cents = 0;
    float trim_s = 0, trim_e = 0;
    float fade_in = 0, fade_out = 0;  // ms
    bool reverse = false;
    bool gate = false;
    bool loop = false;
    std::uint8_t choke = 1;
    bool operator==(const SlicerSlice&) const = default;
};

// Field numbers used by the commands and the saved state.
enum SliceField : int {
    kFieldStart, kFieldEnd, kFieldGain, kFieldPan, kFieldSemis, kFieldCents, kFieldReverse, kFieldTrimS,
    kFieldTrimE, kFieldFadeIn, kFieldFadeOut, kFieldGate, kFieldLoop, kFieldChoke, kSliceFieldCount
};

// Sets one field with its limits; values that are not finite are ignored,
// and the slice keeps end > start.
void slice_set_field(SlicerSlice& slice, int field, double value, std::uint64_t frames);
double slice_get_field(const SlicerSlice& slice, int field);

struct SlicerVoice {
    std::array<float, 4> filter_state{};
    double start = 0, end = 0, position = 0, direction = 1, rate = 1;
    double fade_in_len = 0, fade_out_len = 0;
    StereoBuffer buffer;
    float bend = 0, bend_target = 0, bend_step = 0;
    float level = 0, release_step = 0;
    float gain_left = 0, gain_right = 0;
    std::uint8_t key = 0, choke = 0, stage = 0;  // stage: 0 attack, 1 hold, 2 release
    bool release_on_note_off = false, looping = false, held = true, done = false, wrapped = false;
};

struct PitchPlanEntry {
    std::uint64_t slice = 0;
    std::int32_t cents = 0;
    bool operator==(const PitchPlanEntry&) const = default;
};

}  // namespace tovu::daw
