/*
 * Decodes TTM1 meshes from memory or from a file and looks parts up by name. read_ttm1_file loads
 * the bytes and hands them to parse_ttm1, which walks them front to back with one Ttm1Cursor, part
 * by part. The outcome is either a complete mesh or an error string; parts read before a failure
 * are discarded.
 */
#include "game/ttm1_mesh.h"

#include <cstring>

#include "platform/file_read.h"
#include "text/utf8.h"

namespace tovu::game {

namespace {

constexpr std::size_t kMaxMeshFileBytes = std::size_t{1} << 30;

class Ttm1Cursor {
public:
    explicit Ttm1Cursor(std::string_view b) : b_(b) {}
    std::size_t left() const { return b_.size() - pos_; }
    bool u32(std::uint32_t& out) {
        if (left() < 4) return false;
        out = 0;
        // Little-endian whatever the host: bytes 2C 01 00 00 give 300.
        for (int i = 3; i >= 0; --i) out = out << 8 | static_cast<unsigned char>(b_[pos_ + i]);
        pos_ += 4;
        return true;
    }
    bool f32(float& out) {
        std::uint32_t bits;
        if (!u32(bits)) return false;
        // Copies the bit pattern unchanged, so a NaN or infinity in the file reaches the mesh.
        std::memcpy(&out, &bits, 4);
        return true;
    }
    // Has no bounds check: the caller must first see that left() is not 0.
    std::uint8_t byte() { return static_cast<std::uint8_t>(b_[pos_++]); }
    // Up to n bytes; the position moves by n even past the end.
    std::string_view take(std::size_t n) {
        std::string_view out = b_.substr(std::min(pos_, b_.size()), std::min(n, left()));
        // Stopping at the end keeps the subtraction in left() from wrapping round.
        pos_ = std::min(pos_ + n, b_.size());
        return out;
    }

private:
    std::string_view b_;
    // Starts after the 4-byte tag and the 4-byte part count, so the input must hold at least 8
    // bytes.
    std::size_t pos_ = 8;
};

}  // namespace

std::variant<GameMesh, std::string> parse_ttm1(std::string_view bytes, std::string_view path) {
    if (bytes.size() < 8 || bytes.substr(0, 4) != "TTM1") return std::string(path) + ": not an TTM1 mesh";
    Ttm1Cursor in(bytes);
    std::uint32_t part_count = 0;
    for (int i = 3; i >= 0; --i) part_count = part_count << 8 | static_cast<unsigned char>(bytes[4 + i]);
    const std::string truncated = "truncated";
    GameMesh mesh;
    for (std::uint32_t p = 0; p < part_count; ++p) {
        // An inflated part count ends here once the bytes run out.
        if (in.left() == 0) return truncated;
        MeshPart part;
        const std::size_t name_len = in.byte();
        part.name = text::utf8_lossy(in.take(name_len));
        std::uint32_t v = 0, t = 0;
        if (!in.u32(v) || !in.u32(t)) return truncated;
        // A vertex is 3 + 2 + 3 floats, 32 bytes. The 64-bit product cannot wrap, and passing this
        // test means the f32 calls below cannot fail, so their results are ignored.
        if (std::uint64_t{v} * 32 > in.left()) return truncated;
        part.positions.resize(v);
        part.uvs.resize(v);
        part.normals.resize(v);
        for (std::uint32_t i = 0; i < v; ++i) {
            for (float& f : part.positions[i]) in.f32(f);
            for (float& f : part.uvs[i]) in.f32(f);
            for (float& f : part.normals[i]) in.f32(f);
        }
        // Three 4-byte indices make 12 bytes a triangle; this check likewise covers the unchecked
        // u32 calls.
        if (std::uint64_t{t} * 12 > in.left()) return truncated;
        part.triangles.reserve(t);
        for (std::uint32_t i = 0; i < t; ++i) {
            std::array<std::uint32_t, 3> tri{};
            for (std::uint32_t& k : tri) in.u32(k);
            // Later code indexes positions with these values directly.
            if (tri[0] < v && tri[1] < v && tri[2] < v) part.triangles.push_back(tri);
        }
        mesh.parts.push_back(std::move(part));
    }
    return mesh;
}

std::variant<GameMesh, std::string> read_ttm1_file(const std::string& path) {
    platform::FileReadResult file = platform::read_file(path, kMaxMeshFileBytes);
    if (!file.ok()) return path + ": " + *file.error;
    return parse_ttm1(file.bytes, path);
}

// Exact matches are tried over all parts first, so "arm" finds a part of that name even when
// "forearm" comes earlier.
std::int64_t find_part(const GameMesh& mesh, std::string_view name) {
    for (std::size_t i = 0; i < mesh.parts.size(); ++i)
        if (mesh.parts[i].name == name) return static_cast<std::int64_t>(i);
    for (std::size_t i = 0; i < mesh.parts.size(); ++i)
        if (mesh.parts[i].name.find(name) != std::string::npos) return static_cast<std::int64_t>(i);
    return -1;
}

}  // namespace tovu::game
