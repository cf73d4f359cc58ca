/*
 * Maps kind numbers to names, parameter defaults and block constructors, and builds nodes from
 * them. A kind number is a position shared by the info table and the constructor table, so both
 * must stay in the same order. Text lookups turn names into those positions, and the factory uses
 * a position to fill a node's values and create its block.
 */
#include "daw/fx/rig/rig_kinds.h"

namespace tovu::daw::rig {
namespace {

// Position in each list is a contract with the block, which reads its values by index rather than
// by name. Reordering entries would silently swap controls.
constexpr RigParamDef kGate[] = {{"threshold", 0.5f}, {"attack", 0.2f}, {"hold", 0.3f}, {"release", 0.4f}, {"range", 0.8f}};
constexpr RigParamDef kComp[] = {{"sustain", 0.5f}, {"attack", 0.3f}, {"release", 0.4f},
                                 {"level", 0.5f},   {"blend", 1.0f},  {"tone", 0.5f}};
constexpr RigParamDef kBoost[] = {{"gain", 0.4f}, {"treble", 0.5f}, {"bass_cut", 0.2f}, {"level", 0.5f}, {"grit", 0.1f}};
constexpr RigParamDef kOd[] = {{"drive", 0.4f}, {"tone", 0.5f}, {"level", 0.5f}, {"mid", 0.5f}, {"asym", 0.3f}, {"tight", 0.3f}};
constexpr RigParamDef kDist[] = {{"distortion", 0.5f}, {"filter", 0.5f}, {"tone", 0.5f},
                                 {"level", 0.5f},      {"tight", 0.3f},  {"clip", 0.5f}};
constexpr RigParamDef kFuzz[] = {{"fuzz", 0.6f}, {"tone", 0.5f}, {"level", 0.5f}, {"bias", 0.5f}, {"gate", 0.0f}, {"mode", 0.0f}};
constexpr RigParamDef kAmp[] = {{"gain", 0.4f},     {"bass", 0.5f},    {"mid", 0.5f},
                                {"treble", 0.5f},   {"presence", 0.4f}, {"master", 0.5f},
                                {"channel", 0.0f},  {"sag", 0.3f},      {"bright", 0.3f}};
constexpr RigParamDef kCab[] = {{"type", 0.5f},     {"mic", 0.3f},   {"low_cut", 0.1f},
                                {"high_cut", 0.7f}, {"level", 0.5f}, {"room", 0.1f}};
constexpr RigParamDef kEq[] = {{"g100", 0.5f}, {"g400", 0.5f}, {"g800", 0.5f}, {"g1600", 0.5f}, {"g3200", 0.5f}, {"level", 0.5f}};
constexpr RigParamDef kWah[] = {{"pedal", 0.5f}, {"auto", 0.0f}, {"sens", 0.5f}, {"decay", 0.4f},
                                {"q", 0.5f},     {"mix", 1.0f},  {"level", 0.5f}};
constexpr RigParamDef kChorus[] = {{"rate", 0.3f}, {"depth", 0.5f}, {"delay", 0.4f}, {"mix", 0.8f}, {"tone", 0.6f}, {"spread", 0.5f}};
constexpr RigParamDef kFlanger[] = {{"rate", 0.25f},    {"depth", 0.6f}, {"delay", 0.3f},
                                    {"feedback", 0.7f}, {"mix", 0.8f},   {"spread", 0.4f}};
constexpr RigParamDef kPhaser[] = {{"rate", 0.25f},    {"depth", 0.7f},  {"center", 0.5f}, {"feedback", 0.4f},
                                   {"stages", 0.5f},   {"mix", 0.8f},    {"spread", 0.3f}};
constexpr RigParamDef kTrem[] = {{"rate", 0.4f}, {"depth", 0.6f}, {"shape", 0.0f}, {"stereo", 0.0f}};
constexpr RigParamDef kVib[] = {{"rate", 0.4f}, {"depth", 0.4f}, {"stereo", 0.3f}, {"tone", 0.7f}, {"mix", 1.0f}};
// RigDelay::set_params reads these as p[0] to p[6]. The default time of 0.3 gives about 68 ms, and
// mode 0.0 selects voicing 0.
constexpr RigParamDef kDelay[] = {{"time", 0.3f}, {"feedback", 0.35f}, {"tone", 0.5f},    {"mix", 0.35f},
                                  {"mode", 0.0f}, {"wow", 0.2f},       {"pingpong", 0.0f}};
constexpr RigParamDef kReverb[] = {{"type", 0.5f},     {"size", 0.5f}, {"decay", 0.5f}, {"damping", 0.5f},
                                   {"predelay", 0.1f}, {"mix", 0.3f},  {"tone", 0.2f},  {"mod", 0.3f}};
constexpr RigParamDef kOct[] = {{"sub", 0.6f}, {"up", 0.3f}, {"dry", 0.6f}, {"tone", 0.5f}, {"range", 0.5f}, {"level", 0.5f}};
// These defaults are neutral in RigVolume: full pedal, 0 dB boost, centred balance and the swell
// switched off give unity gain.
constexpr RigParamDef kVol[] = {{"volume", 1.0f}, {"boost", 0.0f}, {"pan", 0.5f}, {"swell", 0.0f}, {"sens", 0.5f}};
// Pattern 0.0 selects the first row of the slicer's table, and stereo 0.0 keeps both channels in
// step.
constexpr RigParamDef kSlicer[] = {{"rate", 0.4f}, {"depth", 0.9f}, {"smooth", 0.3f}, {"pattern", 0.0f}, {"stereo", 0.0f}};

// The index is the kind number, so Delay is 15 and Slicer 19. Inserting a kind anywhere but the
// end renumbers those after it. The spans point at the static arrays above, which outlive every
// caller.
const std::array<RigKindInfo, kRigKindCount> kRigKindsKinds = {{
    {"Noise Gate", kGate}, {"Compressor", kComp}, {"Boost", kBoost},     {"Overdrive", kOd},   {"Distortion", kDist},
    {"Fuzz", kFuzz},       {"Amp", kAmp},         {"Cab", kCab},         {"EQ", kEq},          {"Wah", kWah},
    {"Chorus", kChorus},   {"Flanger", kFlanger}, {"Phaser", kPhaser},   {"Tremolo", kTrem},   {"Vibrato", kVib},
    {"Delay", kDelay},     {"Reverb", kReverb},   {"Octaver", kOct},     {"Volume", kVol},     {"Slicer", kSlicer},
}};

using Maker = std::unique_ptr<RigBlock> (*)(float);
// Must follow the order of the info table: a mismatch still compiles, since all constructors share
// one signature, but would pair one kind's parameters with another's block.
constexpr Maker kMakers[kRigKindCount] = {
    make_gate,   make_compressor, make_boost,  make_overdrive, make_distortion, make_fuzz,   make_amp,
    make_cab,    make_eq,         make_wah,    make_chorus,    make_flanger,    make_phaser, make_tremolo,
    make_vibrato, make_delay,     make_reverb, make_octaver,   make_volume,     make_slicer,
};

// Folds A to Z alone and leaves other bytes as they are, so the result does not depend on the
// locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const std::array<RigKindInfo, kRigKindCount>& rig_kinds() { return kRigKindsKinds; }

// The result is a view into the caller's text, so it must not outlive it. An all-blank input gives
// an empty view.
std::string_view trim_blank(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool same_ascii_folded(std::string_view a, std::string_view b) {
    // Equal lengths are established first, which keeps b[i] in range in the loop.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// For example, " delay " trims and folds to a match at 15. Empty text finds nothing because no
// kind has an empty name.
std::optional<unsigned> find_rig_kind(std::string_view text) {
    const std::string_view t = trim_blank(text);
    for (unsigned k = 0; k < kRigKindCount; ++k)
        if (same_ascii_folded(kRigKindsKinds[k].name, t)) return k;
    return std::nullopt;
}

// The kind indexes the table without a check, so callers must pass one below kRigKindCount. Case
// matters here: "time" is index 0 for Delay, but "Time" finds nothing.
std::optional<std::size_t> find_rig_param(unsigned kind, std::string_view text) {
    const std::string_view t = trim_blank(text);
    const auto params = kRigKindsKinds[kind].params;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].name == t) return i;
    return std::nullopt;
}

RigNode rig_factory(unsigned kind, float sample_rate) {
    RigNode n;
    // Copying defaults in table order gives params the layout that set_params expects. The block
    // itself has not received them yet; it holds its constructor state until set_params is called.
    for (const RigParamDef& p : kRigKindsKinds[kind].params) n.params.push_back(p.def);
    n.block = kMakers[kind](sample_rate);
    n.kind = kind;
    return n;
}

}  // namespace tovu::daw::rig
