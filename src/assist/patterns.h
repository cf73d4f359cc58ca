// The articulation pattern vocabulary, sixteenth-step grids, rate snapping,
// the final clean-up of rendered points and the plain pattern renderer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "assist/artic_types.h"

namespace tovu::assist {

struct PatternInfo {
    std::string_view name;
    std::string_view description;
    bool periodic;
    int widening;  // 0 when the pattern is never widened
};

// The twenty patterns in vocabulary order (the order the prompt lists them).
const std::array<PatternInfo, 20>& pattern_vocabulary();
const PatternInfo* find_pattern(std::string_view name);
bool is_periodic_pattern(std::string_view name);

// Sixteenth steps 0..15 inside one 4-beat bar.
using StepGrid = std::vector<std::uint32_t>;

struct NamedGrid {
    std::string_view name;
    std::string_view grid;  // 16 characters, 'x' a hit
};
const std::array<NamedGrid, 11>& named_step_grids();
StepGrid step_grid_at(std::size_t index);
StepGrid step_grid_of_name(std::string_view name);
StepGrid default_step_grid();

// The steps present in at least half of the bars holding onsets in
// [start, end); none with fewer than two such bars or a grid of fewer than 2
// or more than 15 steps.
std::optional<StepGrid> learn_step_grid(const std::vector<double>& onsets, double start, double end);

// The nearest of 0.25 .. 32 beats on a log scale (ties to the shorter);
// non-finite lengths give 1.
double snap_rate(double beats);

// Non-finite points dropped, stable sort by beat, at least 0.004 beats
// between points, values clamped to 0..1.
std::vector<AutoPoint> finish_points(std::vector<AutoPoint> points);

// The shapes that follow the notes ("swell", "pluck", "open", "gate"): a
// first point at `start`, then each note's rise and fall between `low` and
// the peak that `peak_at` gives for the note's start.
void follow_notes(std::vector<AutoPoint>& pts, std::string_view name, const std::vector<NoteSpan>& notes,
                  double start, double end, float low, float high, const std::function<float(double)>& peak_at);

std::vector<AutoPoint> render_pattern_plain(const ArticPattern& pattern, const ArticContext& ctx);

// The xorshift64* generator the walks and seeded choices use.
struct XorShift64 {
    std::uint64_t state;
    void advance() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
    }
    std::uint64_t scrambled() const { return state * 0x2545F4914F6CDD1DULL; }
    double uniform() const { return static_cast<double>(scrambled() >> 11) * 0x1.0p-53; }
    double next_uniform() {
        advance();
        return uniform();
    }
};
// The walk generator seeded from a 32-bit seed.
XorShift64 walk_generator(std::uint64_t seed);

// Shared preparation of both renderers: capped span end, ordered range and
// clamped, widened rate. `widening` 0 leaves the rate unwidened.
struct PatternFrame {
    double end = 0;
    float low = 0;
    float high = 0;
    float depth = 0;
    double rate = 1;
};
std::optional<PatternFrame> pattern_frame(const ArticPattern& p, double start, double end, int widening);

// The notes whose start lies in [start - 1e-6, end).
std::vector<NoteSpan> notes_in_span(const std::vector<NoteSpan>& notes, double start, double end);

}  // namespace tovu::assist
