// Little-endian appends and reads of the body file formats.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tovu::body {

using Bytes = std::vector<std::uint8_t>;

// The casts keep the low byte of each shift, so the layout does not depend on the host: 0x0102 is
// stored as 02 01.
inline void put_u16(Bytes& b, std::uint16_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
inline void put_u32(Bytes& b, std::uint32_t v) {
    b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}
inline void put_f32(Bytes& b, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    put_u32(b, u);
}
// The tag must hold at least four characters; further ones are ignored.
inline void put_tag(Bytes& b, std::string_view tag) { b.insert(b.end(), tag.begin(), tag.begin() + 4); }
// Each byte is widened before shifting, since a byte promoted to int could overflow at << 24. The
// caller guarantees four readable bytes.
inline std::uint32_t get_u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline float get_f32(const std::uint8_t* p) {
    std::uint32_t u = get_u32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

}  // namespace tovu::body
