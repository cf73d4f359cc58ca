// The glTF and GLB model built-ins: the model as nested lists of numbers,
// and the text of the last failed read.
#include <algorithm>

#include "builtins/glb_error.h"
#include "gfx/image.h"
#include "gltf/model.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

template <class T>
Value glb_number_list(const std::vector<T>& xs) {
    std::vector<Value> items;
    items.reserve(xs.size());
    for (T x : xs) items.push_back(Value::number(static_cast<double>(x)));
    return Value::list(std::move(items));
}

Value glb_part_value(const gltf::Part& p) {
    const std::size_t faces = p.indices.size() / 3;
    std::vector<double> starts(faces), sizes(faces, 3.0);
    for (std::size_t f = 0; f < faces; ++f) starts[f] = 3.0 * static_cast<double>(f);
    std::vector<Value> fields;
    fields.reserve(9);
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

}  // namespace tovu::runtime
