// The factory presets of every effect that has any, in list order.
#include "daw/fx/effect_presets.h"

#include "daw/fx/effect_factory.h"

namespace tovu::daw {
namespace {

// Ties a display name to its preset list. Both members are views, one of a string literal and one
// of a g array with static storage, so a span handed to a caller stays valid for the whole run.
struct PresetGroup {
    std::string_view effect;
    std::span<const EffectPreset> presets;
};

// A p table lists just the parameters a preset moves away from the effect's defaults, with values
// between 0 and 1. The first number is the group and the second the position in that group's g
// array, so p0_1 belongs to g0[1]. A parameter left out takes its default, not zero. An entry
// written with {} has no table and gives the plain defaults.
constexpr ParamDefault p0_1[] = {
    {"push", 0.16666667f},
    {"b1 ratio", 0.12f},
    {"b2 ratio", 0.1f},
    {"b3 ratio", 0.1f},
    {"b4 ratio", 0.12f},
    {"b1 thresh", 0.5f},
    {"b2 thresh", 0.5f},
    {"b3 thresh", 0.5f},
    {"b4 thresh", 0.45f},
    {"lim rel", 0.62f},
};
constexpr ParamDefault p0_2[] = {
    {"push", 0.375f},
    {"clip", 0.45f},
    {"sat", 0.15f},
    {"b1 ratio", 0.25f},
    {"b2 ratio", 0.2f},
    {"b3 ratio", 0.2f},
    {"b4 ratio", 0.2f},
    {"b4 up", 0.2f},
    {"mono below", 0.35714287f},
    {"lim rel", 0.38f},
};
// The one table in this group that sets attack and release. clip and sat are absent, so they
// return to their defaults even if the previous preset had raised them.
constexpr ParamDefault p0_3[] = {
    {"push", 0.083333336f},
    {"b1 ratio", 0.08f},
    {"b2 ratio", 0.08f},
    {"b3 ratio", 0.08f},
    {"b4 ratio", 0.08f},
    {"attack", 0.55f},
    {"release", 0.6f},
};
// This table and p0_10 both set bands to 0.25, and neither of them names a b4 parameter. Keep that
// in mind when copying rows in from a table that does.
constexpr ParamDefault p0_4[] = {
    {"bands", 0.25f},
    {"sat", 0.55f},
    {"push", 0.16666667f},
    {"b1 gain", 0.5625f},
    {"b3 gain", 0.3333333f},
    {"b3 width", 0.4f},
    {"b2 ratio", 0.2f},
    {"mono below", 0.4642857f},
    {"lim rel", 0.7f},
};
// mono below is a multiple of 1/28 across the group: 0.4642857 is 13/28, 0.35714287 is 10/28 and
// 0.64285713 is 18/28.
constexpr ParamDefault p0_5[] = {
    {"push", 0.5f},
    {"clip", 0.7f},
    {"sat", 0.2f},
    {"b1 ratio", 0.4f},
    {"b1 thresh", 0.5f},
    {"b2 ratio", 0.3f},
    {"b3 ratio", 0.25f},
    {"b4 ratio", 0.2f},
    {"mono below", 0.4642857f},
    {"lim rel", 0.32f},
};
constexpr ParamDefault p0_6[] = {
    {"push", 0.125f},
    {"b3 width", 0.62f},
    {"b4 width", 0.7f},
    {"b4 up", 0.3f},
    {"b4 gain", 0.5416667f},
    {"mono below", 0.2857143f},
};
constexpr ParamDefault p0_7[] = {
    {"push", 0.125f},
    {"b1 up", 0.35f},
    {"b2 up", 0.45f},
    {"b3 up", 0.45f},
    {"b4 up", 0.4f},
    {"b1 ratio", 0.15f},
    {"b2 ratio", 0.15f},
    {"b3 ratio", 0.15f},
    {"b4 ratio", 0.15f},
};
// The only table in this group that sets ceiling; the others keep the default one. The value
// matches the one p6_3 uses for the same -2 dBTP label, so the two should change together.
constexpr ParamDefault p0_8[] = {
    {"ceiling", 0.6666667f},
    {"push", 0.125f},
    {"b1 ratio", 0.2f},
    {"b2 ratio", 0.2f},
    {"b3 ratio", 0.2f},
    {"b4 ratio", 0.2f},
    {"lim rel", 0.65f},
};
constexpr ParamDefault p0_9[] = {
    {"push", 0.16666667f},
    {"b2 gain", 0.5625f},
    {"b3 gain", 0.5833333f},
    {"b1 ratio", 0.3f},
    {"b3 ratio", 0.15f},
};
constexpr ParamDefault p0_10[] = {
    {"bands", 0.25f},
    {"push", 0.25f},
    {"mono below", 0.64285713f},
    {"b1 ratio", 0.35f},
    {"b2 ratio", 0.35f},
    {"b3 ratio", 0.3f},
    {"b2 up", 0.3f},
    {"b3 up", 0.25f},
    {"b1 gain", 0.41666666f},
};
// The zero for b1 width is a real setting. Without the row, b1 would fall back to its default
// width and not to zero.
constexpr ParamDefault p0_11[] = {
    {"push", 0.29166666f},
    {"mono below", 0.42857143f},
    {"b1 width", 0.0f},
    {"b2 width", 0.4f},
    {"b1 ratio", 0.25f},
    {"clip", 0.3f},
    {"lim rel", 0.4f},
};
// Order matters, because apply_effect_preset selects by position: index 1 is "Streaming Polish
// (-14 LUFS)". Inserting an entry in the middle shifts the index of every later one. The -1 dBTP
// in the first label rests wholly on the default table, so a new default ceiling would make that
// label untrue.
constexpr EffectPreset g0[] = {
    {"Clean Ceiling -1 dBTP", {}},
    {"Streaming Polish (-14 LUFS)", p0_1},
    {"Club Loud", p0_2},
    {"Gentle Glue", p0_3},
    {"Lo-Fi Warmth", p0_4},
    {"Bass Music Slam", p0_5},
    {"Wide Air", p0_6},
    {"Upward Detail", p0_7},
    {"Broadcast Safe -2 dBTP", p0_8},
    {"Vocal Forward", p0_9},
    {"Spoken Word", p0_10},
    {"Mono-Safe Club", p0_11},
};
// From here to p1_22, s1 time rises by 0.04 a table: 0.1, 0.14, 0.18 and on to 0.94. The values
// are midpoints of 25 equal steps, (k + 0.5) / 25, so 0.1 is k = 2 and 0.94 is k = 23. A midpoint
// is as far as possible from both neighbouring steps, so float rounding cannot push it over an
// edge.
constexpr ParamDefault p1_1[] = {
    {"s1 time", 0.1f},
};
// s1 filter uses midpoints of quarters: 0.375 is 1.5/4, and later tables use 2.5/4 and 3.5/4.
// Wherever this group sets s1 filter it sets s1 cut as well, so the cut never depends on the
// default there.
constexpr ParamDefault p1_2[] = {
    {"s1 time", 0.14f},
    {"s1 filter", 0.375f},
    {"s1 cut", 0.72f},
    {"mix", 0.7f},
};
constexpr ParamDefault p1_3[] = {
    {"s1 time", 0.18f},
    {"s1 len", 0.375f},
};
constexpr ParamDefault p1_4[] = {
    {"s1 time", 0.22f},
};
constexpr ParamDefault p1_5[] = {
    {"s1 time", 0.26f},
};
constexpr ParamDefault p1_6[] = {
    {"s1 time", 0.3f},
    {"s1 len", 0.375f},
};
constexpr ParamDefault p1_7[] = {
    {"s1 time", 0.34f},
    {"s1 len", 0.875f},
};
constexpr ParamDefault p1_8[] = {
    {"s1 time", 0.38f},
};
constexpr ParamDefault p1_9[] = {
    {"s1 time", 0.42f},
};
constexpr ParamDefault p1_10[] = {
    {"s1 time", 0.46f},
};
constexpr ParamDefault p1_11[] = {
    {"s1 time", 0.5f},
};
constexpr ParamDefault p1_12[] = {
    {"s1 time", 0.54f},
};
constexpr ParamDefault p1_13[] = {
    {"s1 time", 0.58f},
};
// Moves s1 time and s1 gate together, unlike its neighbours. The gate value is 6.5/17, which fits
// between the 5.5/17 of p1_32 and the 7.5/17 of p1_27.
constexpr ParamDefault p1_14[] = {
    {"s1 time", 0.62f},
    {"s1 gate", 0.38235295f},
    {"depth", 0.4f},
};
constexpr ParamDefault p1_15[] = {
    {"s1 time", 0.66f},
    {"s1 len", 0.875f},
};
constexpr ParamDefault p1_16[] = {
    {"s1 time", 0.7f},
};
constexpr ParamDefault p1_17[] = {
    {"s1 time", 0.74f},
    {"s1 filter", 0.625f},
    {"s1 cut", 0.25f},
};
constexpr ParamDefault p1_18[] = {
    {"s1 time", 0.78f},
};
constexpr ParamDefault p1_19[] = {
    {"s1 time", 0.82f},
};
constexpr ParamDefault p1_20[] = {
    {"s1 time", 0.86f},
};
// Along with p1_2 and p1_22, one of the three tables here that set mix; the other presets play at
// the default mix.
constexpr ParamDefault p1_21[] = {
    {"s1 time", 0.9f},
    {"mix", 0.6f},
};
constexpr ParamDefault p1_22[] = {
    {"s1 time", 0.94f},
    {"mix", 0.45f},
    {"s1 filter", 0.875f},
    {"s1 cut", 0.62f},
};
// From here to p1_32, s1 time stays at 0.02, the first of the 25 steps, and most of the tables
// differ by s1 gate. The gates are midpoints of 17 steps, (k + 0.5) / 17: 0.0882353 is k = 1,
// 0.14705883 is k = 2 and 0.61764705 in p1_30 is k = 10.
constexpr ParamDefault p1_23[] = {
    {"s1 time", 0.02f},
    {"s1 gate", 0.0882353f},
};
constexpr ParamDefault p1_24[] = {
    {"s1 time", 0.02f},
    {"s1 gate", 0.14705883f},
};
constexpr ParamDefault p1_25[] = {
    {"s1 time", 0.02f},
    {"s1 gate", 0.20588236f},
};
constexpr ParamDefault p1_26[] = {
    {"s1 time", 0.02f},
    {"s1 gate", 0.2647059f},
    {"depth", 0.8f},
};
constexpr ParamDefault p1_27[] = {
    {"s1 time", 0.02f},
    {"s1 gate", 0.44117647f},
};
constexpr ParamDefault p1_28[] = {
    {"s1 time", 0.02f},
    {"s1 gate", 0.5f},
};
constexpr ParamDefault p1_29[] = {
    {"s1 time", 0.02f},
    {"s1 gate", 0.5588235f},
};
constexpr ParamDefault p1_30[] = {
    {"s1 time", 0.02f},
    {"s1 gate", 0.61764705f},
    {"depth", 0.85f},
};
// Sets no s1 gate, so the default gate applies here while vary does the work.
constexpr ParamDefault p1_31[] = {
    {"s1 time", 0.02f},
    {"vary", 0.75f},
};
// The only table in this group that uses swing and human, so these two return to their defaults
// when any other preset of the group is applied.
constexpr ParamDefault p1_32[] = {
    {"s1 time", 0.02f},
    {"s1 gate", 0.32352942f},
    {"swing", 0.5f},
    {"human", 0.55f},
    {"depth", 0.7f},
};
// Uses 0.06, the step between the shared 0.02 and the 0.1 of p1_1, so no other table of the group
// has the same s1 time.
constexpr ParamDefault p1_33[] = {
    {"s1 time", 0.06f},
    {"s1 filter", 0.375f},
    {"s1 cut", 0.45f},
    {"res", 0.45f},
};
// The empty first entry takes index 0, which is why the tables are numbered from 1 and p1_23 is
// found at g1[23].
constexpr EffectPreset g1[] = {
    {"Half-Time Groove", {}},
    {"Half-Time Drop", p1_1},
    {"Slow-Mo Echo", p1_2},
    {"Double Catch-Up", p1_3},
    {"Tape Brake", p1_4},
    {"Brake on the Four", p1_5},
    {"Spin-Up", p1_6},
    {"Stop and Go", p1_7},
    {"Full Reverse", p1_8},
    {"Mirror Half", p1_9},
    {"Backspin Beats", p1_10},
    {"Repeat Half Bar", p1_11},
    {"Beat Repeat", p1_12},
    {"Stutter Eighths", p1_13},
    {"Stutter Sixteenths", p1_14},
    {"Roll Builder", p1_15},
    {"Baby Scratch", p1_16},
    {"Chirp Scratch", p1_17},
    {"Triplet Shuffle", p1_18},
    {"Swung Sixteenths", p1_19},
    {"Beat Juggle", p1_20},
    {"Lookback Half Bar", p1_21},
    {"Bar Echo", p1_22},
    {"Sidechain Pump", p1_23},
    {"Hard Pump", p1_24},
    {"Breathing Pump", p1_25},
    {"Eighth Pump", p1_26},
    {"Trance Gate", p1_27},
    {"Offbeat Chop", p1_28},
    {"Triplet Gate", p1_29},
    {"Dotted Gate", p1_30},
    {"Phrase Fills", p1_31},
    {"Swing and Hands", p1_32},
    {"Underwater Half-Time", p1_33},
};
// freeze is set in this table alone within the group. Since defaults are written before a preset's
// own rows, choosing another entry puts freeze back to its default without a row for it.
constexpr ParamDefault p2_1[] = {
    {"freeze", 1.0f},
    {"density", 0.7f},
    {"size", 0.6f},
    {"jitter", 0.8f},
    {"mix", 0.8f},
};
constexpr ParamDefault p2_2[] = {
    {"spread", 0.5f},
    {"quantize", 1.0f},
    {"density", 0.65f},
    {"size", 0.35f},
    {"reverse", 0.1f},
};
// reverse is at its full 1.0 here, against 0.1 in p2_2 and 0.5 in p2_4. The remaining tables leave
// it at the default.
constexpr ParamDefault p2_3[] = {
    {"reverse", 1.0f},
    {"size", 0.65f},
    {"density", 0.55f},
    {"feedback", 0.35f},
    {"jitter", 0.6f},
};
constexpr ParamDefault p2_4[] = {
    {"size", 0.1f},
    {"density", 0.85f},
    {"spread", 0.6f},
    {"jitter", 0.9f},
    {"reverse", 0.5f},
    {"mix", 0.7f},
};
constexpr ParamDefault p2_5[] = {
    {"pitch", 0.25f},
    {"size", 0.75f},
    {"density", 0.6f},
    {"feedback", 0.4f},
    {"position", 0.4f},
    {"mix", 0.75f},
};
constexpr EffectPreset g2[] = {
    {"Soft cloud", {}},
    {"Frozen texture", p2_1},
    {"Octave shimmer grains", p2_2},
    {"Reverse haze", p2_3},
    {"Glitch spray", p2_4},
    {"Deep smear", p2_5},
};
// Names no interval, so the octave in its label comes from the default table. p3_2 and p3_4 set
// interval themselves because their labels promise something else.
constexpr ParamDefault p3_1[] = {
    {"size", 1.0f},
    {"decay", 0.8f},
    {"shimmer", 0.6f},
    {"mix", 0.45f},
};
constexpr ParamDefault p3_2[] = {
    {"interval", 0.3f},
    {"shimmer", 0.45f},
    {"decay", 0.7f},
};
constexpr ParamDefault p3_3[] = {
    {"freeze", 1.0f},
    {"mix", 0.6f},
    {"shimmer", 0.4f},
};
constexpr ParamDefault p3_4[] = {
    {"interval", 0.9f},
    {"damp", 0.6f},
    {"shimmer", 0.45f},
    {"decay", 0.7f},
};
constexpr ParamDefault p3_5[] = {
    {"size", 0.9f},
    {"decay", 0.75f},
    {"shimmer", 0.25f},
    {"mix", 0.4f},
    {"predelay", 0.3f},
    {"low cut", 0.45f},
};
constexpr EffectPreset g3[] = {
    {"Heaven shimmer", {}},
    {"Octave cathedral", p3_1},
    {"Fifth cloud", p3_2},
    {"Frozen pad", p3_3},
    {"Dark shimmer (octave down)", p3_4},
    {"Trailer space", p3_5},
};
// This group has no {} entry, so its tables are numbered from 0 and none of its presets is the
// bare default sound. filter is missing here and in p4_3, which means the default filter value,
// not filter off.
constexpr ParamDefault p4_0[] = {
    {"time", 0.25f},
    {"start", 0.15f},
    {"curve", 0.5f},
};
constexpr ParamDefault p4_1[] = {
    {"time", 0.8f},
    {"start", 0.5f},
    {"curve", 0.3f},
    {"filter", 0.7f},
};
constexpr ParamDefault p4_2[] = {
    {"time", 0.35f},
    {"start", 0.1f},
    {"curve", 0.85f},
    {"filter", 0.3f},
};
constexpr ParamDefault p4_3[] = {
    {"time", 0.3f},
    {"start", 0.6f},
    {"curve", 0.5f},
};
constexpr ParamDefault p4_4[] = {
    {"time", 1.0f},
    {"start", 0.8f},
    {"curve", 0.15f},
    {"filter", 0.9f},
};
constexpr EffectPreset g4[] = {
    {"Quick stop", p4_0},
    {"Slow power-down", p4_1},
    {"Turntable brake", p4_2},
    {"Spin back up", p4_3},
    {"Dead battery", p4_4},
};
constexpr ParamDefault p5_0[] = {
    {"transform", 1.0f},
    {"character", 0.3f},
    {"codec", 0.85f},
    {"robot", 0.35f},
    {"bits", 0.55f},
    {"rate", 0.45f},
    {"ring", 0.35f},
    {"ring hz", 0.3f},
    {"glitch", 0.45f},
    {"glitch len", 0.2f},
    {"comb", 0.4f},
    {"comb hz", 0.55f},
    {"noise", 0.2f},
};
// The zero rows are needed. Defaults are applied first, so deleting the ring row, for example,
// would bring back the default ring and not silence it. The same holds for the zeros in the rest
// of this group.
constexpr ParamDefault p5_1[] = {
    {"transform", 0.3f},
    {"character", 0.3f},
    {"codec", 0.0f},
    {"bits", 0.0f},
    {"rate", 0.0f},
    {"ring", 0.0f},
    {"glitch", 0.0f},
    {"comb", 0.0f},
    {"noise", 0.25f},
};
constexpr ParamDefault p5_2[] = {
    {"transform", 0.45f},
    {"character", 0.5f},
    {"codec", 0.3f},
    {"bits", 0.2f},
    {"rate", 0.1f},
    {"ring", 0.0f},
    {"glitch", 0.0f},
    {"comb", 0.0f},
    {"noise", 0.6f},
};
constexpr ParamDefault p5_3[] = {
    {"transform", 0.35f},
    {"character", 0.7f},
    {"codec", 0.15f},
    {"bits", 0.0f},
    {"rate", 0.0f},
    {"ring", 0.0f},
    {"glitch", 0.0f},
    {"comb", 0.0f},
    {"noise", 0.5f},
};
// Sets robot to its full value and is the only table here that also sets out, so its level is
// handled apart from the other presets.
constexpr ParamDefault p5_4[] = {
    {"transform", 1.0f},
    {"character", 0.0f},
    {"codec", 0.0f},
    {"robot", 1.0f},
    {"out", 0.7f},
    {"bits", 0.25f},
    {"rate", 0.0f},
    {"ring", 0.55f},
    {"ring hz", 0.25f},
    {"glitch", 0.0f},
    {"comb", 0.5f},
    {"comb hz", 0.35f},
    {"noise", 0.0f},
};
// Fixes seed at 0.37, which no other table in this group does; the others run with the default
// seed.
constexpr ParamDefault p5_5[] = {
    {"transform", 1.0f},
    {"character", 0.0f},
    {"codec", 1.0f},
    {"bits", 0.8f},
    {"rate", 0.7f},
    {"ring", 0.2f},
    {"ring hz", 0.8f},
    {"glitch", 0.9f},
    {"glitch len", 0.12f},
    {"comb", 0.2f},
    {"noise", 0.1f},
    {"seed", 0.37f},
};
// Only transform and codec are above zero among the rows listed. Parameters with no row, such as
// robot and out, still hold their defaults.
constexpr ParamDefault p5_6[] = {
    {"transform", 0.7f},
    {"character", 0.0f},
    {"codec", 1.0f},
    {"bits", 0.0f},
    {"rate", 0.0f},
    {"ring", 0.0f},
    {"glitch", 0.0f},
    {"comb", 0.0f},
    {"noise", 0.0f},
};
constexpr ParamDefault p5_7[] = {
    {"transform", 0.4f},
    {"character", 0.9f},
    {"codec", 0.0f},
    {"bits", 0.1f},
    {"rate", 0.0f},
    {"ring", 0.0f},
    {"glitch", 0.0f},
    {"comb", 0.15f},
    {"comb hz", 0.6f},
    {"noise", 0.2f},
};
constexpr EffectPreset g5[] = {
    {"Matrix Mirror", p5_0},
    {"Telephone", p5_1},
    {"Walkie Talkie", p5_2},
    {"AM Radio", p5_3},
    {"Robot", p5_4},
    {"Data Corrupt", p5_5},
    {"Low Bitrate Codec", p5_6},
    {"Megaphone", p5_7},
};
// On a 24 dB span 0.375 gives 9 dB, the figure in the label, so the value and the label have to be
// edited together.
constexpr ParamDefault p6_1[] = {
    {"gain", 0.375f},
    {"release", 0.4f},
};
// The label speaks of -1 dBTP but only release is written, so the ceiling is inherited from the
// defaults.
constexpr ParamDefault p6_2[] = {
    {"release", 0.65f},
};
constexpr ParamDefault p6_3[] = {
    {"ceiling", 0.6666667f},
};
constexpr EffectPreset g6[] = {
    {"Transparent -1 dBTP", {}},
    {"Loud club (+9 dB)", p6_1},
    {"Streaming safe (-1 dBTP, slow)", p6_2},
    {"Broadcast -2 dBTP", p6_3},
};
// Leaves mode and rate to the defaults and changes just when the repeats happen, through pattern
// and chance.
constexpr ParamDefault p7_1[] = {
    {"pattern", 0.3f},
    {"chance", 1.0f},
};
// rate in this group uses midpoints of 11 steps: 0.13636364 is 1.5/11, 0.22727273 is 2.5/11 and
// 0.4090909 is 4.5/11.
constexpr ParamDefault p7_2[] = {
    {"mode", 0.3f},
    {"rate", 0.13636364f},
    {"chance", 0.25f},
};
constexpr ParamDefault p7_3[] = {
    {"mode", 0.7f},
    {"pattern", 0.9f},
    {"chance", 1.0f},
    {"grid", 0.5f},
};
constexpr ParamDefault p7_4[] = {
    {"mode", 0.5f},
    {"rate", 0.4090909f},
    {"chance", 0.5f},
};
// Sets trigger and no chance row, so chance keeps its default here.
constexpr ParamDefault p7_5[] = {
    {"trigger", 1.0f},
    {"rate", 0.22727273f},
    {"decay", 0.2f},
};
// The 1/16 of the first label comes from the default rate. The labels that name 1/32 and 1/8 have
// a rate row of their own.
constexpr EffectPreset g7[] = {
    {"Random 1/16 repeats", {}},
    {"Bar-end fill", p7_1},
    {"Reverse tails", p7_2},
    {"Tape stop at phrase end", p7_3},
    {"Gate chop 1/32", p7_4},
    {"Build: always on, 1/8", p7_5},
};
// voices is written here and in p8_2; "Seasick" changes rate, detune and mix and so keeps the
// default number of voices.
constexpr ParamDefault p8_1[] = {
    {"voices", 1.0f},
    {"detune", 0.6f},
    {"mix", 0.55f},
};
constexpr ParamDefault p8_2[] = {
    {"voices", 0.33f},
    {"detune", 0.2f},
    {"mix", 0.3f},
};
constexpr ParamDefault p8_3[] = {
    {"rate", 0.65f},
    {"detune", 0.85f},
    {"mix", 0.6f},
};
constexpr EffectPreset g8[] = {
    {"Hyper 5", {}},
    {"Supersaw thickener", p8_1},
    {"Subtle width", p8_2},
    {"Seasick", p8_3},
};
// shape uses midpoints of 12 steps, (k + 0.5) / 12, so 0.125 is k = 1. There is no rate row: the
// 1/4 in the label is the default rate, as in the empty first entry.
constexpr ParamDefault p9_1[] = {
    {"shape", 0.125f},
    {"depth", 0.95f},
};
// rate uses midpoints of 15 steps: 0.23333333 is 3.5/15, 0.16666667 is 2.5/15 and 0.033333335 is
// 0.5/15.
constexpr ParamDefault p9_2[] = {
    {"shape", 0.20833333f},
    {"rate", 0.23333333f},
    {"depth", 0.6f},
};
// Differs from p9_4 in shape alone, 7.5/12 against 8.5/12. Rate and depth are equal, so a change
// to the timing of one normally belongs in both.
constexpr ParamDefault p9_3[] = {
    {"shape", 0.625f},
    {"rate", 0.16666667f},
    {"depth", 1.0f},
};
constexpr ParamDefault p9_4[] = {
    {"shape", 0.7083333f},
    {"rate", 0.16666667f},
    {"depth", 1.0f},
};
constexpr ParamDefault p9_5[] = {
    {"shape", 0.5416667f},
    {"rate", 0.7f},
    {"depth", 0.9f},
};
// Has no shape row, so it keeps the shape of the empty first entry and changes only rate and
// depth.
constexpr ParamDefault p9_6[] = {
    {"rate", 0.9f},
    {"depth", 0.7f},
};
constexpr ParamDefault p9_7[] = {
    {"shape", 0.375f},
    {"rate", 0.033333335f},
    {"depth", 1.0f},
};
constexpr EffectPreset g9[] = {
    {"Kick pump 1/4", {}},
    {"Hard pump 1/4", p9_1},
    {"Soft breathe 1/2", p9_2},
    {"Trance gate (1 bar)", p9_3},
    {"Offbeat chop (1 bar)", p9_4},
    {"Triplet gate 1/8T", p9_5},
    {"Dotted pump 1/8D", p9_6},
    {"Swell 4 bars", p9_7},
};
constexpr ParamDefault p10_1[] = {
    {"b1 type", 0.8125f},
    {"b1 freq", 0.2585f},
    {"b1 ch", 0.8333f},
};
// Same b1 type as p10_1 but no b1 ch row. Going from that preset to this one still clears the
// channel choice, because the defaults are written over the whole slot first.
constexpr ParamDefault p10_2[] = {
    {"b1 type", 0.8125f},
    {"b1 freq", 0.0585f},
};
// The gain lies 0.0833 below the middle for this cut, and the shelf in p10_4 lies the same
// distance above it.
constexpr ParamDefault p10_3[] = {
    {"b3 freq", 0.3907f},
    {"b3 gain", 0.4167f},
    {"b3 q", 0.5f},
};
// Only the gain is set. The 10 kHz and the shelf type in the label depend on what the default
// table gives b6.
constexpr ParamDefault p10_4[] = {
    {"b6 gain", 0.5833f},
};
// Repeats the three b1 rows of p10_1 and adds a second band at 0.0322, which is 25 Hz by the same
// formula. Presets cannot refer to each other, so a change to p10_1 has to be made here by hand.
constexpr ParamDefault p10_5[] = {
    {"b1 type", 0.8125f},
    {"b1 freq", 0.2585f},
    {"b1 ch", 0.8333f},
    {"b2 type", 0.5625f},
    {"b2 freq", 0.0322f},
};
constexpr EffectPreset g10[] = {
    {"Flat", {}},
    {"Mono lows: side cut 120 Hz", p10_1},
    {"Sub tidy: low cut 30 Hz", p10_2},
    {"Mud cut 300 Hz", p10_3},
    {"Air shelf 10 kHz", p10_4},
    {"Bass: mono lows + tidy sub", p10_5},
};
constexpr ParamDefault p11_1[] = {
    {"q", 0.75f},
    {"span", 0.75f},
    {"tilt", 0.62f},
    {"glide", 0.3f},
};
constexpr ParamDefault p11_2[] = {
    {"mode", 0.75f},
    {"q", 0.6f},
    {"tilt", 0.6f},
};
// One row is enough to change where the notes come from; the notes of the chord itself are
// whatever the default table holds.
constexpr ParamDefault p11_3[] = {
    {"follow", 0.5f},
};
constexpr ParamDefault p11_4[] = {
    {"drive", 0.5f},
    {"q", 0.55f},
    {"mix", 0.85f},
};
constexpr EffectPreset g11[] = {
    {"Chord growl (follows the song)", {}},
    {"Glassy chords", p11_1},
    {"Comb colour", p11_2},
    {"Own notes: power chord", p11_3},
    {"Gritty resonator", p11_4},
};
// pattern is given in elevenths at four decimals: 0.2727 is 3/11, 0.1818 in p12_2 is 2/11 and
// 0.3636 in p12_6 is 4/11. These are whole steps, not midpoints.
constexpr ParamDefault p12_0[] = {
    {"mode", 0.0f},
    {"cutoff", 0.8f},
    {"gate", 0.95f},
    {"pattern", 0.2727f},
    {"steps", 0.75f},
    {"length", 0.55f},
    {"smooth", 0.15f},
    {"punch", 0.4f},
};
// gate is written as 0.0 here and in p12_3, p12_4 and p12_7. Without that row each of them would
// pick up the default gate on top of its filter settings.
constexpr ParamDefault p12_1[] = {
    {"mode", 0.0f},
    {"cutoff", 0.35f},
    {"res", 0.45f},
    {"gate", 0.0f},
    {"pattern", 0.0f},
    {"steps", 0.25f},
    {"pluck", 0.8f},
    {"punch", 0.2f},
};
constexpr ParamDefault p12_2[] = {
    {"mode", 0.0f},
    {"cutoff", 0.9f},
    {"gate", 0.85f},
    {"pattern", 0.1818f},
    {"steps", 0.75f},
    {"length", 0.45f},
    {"smooth", 0.3f},
    {"punch", 0.5f},
};
constexpr ParamDefault p12_3[] = {
    {"mode", 0.5f},
    {"cutoff", 0.4f},
    {"res", 0.55f},
    {"env", 0.9f},
    {"follow", 0.55f},
    {"gate", 0.0f},
    {"drive", 0.25f},
};
// The one table in this group that sets lfo, rate and shape. Its rate of 0.0 is the bottom of the
// range, written out so that the default does not apply.
constexpr ParamDefault p12_4[] = {
    {"mode", 0.25f},
    {"cutoff", 0.55f},
    {"res", 0.4f},
    {"lfo", 0.8f},
    {"rate", 0.0f},
    {"shape", 0.25f},
    {"gate", 0.0f},
};
constexpr ParamDefault p12_5[] = {
    {"mode", 0.0f},
    {"cutoff", 0.9f},
    {"gate", 1.0f},
    {"pattern", 0.0f},
    {"steps", 0.25f},
    {"length", 0.28f},
    {"smooth", 0.2f},
    {"punch", 0.5f},
};
constexpr ParamDefault p12_6[] = {
    {"mode", 0.0f},
    {"cutoff", 0.85f},
    {"gate", 0.9f},
    {"pattern", 0.3636f},
    {"steps", 0.75f},
    {"length", 0.6f},
    {"swing", 0.15f},
};
constexpr ParamDefault p12_7[] = {
    {"mode", 0.5f},
    {"cutoff", 0.58f},
    {"res", 0.5f},
    {"drive", 0.6f},
    {"gate", 0.0f},
};
// No entry is empty, so the default table alone is not offered as a preset. Index 0 already
// applies p12_0.
constexpr EffectPreset g12[] = {
    {"Trance gate", p12_0},
    {"Pluck every step", p12_1},
    {"Offbeat pump", p12_2},
    {"Auto-wah", p12_3},
    {"Slow sweep", p12_4},
    {"Staccato pads", p12_5},
    {"Gallop gate", p12_6},
    {"Telephone", p12_7},
};
constexpr ParamDefault p13_1[] = {
    {"attack", 0.6f},
    {"sustain", 0.2f},
};
constexpr ParamDefault p13_2[] = {
    {"attack", 0.3f},
    {"sustain", 0.6f},
};
// "Punch" is the default table itself, so tuning the effect's defaults also retunes this preset.
constexpr EffectPreset g13[] = {
    {"Punch", {}},
    {"Tight (short tails)", p13_1},
    {"Soften", p13_2},
};
// Raises width and also sets mono below, since the default of the latter would otherwise stay in
// force.
constexpr ParamDefault p14_1[] = {
    {"width", 0.75f},
    {"mono below", 0.45f},
};
constexpr ParamDefault p14_2[] = {
    {"width", 0.0f},
};
// The 120 Hz in the first label is a property of the default table; nothing in this array keeps
// the two in step.
constexpr EffectPreset g14[] = {
    {"Bass: mono below 120 Hz", {}},
    {"Wide top", p14_1},
    {"Mono", p14_2},
};
// All three shift values in this group lie above 0.5, from 0.52 to 0.72, and the smallest is used
// together with sweep.
constexpr ParamDefault p15_0[] = {
    {"shift", 0.53f},
    {"stereo", 0.5f},
    {"mix", 0.4f},
};
constexpr ParamDefault p15_1[] = {
    {"shift", 0.72f},
    {"mix", 0.8f},
};
constexpr ParamDefault p15_2[] = {
    {"shift", 0.52f},
    {"sweep", 0.3f},
    {"rate", 0.25f},
    {"mix", 0.5f},
};
constexpr EffectPreset g15[] = {
    {"Slight shimmer", p15_0},
    {"Robot", p15_1},
    {"Barber pole", p15_2},
};
constexpr ParamDefault p16_0[] = {
    {"rate", 0.15f},
    {"feedback", 0.88f},
};
constexpr ParamDefault p16_1[] = {
    {"delay", 0.1f},
    {"feedback", 0.95f},
    {"rate", 0.3f},
};
// feedback at 0.1 goes with the word negative in the label, as it does in p18_1, while the other
// presets of both groups sit at 0.85 or higher.
constexpr ParamDefault p16_2[] = {
    {"feedback", 0.1f},
    {"mix", 0.6f},
};
constexpr EffectPreset g16[] = {
    {"Jet sweep", p16_0},
    {"Metallic", p16_1},
    {"Negative hollow", p16_2},
};
// Leaves stages to the defaults, while p17_1 and p17_2 choose 1.0 and 0.75.
constexpr ParamDefault p17_0[] = {
    {"rate", 0.15f},
    {"feedback", 0.7f},
};
constexpr ParamDefault p17_1[] = {
    {"stages", 1.0f},
    {"rate", 0.35f},
    {"feedback", 0.85f},
    {"mix", 0.6f},
};
constexpr ParamDefault p17_2[] = {
    {"stages", 0.75f},
    {"rate", 0.55f},
    {"depth", 0.9f},
    {"feedback", 0.25f},
};
constexpr EffectPreset g17[] = {
    {"Slow swirl", p17_0},
    {"Jet", p17_1},
    {"Notch growl", p17_2},
};
constexpr ParamDefault p18_0[] = {
    {"feedback", 0.92f},
    {"damp", 0.15f},
    {"mix", 0.45f},
};
// Low feedback is the point of this preset, so do not raise it to match its neighbours.
constexpr ParamDefault p18_1[] = {
    {"feedback", 0.1f},
    {"damp", 0.25f},
    {"mix", 0.5f},
};
// sweep and rate are set together, and only here in this group.
constexpr ParamDefault p18_2[] = {
    {"feedback", 0.88f},
    {"sweep", 0.35f},
    {"rate", 0.3f},
    {"mix", 0.5f},
};
constexpr ParamDefault p18_3[] = {
    {"feedback", 0.85f},
    {"stereo", 0.8f},
    {"mix", 0.35f},
};
constexpr EffectPreset g18[] = {
    {"Metal ring", p18_0},
    {"Hollow (negative)", p18_1},
    {"Swept comb", p18_2},
    {"Wide shimmer", p18_3},
};
// mode takes one of four evenly spaced values in this group: 0.0, 0.333, 0.667 and 1.0, that is
// thirds rounded to three places.
constexpr ParamDefault p19_0[] = {
    {"drive", 0.45f},
    {"mode", 0.0f},
    {"tone", 0.7f},
};
constexpr ParamDefault p19_1[] = {
    {"drive", 0.6f},
    {"mode", 0.333f},
    {"tone", 0.65f},
    {"split", 0.35f},
};
constexpr ParamDefault p19_2[] = {
    {"drive", 0.55f},
    {"mode", 0.667f},
    {"tone", 0.6f},
};
constexpr ParamDefault p19_3[] = {
    {"drive", 0.5f},
    {"mode", 1.0f},
    {"tone", 0.75f},
    {"mix", 0.7f},
};
// Shares mode 0.0 with p19_0 and differs by a higher drive and a mix of 0.4, which is where the
// word parallel comes from.
constexpr ParamDefault p19_4[] = {
    {"drive", 0.7f},
    {"mode", 0.0f},
    {"mix", 0.4f},
};
constexpr EffectPreset g19[] = {
    {"Tube mids", p19_0},
    {"Folded growl", p19_1},
    {"Hard clip", p19_2},
    {"Crushed", p19_3},
    {"Parallel grit", p19_4},
};
constexpr ParamDefault p20_1[] = {
    {"depth", 1.0f},
    {"upward", 0.75f},
    {"low", 0.45f},
    {"high", 0.55f},
    {"out", 0.42f},
};
// Mirrors p20_3: upward 0.0 with downward 1.0 here, the reverse there. Both rows are needed in
// each table, since dropping the zero would let the default amount of the other direction back in.
constexpr ParamDefault p20_2[] = {
    {"depth", 0.5f},
    {"upward", 0.0f},
    {"downward", 1.0f},
    {"out", 0.6f},
};
constexpr ParamDefault p20_3[] = {
    {"depth", 0.7f},
    {"upward", 1.0f},
    {"downward", 0.0f},
    {"out", 0.38f},
};
// "Default 60%" quotes a default value, so the label has to follow if the default depth changes.
constexpr EffectPreset g20[] = {
    {"Default 60%", {}},
    {"Bass sheen (full)", p20_1},
    {"Downward only (glue)", p20_2},
    {"Upward only (detail)", p20_3},
};
constexpr EffectPreset g21[] = {
    {"Clean Sparkle", {}},
    {"Blues Crunch", {}},
    {"Classic Rock Stack", {}},
    {"High Gain Metal", {}},
    {"Fuzz Face 70s", {}},
    {"Shoegaze Wall", {}},
    {"Ambient Swell", {}},
    {"Funk Wah", {}},
    {"Surf Tremolo", {}},
    {"Jazz Hollow", {}},
    {"Acoustic Shimmer", {}},
    {"Country Slap", {}},
    {"Bass Drive", {}},
    {"Dual Rig Parallel", {}},
    {"Space Echo", {}},
    {"Lo-Fi Tape", {}},
    {"Metal Rhythm Tight", {}},
    {"Psychedelic Phaser", {}},
    {"Edge Delay Rig", {}},
    {"Worship Ambient", {}},
};
// The nonzero source values are midpoints of sixths rounded to two places: 0.42 stands near 2.5/6,
// 0.58 near 3.5/6 and 0.92 near 5.5/6. The rounding does no harm, as 0.58 is still well inside the
// sixth that runs from 0.5 to 0.667.
constexpr ParamDefault p22_0[] = {
    {"source", 0.58f},
    {"pitch", 0.35f},
    {"rate", 0.15f},
    {"bands", 0.45f},
    {"q", 0.6f},
    {"hiss", 0.3f},
    {"flatten", 0.5f},
    {"width", 0.3f},
    {"cons", 0.2f},
};
constexpr ParamDefault p22_1[] = {
    {"source", 0.42f},
    {"rate", 0.08f},
    {"pitch", 0.5f},
    {"attack", 0.4f},
    {"release", 0.65f},
    {"width", 0.9f},
    {"flatten", 0.7f},
    {"bands", 0.7f},
    {"cons", 0.0f},
    {"hiss", 0.15f},
};
constexpr ParamDefault p22_2[] = {
    {"source", 0.75f},
    {"rate", 0.25f},
    {"hiss", 0.7f},
    {"flatten", 0.8f},
    {"cons", 0.5f},
    {"release", 0.25f},
    {"bands", 0.6f},
    {"q", 0.45f},
};
constexpr ParamDefault p22_3[] = {
    {"source", 0.0f},
    {"q", 0.35f},
    {"bands", 0.4f},
    {"release", 0.2f},
    {"hiss", 0.5f},
    {"flatten", 0.5f},
    {"cargain", 0.6f},
    {"width", 0.2f},
};
constexpr ParamDefault p22_4[] = {
    {"source", 0.0f},
    {"bands", 0.55f},
    {"q", 0.65f},
    {"hiss", 0.5f},
    {"flatten", 0.6f},
    {"width", 0.5f},
    {"attack", 0.05f},
    {"release", 0.22f},
    {"formant", 0.55f},
    {"pitch", 0.35f},
};
constexpr ParamDefault p22_5[] = {
    {"source", 0.42f},
    {"rate", 0.55f},
    {"formant", 0.85f},
    {"pitch", 0.6f},
    {"q", 0.8f},
    {"width", 1.0f},
    {"bands", 0.6f},
    {"cons", 0.1f},
    {"shape", 0.8f},
};
// gate and grate go together: this table and p22_13 are the only ones here that set them, with
// grate at 0.55 and 1.0.
constexpr ParamDefault p22_6[] = {
    {"source", 0.92f},
    {"gate", 1.0f},
    {"grate", 0.55f},
    {"rate", 0.3f},
    {"width", 0.8f},
    {"flatten", 0.7f},
    {"release", 0.3f},
    {"cons", 0.2f},
};
constexpr ParamDefault p22_7[] = {
    {"lo", 0.55f},
    {"hi", 0.35f},
    {"bands", 0.3f},
    {"q", 0.75f},
    {"hiss", 0.6f},
    {"source", 0.0f},
    {"formant", 0.45f},
    {"width", 0.0f},
    {"flatten", 0.3f},
};
constexpr ParamDefault p22_8[] = {
    {"lo", 0.6f},
    {"hi", 0.4f},
    {"formant", 0.65f},
    {"bands", 0.25f},
    {"q", 0.5f},
    {"width", 0.1f},
    {"hiss", 0.25f},
    {"mix", 0.85f},
};
// The low counterpart of p22_10, with formant and pitch at 0.1 and 0.05 against 0.95 and 0.9. Both
// of them also move lo and hi.
constexpr ParamDefault p22_9[] = {
    {"formant", 0.1f},
    {"pitch", 0.05f},
    {"lo", 0.1f},
    {"hi", 0.5f},
    {"source", 0.58f},
    {"release", 0.6f},
    {"flatten", 0.3f},
    {"rate", 0.1f},
    {"cons", 0.1f},
    {"modgain", 0.6f},
};
constexpr ParamDefault p22_10[] = {
    {"formant", 0.95f},
    {"pitch", 0.9f},
    {"lo", 0.45f},
    {"hi", 0.9f},
    {"source", 0.42f},
    {"rate", 0.5f},
    {"release", 0.15f},
    {"bands", 0.5f},
};
constexpr ParamDefault p22_11[] = {
    {"source", 0.42f},
    {"rate", 0.06f},
    {"pitch", 0.7f},
    {"formant", 0.75f},
    {"hi", 1.0f},
    {"q", 0.85f},
    {"width", 1.0f},
    {"bands", 0.85f},
    {"release", 0.75f},
    {"flatten", 0.8f},
    {"cons", 0.0f},
};
constexpr ParamDefault p22_12[] = {
    {"source", 0.42f},
    {"rate", 0.3f},
    {"pitch", 0.45f},
    {"shape", 0.3f},
    {"cons", 0.5f},
    {"bands", 0.6f},
    {"q", 0.6f},
    {"width", 0.4f},
    {"flatten", 0.5f},
};
constexpr ParamDefault p22_13[] = {
    {"source", 0.92f},
    {"gate", 1.0f},
    {"grate", 1.0f},
    {"rate", 0.6f},
    {"cons", 0.8f},
    {"attack", 0.0f},
    {"release", 0.05f},
    {"bands", 0.5f},
    {"width", 0.5f},
};
constexpr EffectPreset g22[] = {
    {"Classic Robot", p22_0},
    {"Choir Pad", p22_1},
    {"Whisper", p22_2},
    {"Talkbox Funk", p22_3},
    {"Daft Voice", p22_4},
    {"Alien Formant", p22_5},
    {"Gated Rhythm Pad", p22_6},
    {"Radio Operator", p22_7},
    {"Small Speaker", p22_8},
    {"Deep Giant", p22_9},
    {"Chipmunk", p22_10},
    {"Glass Choir", p22_11},
    {"Robot Singer", p22_12},
    {"Sample Stutter", p22_13},
};
// The four tables of this group list the same five parameters, so these presets share no defaults
// among those five and can be compared row by row.
constexpr ParamDefault p23_0[] = {
    {"depth", 0.5f},
    {"attack", 0.06f},
    {"hold", 0.12f},
    {"release", 0.2f},
    {"curve", 0.35f},
};
constexpr ParamDefault p23_1[] = {
    {"depth", 0.85f},
    {"attack", 0.04f},
    {"hold", 0.2f},
    {"release", 0.32f},
    {"curve", 0.2f},
};
constexpr ParamDefault p23_2[] = {
    {"depth", 0.25f},
    {"attack", 0.2f},
    {"hold", 0.0f},
    {"release", 0.45f},
    {"curve", 0.5f},
};
constexpr ParamDefault p23_3[] = {
    {"depth", 1.0f},
    {"attack", 0.02f},
    {"hold", 0.3f},
    {"release", 0.12f},
    {"curve", 0.7f},
};
constexpr EffectPreset g23[] = {
    {"Kick duck", p23_0},
    {"Hard pump", p23_1},
    {"Gentle breath", p23_2},
    {"Tight gate", p23_3},
};
// Changes a single parameter, so "Init" is the default table with gmix at zero and not an entry
// written with {}.
constexpr ParamDefault p24_0[] = {
    {"gmix", 0.0f},
};
// table and tableb use midpoints of 12 steps at four decimals: 0.7083 is 8.5/12 and 0.0417 is
// 0.5/12. p24_2 uses the same pair with a different blend.
constexpr ParamDefault p24_1[] = {
    {"drive", 0.5f},
    {"fold", 0.45f},
    {"table", 0.7083f},
    {"tableb", 0.0417f},
    {"blend", 0.3f},
    {"pos", 0.4f},
    {"res", 0.65f},
    {"spread", 0.5f},
    {"rate", 0.42f},
    {"motion", 0.85f},
    {"shape", 0.3f},
    {"squash", 0.75f},
    {"gmix", 0.18f},
    {"gsize", 0.3f},
    {"gdens", 0.6f},
    {"gpitch", 0.5f},
    {"grand", 0.1f},
};
constexpr ParamDefault p24_2[] = {
    {"drive", 0.5f},
    {"fold", 0.3f},
    {"table", 0.7083f},
    {"tableb", 0.0417f},
    {"blend", 0.25f},
    {"pos", 0.5f},
    {"res", 0.72f},
    {"motion", 1.0f},
    {"rate", 0.46f},
    {"shape", 0.3f},
    {"body", 0.5f},
    {"squash", 0.6f},
    {"gmix", 0.0f},
};
constexpr ParamDefault p24_3[] = {
    {"drive", 0.55f},
    {"fold", 0.6f},
    {"crush", 0.35f},
    {"table", 0.4583f},
    {"tableb", 0.9583f},
    {"blend", 0.5f},
    {"steps", 0.7f},
    {"rate", 0.56f},
    {"shape", 0.5f},
    {"squash", 0.9f},
    {"sgate", 0.3f},
    {"gmix", 0.1f},
    {"gdens", 0.7f},
    {"gsize", 0.2f},
};
// p24_9 starts from the same drive, fold and gmix values and adds gsrc, spos and sscan. Parameters
// starting with g that a table leaves out keep their defaults, even when gmix is high.
constexpr ParamDefault p24_4[] = {
    {"drive", 0.15f},
    {"fold", 0.1f},
    {"motion", 0.3f},
    {"gmix", 0.75f},
    {"gtime", 0.5f},
    {"gsize", 0.6f},
    {"gdens", 0.62f},
    {"gspray", 0.6f},
    {"grand", 0.45f},
    {"gfb", 0.45f},
    {"gwidth", 0.95f},
    {"squash", 0.3f},
    {"blur", 0.5f},
};
constexpr ParamDefault p24_5[] = {
    {"drive", 0.4f},
    {"fold", 0.5f},
    {"ring", 0.3f},
    {"ringhz", 0.5f},
    {"gmix", 0.55f},
    {"gdens", 0.72f},
    {"gsize", 0.22f},
    {"gpitch", 0.75f},
    {"grand", 0.1f},
    {"gfb", 0.3f},
    {"gspray", 0.4f},
    {"squash", 0.6f},
};
constexpr ParamDefault p24_6[] = {
    {"drive", 0.6f},
    {"fold", 0.5f},
    {"table", 0.125f},
    {"tableb", 0.2083f},
    {"blend", 0.4f},
    {"res", 0.8f},
    {"comb", 0.8f},
    {"ctune", 0.35f},
    {"cmod", 0.5f},
    {"motion", 0.5f},
    {"rate", 0.3f},
    {"squash", 0.7f},
};
// shape is written as 0.0 on purpose: a missing row would mean the default shape.
constexpr ParamDefault p24_7[] = {
    {"drive", 0.3f},
    {"fold", 0.25f},
    {"table", 0.0417f},
    {"tableb", 0.375f},
    {"blend", 0.5f},
    {"motion", 0.9f},
    {"rate", 0.25f},
    {"shape", 0.0f},
    {"spread", 0.8f},
    {"wobble", 0.4f},
    {"squash", 0.5f},
    {"blur", 0.6f},
    {"sshift", 0.55f},
    {"gmix", 0.2f},
    {"gspray", 0.7f},
};
// Sets both xsyn and smix. p24_10 sets smix without xsyn, and p24_11 xsyn without smix, so check
// both parameters when editing one of these tables.
constexpr ParamDefault p24_8[] = {
    {"drive", 0.5f},
    {"fold", 0.35f},
    {"xsyn", 0.9f},
    {"smix", 0.35f},
    {"spos", 0.4f},
    {"sscan", 0.6f},
    {"motion", 0.6f},
    {"rate", 0.3f},
    {"squash", 0.35f},
    {"res", 0.6f},
    {"body", 0.5f},
};
constexpr ParamDefault p24_9[] = {
    {"drive", 0.15f},
    {"fold", 0.1f},
    {"gsrc", 0.85f},
    {"gmix", 0.75f},
    {"gdens", 0.6f},
    {"gsize", 0.45f},
    {"gspray", 0.5f},
    {"grand", 0.3f},
    {"gfb", 0.35f},
    {"gwidth", 0.9f},
    {"spos", 0.5f},
    {"sscan", 0.5f},
    {"squash", 0.2f},
    {"blur", 0.4f},
};
constexpr ParamDefault p24_10[] = {
    {"drive", 0.4f},
    {"fold", 0.3f},
    {"smix", 0.95f},
    {"spos", 0.3f},
    {"sscan", 1.0f},
    {"motion", 0.8f},
    {"rate", 0.3f},
    {"res", 0.7f},
    {"squash", 0.6f},
    {"body", 0.4f},
};
// The only table in this group that sets freeze, so applying any other entry resets it.
constexpr ParamDefault p24_11[] = {
    {"drive", 0.2f},
    {"fold", 0.15f},
    {"freeze", 0.9f},
    {"blur", 0.55f},
    {"gmix", 0.3f},
    {"gspray", 0.6f},
    {"squash", 0.4f},
    {"xsyn", 0.3f},
    {"width", 0.8f},
};
// Also sets level, which the other tables of the group leave at the default.
constexpr ParamDefault p24_12[] = {
    {"drive", 0.6f},
    {"fold", 0.2f},
    {"table", 0.2917f},
    {"tableb", 0.875f},
    {"blend", 0.4f},
    {"pos", 0.2f},
    {"body", 0.75f},
    {"motion", 0.6f},
    {"squash", 0.8f},
    {"sgate", 0.2f},
    {"level", 0.45f},
};
constexpr EffectPreset g24[] = {
    {"Init", p24_0},
    {"Rurarevadi", p24_1},
    {"Yoi Bass", p24_2},
    {"Digital Chop", p24_3},
    {"Granular Cloud", p24_4},
    {"Octave Shatter", p24_5},
    {"Comb Scream", p24_6},
    {"Vowel Melt", p24_7},
    {"Vocoder Bass", p24_8},
    {"Sample Cloud", p24_9},
    {"Sample Scan", p24_10},
    {"Freeze Pad", p24_11},
    {"Sub Rattler", p24_12},
};
// The effect strings must equal the display names used by the factory. A misspelt one still
// compiles, but effect_presets then returns an empty list for the real name. Names such as
// "Reverb" or "Delay" have no row and so no presets.
constexpr PresetGroup kGroups[] = {
    {"Tovu Master", g0},
    {"Tovu Warp", g1},
    {"Granular Cloud", g2},
    {"Shimmer Verb", g3},
    {"Tape Stop", g4},
    {"Digitize", g5},
    {"Limiter", g6},
    {"Stutter", g7},
    {"Hyper Chorus", g8},
    {"Volume Shaper", g9},
    {"Param EQ", g10},
    {"Colour Bass", g11},
    {"Articulator", g12},
    {"Transient", g13},
    {"Imager", g14},
    {"Freq Shifter", g15},
    {"Flanger", g16},
    {"Phaser", g17},
    {"Comb", g18},
    {"Split Drive", g19},
    {"OTT", g20},
    {"Dozarizad", g21},
    {"Vocoder", g22},
    {"Ducker", g23},
    {"Vizazed Aridizarud", g24},
};

}  // namespace

// Returns a view of static data, so the caller may keep it. An effect without presets and an
// unknown name look the same: both give an empty span.
std::span<const EffectPreset> effect_presets(std::string_view display_name) {
    // A scan over a short table that stops at the first match, so a second row for the same effect
    // would never be reached.
    for (const auto& g : kGroups)
        if (g.effect == display_name) return g.presets;
    return {};
}

// Loads a preset into a slot by calling set with a parameter's position and its new value;
// slot_params is read for names and length and is not changed here. Defaults go in first and the
// preset's rows second, so the result does not depend on what was loaded before. A parameter the
// preset names gets two calls, the second with the final value. For "Limiter" and index 1, every
// default is set, then gain to 0.375 and release to 0.4.
bool apply_effect_preset(std::string_view display_name, std::size_t index,
                         std::span<const OwnedParam> slot_params,
                         const std::function<void(std::size_t, float)>& set) {
    const auto presets = effect_presets(display_name);
    // Comes before any call to set, so a bad index leaves the slot untouched. "Limiter" has four
    // presets, so index 4 returns false, and an effect with no presets fails for every index, 0
    // included.
    if (index >= presets.size()) return false;
    // Matched by position, not by name, so slot_params has to be in the order of the default
    // table. If two entries were swapped, each would receive the other's default.
    const auto defaults = effect_default_params(display_name);
    // A slot holds its effect's table; positions it lacks are skipped.
    for (std::size_t i = 0; i < defaults.size() && i < slot_params.size(); ++i)
        set(i, defaults[i].value);
    // Has to run after the defaults, which would otherwise overwrite the preset. For an entry
    // written with {} there are no rows and the defaults stand as they are.
    for (const auto& pair : presets[index].pairs) {
        for (std::size_t i = 0; i < slot_params.size(); ++i) {
            // Rows are matched by name, so a table can list its parameters in any order. A name
            // that the slot does not have matches nothing and is passed over without an error,
            // which also hides a typing mistake in a table.
            if (slot_params[i].name == pair.name) {
                set(i, pair.value);
                // Ends the search at the first match, so one row leads to at most one call to set.
                break;
            }
        }
    }
    // Means that the index was valid. It does not promise that every row of the preset found its
    // parameter.
    return true;
}

}  // namespace tovu::daw
