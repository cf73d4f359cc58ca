/*
 * Packs a mesh into a compact byte chunk and reads it back. The encoder maps positions to integers
 * within the mesh's bounds, writes differences between successive values as zigzag varints, and
 * deflates them behind a plain header. The decoder undoes these steps in the same order, so value
 * order, per-axis running sums and header offsets must stay matched on both sides. Normals and
 * texture coordinates are not stored but rebuilt after decoding.
 */
#include "body/mesh_chunk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <zlib.h>

#include "codec/inflate.h"

namespace tovu::body {

namespace {

// An empty mesh gets the box 0 to 1, so the header holds finite bounds. NaN coordinates are left
// out.
void chunk_bounds(const BodyMesh& m, float lo[3], float hi[3]) {
    if (m.positions.empty()) {
        for (int a = 0; a < 3; ++a) lo[a] = 0, hi[a] = 1;
        return;
    }
    for (int a = 0; a < 3; ++a) lo[a] = INFINITY, hi[a] = -INFINITY;
    for (std::size_t i = 0; i + 2 < m.positions.size(); i += 3)
        for (int a = 0; a < 3; ++a) {
            float v = m.positions[i + a];
            if (std::isnan(v)) continue;
            lo[a] = std::min(lo[a], v);
            hi[a] = std::max(hi[a], v);
        }
}

// Maps lo to 0 and hi to 65535: 0.5 within -1 to 1 gives 49151.25, stored as 49151. The 1e-9 floor
// avoids dividing by zero on a flat axis, and NaN becomes 0, which decodes to lo.
std::int32_t quantise(float v, float lo, float hi) {
    float q = (v - lo) / std::max(hi - lo, 1e-9f) * 65535.0f;
    q = std::round(q);
    if (std::isnan(q)) return 0;
    if (q >= 2147483647.0f) return INT32_MAX;
    if (q <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(q);
}

void put_varint(Bytes& out, std::int32_t d) {
    auto u = static_cast<std::uint32_t>(d);
    // Zigzag puts the sign in the lowest bit so that small negative steps stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. For -100 the code is 199, written as the bytes 0xC7 0x01.
    std::uint32_t z = (u << 1) ^ static_cast<std::uint32_t>(d >> 31);
    while (z > 127) {
        out.push_back(static_cast<std::uint8_t>((z & 0x7F) | 0x80));
        z >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(z));
}

// Signed overflow is undefined, so the arithmetic is done unsigned. A difference that wraps here
// is restored exactly by wrap_add, as both work modulo 2^32.
std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

Bytes mesh_chunk_encode(const BodyMesh& m) {
    float lo[3], hi[3];
    chunk_bounds(m, lo, hi);
    Bytes payload;
    std::int32_t prev[3] = {0, 0, 0};
    std::size_t nv = m.vertex_count();
    // Each axis has its own previous value, since neighbouring vertices tend to be close in x, y
    // and z separately. The indices follow as one further chain starting from 0.
    for (std::size_t v = 0; v < nv; ++v)
        for (int a = 0; a < 3; ++a) {
            std::int32_t q = quantise(m.positions[3 * v + a], lo[a], hi[a]);
            put_varint(payload, wrap_sub(q, prev[a]));
            prev[a] = q;
        }
    std::int32_t pi = 0;
    for (std::uint32_t i : m.indices) {
        auto si = static_cast<std::int32_t>(i);
        put_varint(payload, wrap_sub(si, pi));
        pi = si;
    }
    uLongf cap = compressBound(static_cast<uLong>(payload.size()));
    Bytes z(cap);
    // cap goes in as the buffer size and comes back as the bytes written, hence the resize.
    compress2(z.data(), &cap, payload.data(), static_cast<uLong>(payload.size()), 9);
    z.resize(cap);
    Bytes out;
    // Three 32-bit counts and six floats make 36 bytes: lo starts at byte 12 and hi at byte 24,
    // where the decoder reads them.
    out.reserve(36 + z.size());
    put_u32(out, 1);
    put_u32(out, static_cast<std::uint32_t>(nv));
    put_u32(out, static_cast<std::uint32_t>(m.triangle_count()));
    for (float f : lo) put_f32(out, f);
    for (float f : hi) put_f32(out, f);
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

std::variant<std::int32_t, std::string> read_zigzag_varint(std::span<const std::uint8_t> data, std::size_t& cursor) {
    std::uint32_t acc = 0;
    for (int k = 0; k < 5; ++k) {
        if (cursor >= data.size()) return std::string("truncated mesh chunk");
        std::uint8_t b = data[cursor++];
        // Four bytes have supplied 28 bits, so the fifth adds only its low four. A continuation
        // bit here would mean a value longer than 32 bits. The cursor stays past the bytes read,
        // also on an error.
        if (k == 4) {
            if (b & 0x80) return std::string("bad varint");
            acc |= static_cast<std::uint32_t>(b & 0x0F) << 28;
        } else {
            acc |= static_cast<std::uint32_t>(b & 0x7F) << (7 * k);
            if (!(b & 0x80)) break;
        }
    }
    // Reverses the zigzag: 199 is odd, so 199 >> 1 = 99 has all its bits flipped, giving -100.
    return static_cast<std::int32_t>((acc >> 1) ^ (0u - (acc & 1)));
}

std::variant<BodyMesh, std::string> mesh_chunk_decode(std::span<const std::uint8_t> chunk) {
    if (chunk.size() < 36) return std::string("mesh chunk too short");
    std::uint32_t version = get_u32(chunk.data());
    if (version != 1) return "unsupported mesh chunk version " + std::to_string(version);
    std::uint32_t nv = get_u32(chunk.data() + 4), nt = get_u32(chunk.data() + 8);
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = get_f32(chunk.data() + 12 + 4 * a);
        hi[a] = get_f32(chunk.data() + 24 + 4 * a);
    }
    // Every value takes at most five varint bytes, but three bytes cover a
    // coordinate delta; the bound keeps a small chunk from inflating to
    // gigabytes while leaving room for any chunk the encoder writes.
    std::uint64_t cap = 15ull * (std::uint64_t{nv} + 3ull * nt);
    auto inflated = codec::zlib_inflate(chunk.subspan(36), static_cast<std::size_t>(std::min<std::uint64_t>(cap, SIZE_MAX)));
    if (!inflated) return "mesh inflate: " + inflated.error();
    const Bytes& data = inflated.value();
    BodyMesh m;
    // Reserve only what the payload can hold: each value takes at least a byte.
    m.positions.reserve(std::min<std::uint64_t>(3ull * nv, data.size()));
    m.indices.reserve(std::min<std::uint64_t>(3ull * nt, data.size()));
    std::size_t cur = 0;
    std::int32_t sum[3] = {0, 0, 0};
    for (std::uint32_t v = 0; v < nv; ++v)
        for (int a = 0; a < 3; ++a) {
            auto d = read_zigzag_varint(data, cur);
            if (auto* e = std::get_if<std::string>(&d)) return *e;
            sum[a] = wrap_add(sum[a], std::get<std::int32_t>(d));
            // The inverse of quantise. A finite coordinate returns within about half a step, (hi -
            // lo) / 131070, plus float rounding.
            m.positions.push_back(static_cast<float>(sum[a]) / 65535.0f * (hi[a] - lo[a]) + lo[a]);
        }
    std::int32_t idx = 0;
    for (std::uint64_t i = 0; i < 3ull * nt; ++i) {
        auto d = read_zigzag_varint(data, cur);
        if (auto* e = std::get_if<std::string>(&d)) return *e;
        idx = wrap_add(idx, std::get<std::int32_t>(d));
        // The range test guarantees that the indices of a returned mesh are below its vertex
        // count. With nv = 0 it rejects the first index.
        if (idx < 0 || static_cast<std::uint32_t>(idx) >= nv) return std::string("mesh index out of range");
        m.indices.push_back(static_cast<std::uint32_t>(idx));
    }
    mesh_compute_normals(m);
    mesh_compute_uvs(m);
    return m;
}

}  // namespace tovu::body
