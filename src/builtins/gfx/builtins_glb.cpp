// The glTF and GLB model built-ins: the model as nested lists of numbers,
// and the text of the last failed read.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "builtins/gfx/glb_error.h"
#include "gfx/image.h"
#include "gltf/model.h"
#include "platform/file_read.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

// Turns any vector of numbers into a script list. The cast to double is needed because script
// numbers are doubles; an empty vector gives an empty list.
template <class T>
Value glb_number_list(const std::vector<T>& xs) {
    std::vector<Value> items;
    items.reserve(xs.size());
    for (T x : xs) items.push_back(Value::number(static_cast<double>(x)));
    return Value::list(std::move(items));
}

Value glb_part_value(const gltf::Part& p) {
    // Every face is a triangle, so the starts and sizes are made up here instead of being read
    // from the part: 12 indices give 4 faces with starts 0, 3, 6, 9 and sizes 3, 3, 3, 3. The
    // division drops an incomplete last group.
    const std::size_t faces = p.indices.size() / 3;
    std::vector<double> starts(faces), sizes(faces, 3.0);
    for (std::size_t f = 0; f < faces; ++f) starts[f] = 3.0 * static_cast<double>(f);
    std::vector<Value> fields;
    fields.reserve(9);
    // Scripts find these nine fields by position, so their order is part of the built-in's
    // interface. A new field belongs at the end.
    fields.push_back(Value::str(p.name));
    fields.push_back(glb_number_list(p.xs));
    fields.push_back(glb_number_list(p.ys));
    fields.push_back(glb_number_list(p.zs));
    fields.push_back(glb_number_list(p.indices));
    fields.push_back(glb_number_list(starts));
    fields.push_back(glb_number_list(sizes));
    fields.push_back(glb_number_list(p.face_colors));
    fields.push_back(glb_number_list(p.corner_uvs));
    return Value::list(std::move(fields));
}

gltf::ReadOptions glb_read_options() {
    gltf::ReadOptions options;
    // The model reader gets its image decoder as a callback. A picture that cannot be decoded is
    // answered with nullopt, which leaves it to the reader to decide what happens to the model.
    options.decode_image = [](std::string_view bytes) -> std::optional<gltf::Texture> {
        gfx::ImageResult r = gfx::decode_image(bytes);
        if (!r.image) return std::nullopt;
        return gltf::Texture{r.image->width, r.image->height, std::move(r.image->rgba)};
    };
    return options;
}

}  // namespace

BuiltinResult builtin_glb_read(Interpreter&, Args& args) {
    std::string path = arg_text(args, 0);
    std::replace(path.begin(), path.end(), '\\', '/');
    gltf::ReadResult r = gltf::read_glb(path, glb_read_options());
    // The result holds either an error text or the parts. On failure the text is stored for
    // glb_error and the script gets an empty list; on success the stored text is not touched here.
    if (auto* err = std::get_if<std::string>(&r)) {
        glb_set_last_error(std::move(*err));
        return Value::list(std::vector<Value>{});
    }
    const auto& parts = std::get<std::vector<gltf::Part>>(r);
    std::vector<Value> out;
    out.reserve(parts.size());
    for (const gltf::Part& p : parts) out.push_back(glb_part_value(p));
    return Value::list(std::move(out));
}

BuiltinResult builtin_glb_error(Interpreter&, Args&) { return Value::str(glb_error_text()); }

// A mesh file as [height, xs, ys, zs, indices, colours]: corners whose twelve
// coordinate bytes agree become one vertex (so 0.0 and -0.0 stay apart), and
// any problem with the file answers the empty list.
BuiltinResult builtin_tmesh_bin_read(Interpreter&, Args& args) {
    std::string path = arg_text(args, 0);
    std::replace(path.begin(), path.end(), '\\', '/');
    // A mesh file larger than this is treated as unreadable rather than read whole.
    constexpr std::size_t kMaxMeshFile = std::size_t{1} << 30;
    platform::FileReadResult file = platform::read_file(path, kMaxMeshFile);
    const std::string& b = file.bytes;
    // The length is tested before the four-byte mark, and it also guarantees that the header
    // fields read below at offsets 8 and 12 exist.
    if (!file.ok() || b.size() < 16 || b.compare(0, 4, "TMSH") != 0) return Value::list(std::vector<Value>{});
    // Reads four bytes as little-endian on any machine, starting with the highest: 01 02 00 00
    // gives 2 * 256 + 1 = 513. The cast to uint8_t stops a byte of 0x80 or more from being
    // sign-extended.
    auto u32_at = [&](std::size_t off) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[off + static_cast<std::size_t>(i)]);
        return v;
    };
    // A triangle record takes 39 bytes: three corners of 12 and three colour bytes. The stated
    // count is limited to the records that fit: a 94-byte file holds (94 - 16) / 39 = 2, even if
    // its header says 5. This keeps every later read inside the buffer and the reserves in
    // proportion to the file.
    const std::size_t n = std::min<std::size_t>(u32_at(12), (b.size() - 16) / 39);
    std::vector<Value> xs, ys, zs, indices, colours;
    indices.reserve(3 * n);
    colours.reserve(n);
    // The keys are views into the file's bytes, not copies, so that buffer must stay alive and
    // unchanged while the map is in use.
    std::unordered_map<std::string_view, std::size_t> seen;
    for (std::size_t t = 0; t < n; ++t) {
        const std::size_t rec = 16 + 39 * t;
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t at = rec + 12 * c;
            // xs.size() is the index a new vertex is about to take, which holds only while xs, ys
            // and zs grow together. For a known corner the stored index is kept: if a second
            // triangle shares corners 1 and 2 of the first, just one vertex, 3, is added.
            auto [it, fresh] = seen.try_emplace(std::string_view(b).substr(at, 12), xs.size());
            if (fresh) {
                xs.push_back(Value::number(static_cast<double>(std::bit_cast<float>(u32_at(at)))));
                ys.push_back(Value::number(static_cast<double>(std::bit_cast<float>(u32_at(at + 4)))));
                zs.push_back(Value::number(static_cast<double>(std::bit_cast<float>(u32_at(at + 8)))));
            }
            indices.push_back(Value::number(static_cast<double>(it->second)));
        }
        const auto byte = [&](std::size_t off) { return static_cast<double>(static_cast<std::uint8_t>(b[off])); };
        // Packs red, green and blue into one number: 255, 128, 0 gives 16711680 + 32768 + 0 =
        // 16744448.
        colours.push_back(Value::number(byte(rec + 36) * 65536.0 + byte(rec + 37) * 256.0 + byte(rec + 38)));
    }
    std::vector<Value> out;
    out.reserve(6);
    out.push_back(Value::number(static_cast<double>(std::bit_cast<float>(u32_at(8)))));
    out.push_back(Value::list(std::move(xs)));
    out.push_back(Value::list(std::move(ys)));
    out.push_back(Value::list(std::move(zs)));
    out.push_back(Value::list(std::move(indices)));
    out.push_back(Value::list(std::move(colours)));
    return Value::list(std::move(out));
}

}  // namespace tovu::runtime
