/*
 * Builds the factory presets once and hands out a read-only view of them. Each preset is a list of
 * nodes, given by kind name and named parameter values, with an input index, an output flag and a
 * level. Most are serial chains whose links are filled in by a helper; presets with parallel
 * branches spell out their links by hand. Inputs refer to positions in the same preset's node
 * list, with -1 for a node that has no predecessor.
 */
#include "daw/fx/rig/rig_presets.h"

namespace tovu::daw::rig {
namespace {

using Params = std::vector<std::pair<std::string_view, float>>;

// One stage of a chain before it is linked. Parameters are paired with names, so their order here
// is free, but the spelling should match the kind's table because find_rig_param compares exactly.
struct Block {
    std::string_view kind;
    Params params;
};

// A serial chain: node k reads node k - 1 and only the last one is heard.
RigPreset chain(std::string_view name, std::vector<Block> blocks) {
    RigPreset p{name, {}};
    // The index is cast to signed before 1 is subtracted, so the first node gets -1 instead of a
    // wrapped unsigned value. With five blocks the inputs are -1, 0, 1, 2, 3 and the fifth alone
    // carries the output flag. Parameters are moved out, which is fine because blocks is the
    // function's own copy.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        p.nodes.push_back({blocks[i].kind, std::move(blocks[i].params), static_cast<std::int32_t>(i) - 1,
                           i + 1 == blocks.size(), 1.0f});
    return p;
}

// The order of the push_back calls is the order callers see, so inserting a preset in the middle
// shifts the index of those after it.
std::vector<RigPreset> rig_presets_build() {
    std::vector<RigPreset> v;
    // Names are string views onto literals, which live for the whole program, so the presets never
    // hold a dangling name.
    v.push_back(chain("Clean Sparkle", {{"Compressor", {{"sustain", 0.35f}, {"attack", 0.4f}}},
                                        {"Amp", {{"gain", 0.35f}, {"treble", 0.6f}, {"bright", 0.5f}, {"presence", 0.5f}, {"channel", 0.0f}}},
                                        {"Cab", {{"type", 0.25f}, {"mic", 0.3f}}},
                                        {"Chorus", {{"rate", 0.25f}, {"depth", 0.4f}, {"mix", 0.9f}}},
                                        {"Reverb", {{"type", 0.5f}, {"mix", 0.25f}, {"decay", 0.45f}}}}));
    v.push_back(chain("Blues Crunch", {{"Boost", {{"gain", 0.3f}, {"grit", 0.2f}}},
                                       {"Overdrive", {{"drive", 0.35f}, {"tone", 0.5f}}},
                                       {"Amp", {{"gain", 0.4f}, {"mid", 0.6f}, {"channel", 0.5f}}},
                                       {"Cab", {{"type", 0.25f}, {"mic", 0.4f}}},
                                       {"Reverb", {{"type", 0.0f}, {"mix", 0.2f}, {"decay", 0.35f}}}}));
    // Mode 0.5 selects the delay's voicing 1, with its highpass and soft clip in the loop. Time
    // 0.5 is about 155 ms, and feedback 0.2 becomes a loop factor of 0.192.
    v.push_back(chain("Classic Rock Stack",
                      {{"Overdrive", {{"drive", 0.25f}, {"level", 0.6f}}},
                       {"Amp", {{"gain", 0.6f}, {"mid", 0.65f}, {"presence", 0.55f}, {"master", 0.6f}, {"sag", 0.5f}, {"channel", 0.5f}}},
                       {"Cab", {{"type", 0.5f}, {"mic", 0.2f}}},
                       {"Delay", {{"time", 0.5f}, {"feedback", 0.2f}, {"mix", 0.15f}, {"mode", 0.5f}}}}));
    // With four blocks, the Cab at index 3 reads node 2 and is the node that is heard.
    v.push_back(chain("High Gain Metal",
                      {{"Noise Gate", {{"threshold", 0.55f}}},
                       {"Overdrive", {{"drive", 0.3f}, {"tone", 0.6f}, {"level", 0.7f}, {"tight", 0.7f}}},
                       {"Amp", {{"gain", 0.7f}, {"bass", 0.55f}, {"mid", 0.35f}, {"treble", 0.6f}, {"presence", 0.5f}, {"sag", 0.2f}, {"channel", 1.0f}}},
                       {"Cab", {{"type", 0.5f}, {"mic", 0.15f}, {"low_cut", 0.3f}}}}));
    v.push_back(chain("Fuzz Face 70s", {{"Fuzz", {{"fuzz", 0.7f}, {"bias", 0.45f}, {"tone", 0.5f}, {"mode", 0.0f}}},
                                        {"Amp", {{"gain", 0.5f}, {"master", 0.6f}, {"channel", 0.0f}}},
                                        {"Cab", {{"type", 1.0f}}},
                                        {"Reverb", {{"type", 0.0f}, {"mix", 0.2f}}}}));
    // There is no Amp here: the Fuzz feeds the Cab directly. The delay runs at about 233 ms with a
    // loop factor of 0.528, so repeats overlap for some time.
    v.push_back(chain("Shoegaze Wall",
                      {{"Fuzz", {{"fuzz", 0.7f}, {"tone", 0.45f}, {"mode", 1.0f}}},
                       {"Cab", {{"type", 0.75f}, {"mic", 0.5f}}},
                       {"Tremolo", {{"rate", 0.3f}, {"depth", 0.35f}}},
                       {"Delay", {{"time", 0.6f}, {"feedback", 0.55f}, {"mix", 0.45f}, {"mode", 0.5f}}},
                       {"Reverb", {{"type", 1.0f}, {"size", 0.8f}, {"decay", 0.85f}, {"mix", 0.6f}, {"mod", 0.6f}}}}));
    // Volume comes first so the swell shapes what enters the delay, while earlier repeats ring on
    // after its gain drops to zero. Swell 0.6 ramps over about 0.69 s, and sens 0.4 puts the
    // trigger near 0.017, rearming near 0.005.
    v.push_back(chain("Ambient Swell",
                      {{"Volume", {{"swell", 0.6f}, {"sens", 0.4f}}},
                       {"Delay", {{"time", 0.65f}, {"feedback", 0.6f}, {"mix", 0.5f}, {"mode", 0.5f}, {"pingpong", 0.5f}}},
                       {"Reverb", {{"type", 1.0f}, {"size", 0.9f}, {"decay", 0.9f}, {"mix", 0.7f}}}}));
    v.push_back(chain("Funk Wah", {{"Compressor", {{"sustain", 0.6f}}},
                                   {"Wah", {{"auto", 0.8f}, {"sens", 0.6f}, {"q", 0.6f}}},
                                   {"Amp", {{"gain", 0.3f}, {"treble", 0.55f}, {"channel", 0.0f}}},
                                   {"Cab", {{"type", 0.0f}}}}));
    v.push_back(chain("Surf Tremolo",
                      {{"Tremolo", {{"rate", 0.45f}, {"depth", 0.7f}}},
                       {"Amp", {{"gain", 0.35f}, {"treble", 0.6f}, {"bright", 0.6f}, {"channel", 0.0f}}},
                       {"Cab", {{"type", 0.75f}}},
                       {"Reverb", {{"type", 0.0f}, {"size", 0.6f}, {"decay", 0.6f}, {"mix", 0.45f}}}}));
    v.push_back(chain("Jazz Hollow",
                      {{"Compressor", {{"sustain", 0.2f}}},
                       {"Amp", {{"gain", 0.2f}, {"bass", 0.6f}, {"treble", 0.3f}, {"bright", 0.0f}, {"presence", 0.2f}, {"channel", 0.0f}}},
                       {"Cab", {{"type", 0.0f}, {"mic", 0.8f}, {"high_cut", 0.45f}}},
                       {"EQ", {{"g100", 0.55f}, {"g3200", 0.3f}}},
                       {"Reverb", {{"type", 0.5f}, {"mix", 0.15f}}}}));
    v.push_back(chain("Acoustic Shimmer",
                      {{"EQ", {{"g100", 0.4f}, {"g400", 0.45f}, {"g1600", 0.55f}, {"g3200", 0.62f}}},
                       {"Compressor", {{"sustain", 0.3f}}},
                       {"Chorus", {{"rate", 0.2f}, {"mix", 1.0f}}},
                       {"Reverb", {{"type", 1.0f}, {"size", 0.7f}, {"decay", 0.65f}, {"mix", 0.35f}}}}));
    // A short, nearly single echo: time 0.4 is about 103 ms, and each further repeat is scaled by
    // just 0.096. Mode 0.0 bypasses the loop's highpass and clipping.
    v.push_back(chain("Country Slap", {{"Compressor", {{"sustain", 0.55f}}},
                                       {"Amp", {{"gain", 0.35f}, {"bright", 0.6f}, {"channel", 0.0f}}},
                                       {"Cab", {{"type", 0.0f}}},
                                       {"Delay", {{"time", 0.4f}, {"feedback", 0.1f}, {"mix", 0.4f}, {"mode", 0.0f}}},
                                       {"Reverb", {{"type", 0.0f}, {"mix", 0.15f}}}}));
    // Two branches are heard. The Octaver feeds the Overdrive at level 0.8, while the Compressor
    // has input -1 and so bypasses both, at level 0.7. The Octaver's own output flag is false, so
    // it is heard only through the Overdrive.
    v.push_back({"Bass Drive",
                 {{"Octaver", {{"sub", 0.7f}, {"up", 0.0f}, {"dry", 0.5f}}, -1, false, 1.0f},
                  {"Overdrive", {{"drive", 0.5f}, {"tone", 0.4f}}, 0, true, 0.8f},
                  {"Compressor", {{"sustain", 0.5f}}, -1, true, 0.7f}}});
    // Two separate Amp and Cab pairs. The second Cab's input is 2, the position of the second Amp,
    // so adding or moving a node means renumbering these links. Only the Cabs are flagged as
    // outputs.
    v.push_back({"Dual Rig Parallel",
                 {{"Amp", {{"gain", 0.3f}, {"treble", 0.6f}, {"channel", 0.0f}}, -1, false, 1.0f},
                  {"Cab", {{"type", 0.0f}, {"mic", 0.2f}}, 0, true, 0.8f},
                  {"Amp", {{"gain", 0.5f}, {"mid", 0.6f}, {"channel", 0.5f}}, -1, false, 1.0f},
                  {"Cab", {{"type", 0.5f}, {"mic", 0.5f}}, 2, true, 0.7f}}});
    // The delays are in series, so the second, at about 286 ms, repeats the dry signal and also
    // the first one's 155 ms echoes. Its pingpong of 0.6 leans the repeats towards alternating
    // sides.
    v.push_back(chain("Space Echo",
                      {{"Amp", {{"gain", 0.3f}, {"channel", 0.0f}}},
                       {"Cab", {{"type", 0.0f}}},
                       {"Delay", {{"time", 0.5f}, {"feedback", 0.45f}, {"mix", 0.5f}, {"mode", 0.5f}, {"wow", 0.4f}}},
                       {"Delay", {{"time", 0.65f}, {"feedback", 0.3f}, {"mix", 0.3f}, {"mode", 0.5f}, {"pingpong", 0.6f}}},
                       {"Reverb", {{"type", 0.0f}, {"mix", 0.3f}}}}));
    // Mode 1.0 selects voicing 2, the one with wow. At 0.6 the depth is 1.8 ms, and tone 0.35 sets
    // the loop's lowpass to about 2.2 kHz, so each repeat gets duller.
    v.push_back(chain("Lo-Fi Tape",
                      {{"Vibrato", {{"rate", 0.35f}, {"depth", 0.3f}, {"stereo", 0.0f}}},
                       {"EQ", {{"g100", 0.4f}, {"g1600", 0.4f}, {"g3200", 0.3f}}},
                       {"Boost", {{"gain", 0.35f}, {"grit", 0.8f}}},
                       {"Delay", {{"time", 0.5f}, {"feedback", 0.3f}, {"tone", 0.35f}, {"mode", 1.0f}, {"wow", 0.6f}}},
                       {"Reverb", {{"type", 0.0f}, {"mix", 0.2f}}}}));
    v.push_back(chain("Metal Rhythm Tight",
                      {{"Noise Gate", {{"threshold", 0.6f}, {"release", 0.2f}, {"hold", 0.1f}}},
                       {"Distortion", {{"distortion", 0.6f}, {"filter", 0.45f}, {"tight", 0.8f}, {"clip", 0.8f}}},
                       {"Amp", {{"gain", 0.5f}, {"bass", 0.6f}, {"mid", 0.3f}, {"channel", 1.0f}}},
                       {"Cab", {{"type", 0.5f}, {"mic", 0.1f}}},
                       {"EQ", {{"g100", 0.55f}, {"g800", 0.35f}, {"g3200", 0.55f}}}}));
    v.push_back(chain("Psychedelic Phaser",
                      {{"Fuzz", {{"fuzz", 0.45f}, {"bias", 0.4f}, {"mode", 0.0f}}},
                       {"Phaser", {{"rate", 0.2f}, {"depth", 0.85f}, {"stages", 1.0f}, {"feedback", 0.6f}, {"mix", 1.0f}}},
                       {"Amp", {{"gain", 0.4f}, {"channel", 0.5f}}},
                       {"Cab", {{"type", 1.0f}}},
                       {"Reverb", {{"type", 0.5f}, {"mix", 0.25f}}}}));
    // Time 0.72 is about 381 ms and the loop factor about 0.40. Mix 0.5 adds echoes at half level
    // over an unchanged dry signal.
    v.push_back(chain("Edge Delay Rig",
                      {{"Compressor", {{"sustain", 0.4f}}},
                       {"Amp", {{"gain", 0.5f}, {"treble", 0.6f}, {"bright", 0.5f}, {"channel", 0.0f}}},
                       {"Cab", {{"type", 0.25f}}},
                       {"Delay", {{"time", 0.72f}, {"feedback", 0.42f}, {"mix", 0.5f}, {"mode", 0.0f}}},
                       {"Reverb", {{"type", 0.5f}, {"mix", 0.2f}}}}));
    // The Chorus follows the Delay, so it processes the dry signal and its 351 ms repeats
    // together.
    v.push_back(chain("Worship Ambient",
                      {{"Boost", {{"gain", 0.25f}, {"treble", 0.55f}}},
                       {"Amp", {{"gain", 0.35f}, {"channel", 0.0f}}},
                       {"Cab", {{"type", 0.25f}}},
                       {"Delay", {{"time", 0.7f}, {"feedback", 0.5f}, {"mix", 0.4f}, {"mode", 0.5f}, {"pingpong", 0.4f}}},
                       {"Chorus", {{"mix", 1.0f}, {"rate", 0.2f}}},
                       {"Reverb", {{"type", 1.0f}, {"size", 0.85f}, {"decay", 0.8f}, {"mix", 0.5f}}}}));
    return v;
}

}  // namespace

std::span<const RigPreset> rig_presets() {
    // Built on the first call; the language makes this initialisation run once even with
    // concurrent callers. The vector is const and static, so returned spans stay valid until
    // program exit.
    static const std::vector<RigPreset> presets = rig_presets_build();
    return presets;
}

}  // namespace tovu::daw::rig
