/*
 * Converts between signed fields, byte masks and distances, one element at a time. The mask
 * kernels append to the caller's vector without clearing it, so mask_from_field and mask_not hand
 * them a fresh one. signed_distance_combine instead writes by index into storage that must already
 * reach `to`. Sign tests are a plain v < 0, so zero and NaN count as outside.
 */
#include "body/mask_kernels.h"

namespace tovu::body {

void negative_mask(std::span<const float> x, Mask& out) {
    for (float v : x) out.push_back(v < 0 ? 1 : 0);
}

Mask mask_from_field(std::span<const float> field) {
    Mask out;
    out.reserve(field.size());
    negative_mask(field, out);
    return out;
}

void mask_and_not(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, Mask& out) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(a[i] & ~b[i] & 1));
}

void mask_invert(std::span<const std::uint8_t> b, Mask& out) {
    // Only the lowest bit flips, so bytes must be 0 or 1: a 2 would become 3 and still read as
    // set.
    for (std::uint8_t v : b) out.push_back(static_cast<std::uint8_t>(v ^ 1));
}

Mask mask_not(std::span<const std::uint8_t> mask) {
    Mask out;
    out.reserve(mask.size());
    mask_invert(mask, out);
    return out;
}

void mask_to_distance_seed(std::span<const std::uint8_t> mask, std::vector<float>& out) {
    for (std::uint8_t v : mask) out.push_back(v ? 0.0f : 1e20f);
}

std::vector<std::uint64_t> unflagged_indices(std::span<const std::uint8_t> flags, std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = from; i < to && i < flags.size(); ++i)
        if (flags[i] == 0) out.push_back(i);
    return out;
}

void signed_distance_combine(std::span<const std::uint8_t> inside, std::span<const float> d_in,
                             std::span<const float> d_out, float h, std::size_t from, std::size_t to,
                             std::span<float> out) {
    // The half cell puts the zero level midway between neighbouring nodes: with h = 0.1 and a
    // distance of 1 on both sides, the outer node gets 0.05 and the inner one -0.05.
    for (std::size_t i = from; i < to; ++i) out[i] = inside[i] ? -(d_out[i] - 0.5f) * h : (d_in[i] - 0.5f) * h;
}

namespace {

std::vector<int> corners_where(std::span<const int> corners, const std::array<float, 8>& values, bool inside) {
    std::vector<int> out;
    for (int c : corners)
        if ((values[static_cast<std::size_t>(c)] < 0) == inside) out.push_back(c);
    return out;
}

}  // namespace

std::vector<int> cell_corners_inside(std::span<const int> corners, const std::array<float, 8>& values) {
    return corners_where(corners, values, true);
}

std::vector<int> cell_corners_outside(std::span<const int> corners, const std::array<float, 8>& values) {
    return corners_where(corners, values, false);
}

}  // namespace tovu::body
