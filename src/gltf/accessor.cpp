/*
 * Turns one glTF accessor into a flat list of doubles, forgiving gaps in the file where it can.
 * read_accessor looks up the accessor, its view and its buffer, settles type, stride and start,
 * and then decodes component by component through the helpers above it. The output is filled with
 * zeros first, so a component whose bytes lie outside the buffer is just skipped. Failure texts
 * are kept for a missing accessor or buffer and for a count beyond the limits.
 */
#include "gltf/accessor.h"

#include <algorithm>
#include <cstring>

#include "gltf/document.h"

namespace tovu::gltf {

namespace {

// A missing or unknown type name counts as one component, so the result is never 0 and can be
// divided by.
unsigned components_of(const std::string* type) {
    if (type == nullptr) return 1;
    if (*type == "VEC2") return 2;
    if (*type == "VEC3") return 3;
    if (*type == "VEC4" || *type == "MAT2") return 4;
    if (*type == "MAT3") return 9;
    if (*type == "MAT4") return 16;
    return 1;
}

unsigned component_size(std::uint64_t type) {
    switch (type) {
        case 5120: case 5121: return 1;
        case 5122: case 5123: return 2;
        default: return 4;
    }
}

// Reads little-endian bytes at p, which need no alignment; the caller has checked that
// component_size(type) bytes are there. Normalized signed values are clamped because the lowest
// one overshoots: -128 / 127 is about -1.008 and becomes -1.
double decode_component(const std::uint8_t* p, std::uint64_t type, bool normalized) {
    switch (type) {
        case 5120: {
            const double x = static_cast<std::int8_t>(p[0]);
            return normalized ? std::max(x / 127.0, -1.0) : x;
        }
        case 5121: return normalized ? p[0] / 255.0 : p[0];
        case 5122: {
            const double x = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
            return normalized ? std::max(x / 32767.0, -1.0) : x;
        }
        case 5123: {
            const double x = static_cast<std::uint16_t>(p[0] | p[1] << 8);
            return normalized ? x / 65535.0 : x;
        }
        case 5125:
            return static_cast<double>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                       static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        case 5126: {
            const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                       static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        default: return static_cast<std::int8_t>(p[0]);
    }
}

}  // namespace

std::variant<AccessorData, std::string> read_accessor(const json::Value& doc, const std::vector<Bytes>& buffers,
                                                      std::uint64_t index) {
    const Value* acc = element(member(&doc, "accessors"), index);
    if (acc == nullptr) return "accessor " + std::to_string(index) + " missing";
    const std::uint64_t count = index_of(member(acc, "count")).value_or(0);
    const std::uint64_t type = index_of(member(acc, "componentType")).value_or(5126);
    AccessorData out;
    out.components = components_of(string_of(member(acc, "type")));
    const Value* norm = member(acc, "normalized");
    const bool normalized = norm != nullptr && norm->is_bool() && norm->as_bool();
    const std::string too_many = "accessor " + std::to_string(index) + " asks for more elements than its buffer holds";

    const std::optional<std::uint64_t> view_index = index_of(member(acc, "bufferView"));
    if (!view_index) {
        // Dividing the limit keeps count * components from overflowing. For VEC3 the largest count
        // let through is 16777216 / 3 = 5592405.
        if (count > kMaxZeroValues / out.components) return too_many;
        out.values.assign(static_cast<std::size_t>(count * out.components), 0.0);
        return out;
    }
    const Value* view = element(member(&doc, "bufferViews"), *view_index);
    const std::uint64_t buffer = index_of(member(view, "buffer")).value_or(0);
    if (buffer >= buffers.size()) return std::string("buffer missing");
    const Bytes& bytes = buffers[static_cast<std::size_t>(buffer)];
    // A buffer whose file could not be read is empty: say so, rather than
    // that the accessor asks for more than it holds.
    if (bytes.empty() && count > 0) return std::string("buffer missing");
    const unsigned size = component_size(type);
    std::uint64_t stride = index_of(member(view, "byteStride")).value_or(0);
    // Without a stated stride the elements are tightly packed: a VEC3 of 4-byte components steps
    // by 12.
    if (stride == 0) stride = std::uint64_t{size} * out.components;
    // A buffer of N bytes holds at most N / stride + 1 elements at any
    // start; a larger count reads zeros past the end, up to the bound on
    // memory that the file could never fill.
    if (count > bytes.size() / stride + 1 && count > kMaxZeroValues / out.components) return too_many;
    std::uint64_t start = 0;
    if (__builtin_add_overflow(index_of(member(view, "byteOffset")).value_or(0),
                               index_of(member(acc, "byteOffset")).value_or(0), &start))
        start = UINT64_MAX;
    out.values.assign(static_cast<std::size_t>(count * out.components), 0.0);
    for (std::uint64_t i = 0; i < count; ++i) {
        for (unsigned j = 0; j < out.components; ++j) {
            // Offsets come from the file and may be near 2^64: an overflow
            // means the bytes are not in the buffer.
            std::uint64_t at = 0, step = 0, end = 0;
            // The test is made per component, so an element may be read in part. With 20 bytes,
            // stride 12 and 4-byte VEC3 components, element 1 starts at 12: its first two
            // components end at 16 and 20 and are read, the third would end at 24 and stays 0.
            if (__builtin_mul_overflow(i, stride, &step) || __builtin_add_overflow(start, step, &at) ||
                __builtin_add_overflow(at, std::uint64_t{j} * size, &at) ||
                __builtin_add_overflow(at, std::uint64_t{size}, &end) || end > bytes.size())
                continue;
            out.values[static_cast<std::size_t>(i * out.components + j)] =
                decode_component(bytes.data() + at, type, normalized);
        }
    }
    return out;
}

}  // namespace tovu::gltf
