// Byte masks over grid nodes (0 unset, 1 set) and the steps between masks
// and distance fields: solid masks of signed-distance fields, set
// arithmetic, distance-transform seeds, the signed combination of two
// distance fields, and which corners of a grid cell lie inside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovu::body {

using Mask = std::vector<std::uint8_t>;

// Appends 1 where x[i] < 0, else 0.
void negative_mask(std::span<const float> x, Mask& out);
Mask mask_from_field(std::span<const float> field);
// Appends a[i] AND NOT b[i], kept to the lowest bit.
void mask_and_not(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, Mask& out);
// Appends b[i] XOR 1.
void mask_invert(std::span<const std::uint8_t> b, Mask& out);
Mask mask_not(std::span<const std::uint8_t> mask);
// Appends 0 where the byte is set and 1e20 where it is not.
void mask_to_distance_seed(std::span<const std::uint8_t> mask, std::vector<float>& out);
// The flag byte of each record, in order.
template <class Record, class Flag>
Mask mask_from_records(std::span<const Record> records, Flag flag) {
    Mask out;
    out.reserve(records.size());
    for (const Record& r : records) out.push_back(static_cast<std::uint8_t>(flag(r)));
    return out;
}
// Every index of [from, to) whose flag byte is 0, ascending.
std::vector<std::uint64_t> unflagged_indices(std::span<const std::uint8_t> flags, std::uint64_t from, std::uint64_t to);
// out[i] for i in [from, to): -(d_out - 0.5) h inside, (d_in - 0.5) h
// elsewhere; distances in cells, the result in world units.
void signed_distance_combine(std::span<const std::uint8_t> inside, std::span<const float> d_in,
                             std::span<const float> d_out, float h, std::size_t from, std::size_t to,
                             std::span<float> out);
// The corner numbers of the list whose value is below 0 (inside) or at
// least 0 (outside), in list order.
std::vector<int> cell_corners_inside(std::span<const int> corners, const std::array<float, 8>& values);
std::vector<int> cell_corners_outside(std::span<const int> corners, const std::array<float, 8>& values);

}  // namespace tovu::body
