// Parameter steps: expression values moved toward targets, a tempo map
// shifted in time, and named parameters varied by a fixed cycle of offsets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::seqhelp {

// x + (t - base) * amount for each pair, base = x when relative else
// `reference`, clamped to 0.02..1. Walks the shorter of the two lists.
void expression_toward_targets(std::span<const float> values, std::span<const float> targets, bool relative,
                               float reference, float amount, std::vector<float>& out);

// The offset cycle of parameter variations: +0.18, -0.15, +0.22, -0.12,
// +0.14, -0.20, by position modulo 6.
float variation_offset(std::uint64_t position);
// v + offset clamped to 0..1; when the offset only pushes against a limit
// (the value would not move) it is applied the other way instead.
float varied_parameter(float value, std::uint64_t position);

// Named parameters (records with a `value`) copied with their values varied,
// counting positions from `start`.
template <class Param>
void parameter_variation(std::span<const Param> params, std::uint64_t start, std::vector<Param>& out) {
    for (const Param& p : params) {
        Param v = p;
        v.value = varied_parameter(p.value, start++);
        out.push_back(std::move(v));
    }
}

// The tempo points after the first `skip`, moved by `offset` beats with the
// tempo held to 20..400 BPM. Points are records with `beat` and `bpm`.
template <class Point>
void tempo_map_shifted(std::span<const Point> points, std::size_t skip, const double& offset,
                       std::vector<Point>& out) {
    for (std::size_t i = skip; i < points.size(); ++i)
        out.push_back({points[i].beat + offset, std::clamp(points[i].bpm, 20.0, 400.0)});
}

}  // namespace tovu::seqhelp
