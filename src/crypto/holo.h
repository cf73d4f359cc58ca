// The geometric functions: a domain-separated SHA3-256 (the geo hash), the
// torus knot seeded by it, and holographic fragments: an all-or-nothing
// transform whose pieces each carry a point on the unit 3-sphere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::crypto {

std::array<std::uint8_t, 32> geo_hash(std::span<const std::uint8_t> data);

struct TorusKnot {
    std::array<std::array<float, 3>, 256> points;
    std::uint32_t p, q;
    float major_radius, minor_radius;
    float scale;
};

TorusKnot knot_from_digest(std::span<const std::uint8_t, 32> digest);
TorusKnot holo_hash(std::span<const std::uint8_t> data);
// "knot-{p}_{q}-v{scale:.1}"
std::string knot_label_text(const TorusKnot& knot);

struct HoloFragment {
    std::array<std::uint8_t, 32> data;
    std::array<float, 4> point;
    std::uint32_t index;
};

std::array<float, 4> holo_point(std::uint32_t index, std::uint16_t h0, std::uint16_t h1);
// Draws the 32-byte key from secure_fill_bytes.
std::vector<HoloFragment> holo_fragments_build(std::span<const std::uint8_t> data);
std::optional<std::vector<std::uint8_t>> holo_reassemble(std::span<const HoloFragment> fragments);

}  // namespace tovu::crypto
