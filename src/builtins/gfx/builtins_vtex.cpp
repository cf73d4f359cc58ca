// Pattern texture built-ins: animated line ornaments in a plane of the 3-D
// scene. Each reads the plane (centre, two axes), its own numbers, then time
// and phase, and hands them with a copy of the camera to the rasteriser's
// pattern routine of the same name, which queues the figure's segments.
#include <array>
#include <cstdint>
#include <string>

#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "gfx/vector_patterns.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

// Five is the widest set of own numbers in the rows below, as in vtex_pagoda. The value sizes
// defaults, is_count and PatternNumbers alike, so a pattern with a sixth number needs it raised
// first.
constexpr std::size_t kMaxOwn = 5;

// A pattern's own numbers, in their order: each is read as a real (narrowed
// to single precision) or, where the row marks it, as an unsigned count.
struct PatternNumbers {
    // For each position i below the row's own, draw_pattern fills either real[i] or count[i] and
    // leaves the other at zero. A row's lambdas must therefore read each index from the array its
    // is_count picks: for vtex_rings, n.real[0] would give 0 whatever the script passed.
    std::array<float, kMaxOwn> real{};
    std::array<uint64_t, kMaxOwn> count{};
};

using PatternDraw = void (*)(gfx::DrawList&, const gfx::ViewCamera&, const gfx::PatternPlane&, const PatternNumbers&,
                             gfx::PatternClock);
using PatternSize = double (*)(const PatternNumbers&);

// One pattern as data for draw_pattern. Position i means the same number in defaults, is_count and
// both lambdas, so reordering one means reordering all. Time and phase are read right after the
// own numbers, so changing own also moves their positions in the script's call.
struct PatternRow {
    const char* name;
    std::size_t own;
    std::array<double, kMaxOwn> defaults;
    std::array<bool, kMaxOwn> is_count;
    // Two counts of 4294967296 multiplied as uint64_t would wrap to 0 and pass the limit; as
    // doubles they give about 1.8e19 and are refused. The formula has to follow the figure its
    // draw routine queues, or the limit is checked against the wrong number.
    PatternSize segments;  // how many segments the call would queue, in doubles (no wrap)
    PatternDraw draw;
};

// More segments than this in one call are refused: each one is a draw-list
// command, and an unbounded count would only exhaust memory.
constexpr double kMaxSegments = 2'000'000;

// Counts above 2^53 lose their low digits here, which cannot change the outcome of a comparison
// with two million.
double dbl(uint64_t v) { return static_cast<double>(v); }

// The two counts multiply, so the defaults come to 6 * 6 = 36 segments, and a zero in either gives
// none.
constexpr PatternRow kRings{
    "vtex_rings", 4, {6, 6, 3, 0}, {true, true, false, false},
    [](const PatternNumbers& n) { return dbl(n.count[0]) * dbl(n.count[1]); },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) { gfx::vtex_rings(l, c, p, n.count[0], n.count[1], n.real[2], n.real[3], k); }};

// A fixed 48 segments plus two for each unit of the count: 48 + 2 * 8 = 64 with the defaults.
constexpr PatternRow kChakra{
    "vtex_chakra", 2, {2, 8}, {false, true},
    [](const PatternNumbers& n) { return 48 + 2 * dbl(n.count[1]); },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) { gfx::vtex_chakra(l, c, p, n.real[0], n.count[1], k); }};

// The counts sit at positions 0 and 4 with three reals between them, and both add to the total: 6
// * 12 + 40 + 6 = 118 by default.
constexpr PatternRow kSpikedCog{
    "vtex_spiked_cog", 5, {12, 1, 1.3, 0.2, 6}, {true, false, false, false, true},
    [](const PatternNumbers& n) { return 6 * dbl(n.count[0]) + 40 + dbl(n.count[4]); },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) {
        gfx::vtex_spiked_cog(l, c, p, n.count[0], n.real[1], n.real[2], n.real[3], n.count[4], k);
    }};

// Two segments for each unit of the count, so 12 for the default of 6.
constexpr PatternRow kStar{
    "vtex_star", 4, {6, 2, 1, 0.01}, {true, false, false, false},
    [](const PatternNumbers& n) { return 2 * dbl(n.count[0]); },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) { gfx::vtex_star(l, c, p, n.count[0], n.real[1], n.real[2], n.real[3], k); }};

// The count comes last here, after two reals: 3 * 12 + 24 = 60 segments by default.
constexpr PatternRow kLotus{
    "vtex_lotus", 3, {1, 2, 12}, {false, false, true},
    [](const PatternNumbers& n) { return 3 * dbl(n.count[2]) + 24; },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) { gfx::vtex_lotus(l, c, p, n.real[0], n.real[1], n.count[2], k); }};

// Seven segments for each unit of the count, 7 * 24 = 168 by default.
constexpr PatternRow kFlower{
    "vtex_flower", 2, {1, 24}, {false, true},
    [](const PatternNumbers& n) { return 7 * dbl(n.count[1]); },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) { gfx::vtex_flower(l, c, p, n.real[0], n.count[1], k); }};

// The count is the segment total itself, so it may go up to the limit of 2,000,000.
constexpr PatternRow kSpiral{
    "vtex_spiral", 3, {3, 3, 120}, {false, false, true},
    [](const PatternNumbers& n) { return dbl(n.count[2]); },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) { gfx::vtex_spiral(l, c, p, n.real[0], n.real[1], n.count[2], k); }};

// Both counts carry large factors: the defaults already give 48 * 12 + 18 * 18 = 900 segments.
constexpr PatternRow kHyperbolic{
    "vtex_hyperbolic_uv", 3, {5, 12, 18}, {false, true, true},
    [](const PatternNumbers& n) { return 48 * dbl(n.count[1]) + 18 * dbl(n.count[2]); },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) { gfx::vtex_hyperbolic_uv(l, c, p, n.real[0], n.count[1], n.count[2], k); }};

// With the default count of 4 this is 6 * 4 + 16 = 40 segments.
constexpr PatternRow kYantra{
    "vtex_yantra", 2, {4, 3}, {true, false},
    [](const PatternNumbers& n) { return 6 * dbl(n.count[0]) + 16; },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) { gfx::vtex_yantra(l, c, p, n.count[0], n.real[1], k); }};

// Neither number is a count, so the total is constant and this row can't reach the limit.
constexpr PatternRow kTorii{
    "vtex_torii", 2, {4, 5}, {false, false}, [](const PatternNumbers&) { return 25.0; },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) { gfx::vtex_torii(l, c, p, n.real[0], n.real[1], k); }};

// Only the first number is a count: 6 * 5 + 3 = 33 segments by default. The other four change the
// drawing but not the estimate.
constexpr PatternRow kPagoda{
    "vtex_pagoda", 5, {5, 2, 1, 0.72, 0.28}, {true, false, false, false, false},
    [](const PatternNumbers& n) { return 6 * dbl(n.count[0]) + 3; },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) {
        gfx::vtex_pagoda(l, c, p, n.count[0], n.real[1], n.real[2], n.real[3], n.real[4], k);
    }};

// The counts add up instead of multiplying: 10 + 10 + 2 = 22 segments by default.
constexpr PatternRow kGrid{
    "vtex_grid", 4, {10, 10, 1, 1}, {true, true, false, false},
    [](const PatternNumbers& n) { return dbl(n.count[0]) + dbl(n.count[1]) + 2; },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) { gfx::vtex_grid(l, c, p, n.count[0], n.count[1], n.real[2], n.real[3], k); }};

// Two segments for each cell of the two counts: 2 * 16 * 12 = 384 by default.
constexpr PatternRow kHalftone{
    "vtex_halftone", 5, {16, 12, 0.5, 0.5, 0.4}, {true, true, false, false, false},
    [](const PatternNumbers& n) { return 2 * dbl(n.count[0]) * dbl(n.count[1]); },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) {
        gfx::vtex_halftone(l, c, p, n.count[0], n.count[1], n.real[2], n.real[3], n.real[4], k);
    }};

// Five segments per cell, 5 * 14 * 10 = 700 by default. The last number defaults to a whole 4 but
// is read as a real, so 4.5 reaches the routine unrounded.
constexpr PatternRow kTessellated{
    "vtex_tessellated", 5, {14, 10, 0.6, 0.25, 4}, {true, true, false, false, false},
    [](const PatternNumbers& n) { return 5 * dbl(n.count[0]) * dbl(n.count[1]); },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) {
        gfx::vtex_tessellated(l, c, p, n.count[0], n.count[1], n.real[2], n.real[3], n.real[4], k);
    }};

// Six segments per cell, 6 * 16 * 14 = 1344 by default, the largest default total of these rows.
constexpr PatternRow kLetterRain{
    "vtex_letter_rain", 5, {16, 14, 0.65, 0.6, 0.025}, {true, true, false, false, false},
    [](const PatternNumbers& n) { return 6 * dbl(n.count[0]) * dbl(n.count[1]); },
    [](gfx::DrawList& l, const gfx::ViewCamera& c, const gfx::PatternPlane& p, const PatternNumbers& n,
       gfx::PatternClock k) {
        gfx::vtex_letter_rain(l, c, p, n.count[0], n.count[1], n.real[2], n.real[3], n.real[4], k);
    }};

// Runs any row. Arguments 0 to 8 are the plane, the row's own numbers start at 9, and time and
// phase follow them: for vtex_rings, with four own numbers, they are arguments 13 and 14.
BuiltinResult draw_pattern(Interpreter& in, Args& args, const PatternRow& row) {
    // Every argument is converted before the graphics state is touched, so a
    // failed conversion leaves the draw list as it was.
    auto frame = read_floats<9>(args, {0, 0, 0, 1, 0, 0, 0, 0, 1});
    if (!frame) return frame.take_flow();
    PatternNumbers own;
    for (std::size_t i = 0; i < row.own; ++i) {
        auto v = arg_number(args, 9 + i, row.defaults[i]);
        if (!v) return v.take_flow();
        // A count is truncated and clamped by u64: 6.9 becomes 6, while -3 and NaN become 0.
        if (row.is_count[i]) own.count[i] = u64(v.value());
        else own.real[i] = f32(v.value());
    }
    auto clock = read_floats<2>(args, {0, 0}, 9 + row.own);
    if (!clock) return clock.take_flow();
    // Needs the finished own numbers, and runs before graphics(in), so a refused call neither
    // queues anything nor creates the graphics state.
    const double segments = row.segments(own);
    // Exactly 2,000,000 is still accepted: vtex_rings with 1000 by 2000 passes, and 1001 by 2000
    // gives 2,002,000 and fails.
    if (segments > kMaxSegments)
        return Flow::runtime(std::string(row.name) + ": " + std::to_string(static_cast<long long>(kMaxSegments)) +
                             " segments at most in one call");
    const auto& f = frame.value();
    // Without plane arguments the centre is the origin and the axes are (1, 0, 0) and (0, 0, 1),
    // so the figure lies flat in the plane y = 0.
    const gfx::PatternPlane plane{{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}};
    gfx::GfxContext& ctx = graphics(in).ctx;
    // A copy, because the draw routine gets a mutable reference to the draw list of the same
    // context and should see one fixed view for the whole figure.
    const gfx::ViewCamera cam = ctx.camera;
    row.draw(ctx.draw_list, cam, plane, own, {clock.value()[0], clock.value()[1]});
    return Value::unit();
}

}  // namespace

// This wrapper and those after it differ only in the row they pass. The row's name is used here
// just to label the over-limit error.
BuiltinResult builtin_vtex_rings(Interpreter& in, Args& args) { return draw_pattern(in, args, kRings); }
BuiltinResult builtin_vtex_chakra(Interpreter& in, Args& args) { return draw_pattern(in, args, kChakra); }
BuiltinResult builtin_vtex_spiked_cog(Interpreter& in, Args& args) { return draw_pattern(in, args, kSpikedCog); }
BuiltinResult builtin_vtex_star(Interpreter& in, Args& args) { return draw_pattern(in, args, kStar); }
BuiltinResult builtin_vtex_lotus(Interpreter& in, Args& args) { return draw_pattern(in, args, kLotus); }
BuiltinResult builtin_vtex_flower(Interpreter& in, Args& args) { return draw_pattern(in, args, kFlower); }
BuiltinResult builtin_vtex_spiral(Interpreter& in, Args& args) { return draw_pattern(in, args, kSpiral); }
BuiltinResult builtin_vtex_hyperbolic_uv(Interpreter& in, Args& args) { return draw_pattern(in, args, kHyperbolic); }
BuiltinResult builtin_vtex_yantra(Interpreter& in, Args& args) { return draw_pattern(in, args, kYantra); }
BuiltinResult builtin_vtex_torii(Interpreter& in, Args& args) { return draw_pattern(in, args, kTorii); }
BuiltinResult builtin_vtex_pagoda(Interpreter& in, Args& args) { return draw_pattern(in, args, kPagoda); }
BuiltinResult builtin_vtex_grid(Interpreter& in, Args& args) { return draw_pattern(in, args, kGrid); }
BuiltinResult builtin_vtex_halftone(Interpreter& in, Args& args) { return draw_pattern(in, args, kHalftone); }
BuiltinResult builtin_vtex_tessellated(Interpreter& in, Args& args) { return draw_pattern(in, args, kTessellated); }
BuiltinResult builtin_vtex_letter_rain(Interpreter& in, Args& args) { return draw_pattern(in, args, kLetterRain); }

}  // namespace tovu::runtime
