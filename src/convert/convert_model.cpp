/*
 * Builds module text from an imported glTF model, and reaches that same path for .blend files by
 * letting Blender write a GLB first. convert_blend finds the program, makes a temporary folder,
 * runs the export script and passes the result to convert_gltf. That function writes node
 * comments, then for each mesh four arrays and a draw function, and last a function calling those
 * in mesh order. convert_gltf and mesh_draw_fn build the array and function names separately from
 * ident and mesh name, so the two must agree.
 */
#include "convert/convert_model.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "physics/gltf_model.h"
#include "platform/process_runner.h"
#include "text/utf8.h"

namespace tovu::convert {

namespace {

// Opens a function definition in the generated module; the SVG converter writes the same code
// points inline, so a change belongs in both places.
const char* const kFnWord = "\u0e1f\u0e31\u0e07\u0e01\u0e4c\u0e0a\u0e31\u0e19";
const char* const kUseWord = "\u0e43\u0e0a\u0e49";

template <class T>
std::string optional_index(const std::optional<T>& k) {
    return k ? "Some(" + std::to_string(*k) + ")" : std::string("None");
}

// Prints the sixteen matrix values in stored order, group g and place k coming from g * 4 + k: g =
// 1, k = 2 is element 6. The result is a comment in the module, so it moves no vertex.
std::string node_line(std::size_t i, const physics::GltfNode& node) {
    std::string t;
    for (int g = 0; g < 4; ++g) {
        if (g) t += " / ";
        for (int k = 0; k < 4; ++k) {
            if (k) t += ",";
            t += fixed3(node.matrix[static_cast<std::size_t>(g * 4 + k)]);
        }
    }
    return "# node[" + std::to_string(i) + "] \"" + node.name + "\" mesh=" + optional_index(node.mesh) + " T=[" + t +
           "]\n";
}

// Writes a function that draws each triangle as three lines. It reads the `_pos` and `_idx` arrays
// by name, so they must be bound under the same base.
std::string mesh_draw_fn(const std::string& ident, const std::string& mesh) {
    const std::string base = ident + "_" + mesh;
    std::string out = "\n";
    out += std::string(kFnWord) + " draw_" + base + "(ox, oy, oz, scale) {\n";
    out += "    bind P = " + base + "_pos  bind I = " + base + "_idx\n";
    out += "    bind n = len(I)\n";
    out += "    bind k = 0\n";
    out += "    while k + 2 < n + 1 {\n";
    // An index counts vertices while the position list counts floats, hence the * 3: vertex 7 has
    // x, y and z at 21, 22 and 23.
    out += "        bind a = list_get(I, k) * 3  bind b = list_get(I, k+1) * 3  bind c = list_get(I, k+2) * 3\n";
    for (const char v : {'a', 'b', 'c'}) {
        const std::string s(1, v);
        out += "        bind " + s + "x = ox + list_get(P," + s + ")*scale    bind " + s + "y = oy + list_get(P," + s +
               "+1)*scale  bind " + s + "z = oz + list_get(P," + s + "+2)*scale\n";
    }
    out += "        draw_line_3d(ax,ay,az, bx,by,bz)  draw_line_3d(bx,by,bz, cx,cy,cz)  draw_line_3d(cx,cy,cz, ax,ay,az)\n";
    out += "        bind k = k + 3\n";
    out += "    }\n";
    out += "}\n";
    out += "\n";
    return out;
}

// Each byte is looked at once, so an added backslash is not escaped again: C:\a'b becomes
// 'C:\\a\'b'. Without this a quote or backslash in the path would end the literal or change what
// it denotes.
std::string python_literal(std::string_view s) {
    std::string out = "'";
    for (const char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out + "'";
}

bool runs_cleanly(const std::string& program) {
    const platform::ProcessResult r = platform::run_process({program, "--version"});
    return r.started && r.exit_code == 0;
}

}  // namespace

Converted convert_gltf(const std::string& path, const std::string& ident, bool compress) {
    physics::GltfImport imported = physics::gltf_import_mesh(path);
    if (auto* err = std::get_if<std::string>(&imported)) return Converted::failure(std::move(*err));
    const physics::GltfModel& model = std::get<physics::GltfModel>(imported);

    std::string out = generated_header("glTF model (geometry + nodes)", path);
    out += "# \u2500\u2500 nodes (name, mesh index, world-ish transform rows) \u2500\u2500\n";
    for (std::size_t i = 0; i < model.nodes.size(); ++i) out += node_line(i, model.nodes[i]);
    out += "\n";
    std::vector<std::string> calls;
    for (std::size_t j = 0; j < model.meshes.size(); ++j) {
        const physics::GltfMesh& mesh = model.meshes[j];
        // The fallback uses the mesh's position, so a nameless third mesh becomes "mesh2"; the
        // comment line below still shows the empty name.
        const std::string name = convert_ident(mesh.name.empty() ? "mesh" + std::to_string(j) : mesh.name);
        out += "# mesh \"" + mesh.name + "\" \u2014 " + std::to_string(mesh.vertices.size()) + " verts, " +
               std::to_string(mesh.indices.size() / 3) + " tris, material=" + optional_index(mesh.material) + "\n";
        std::vector<float> pos, nrm, uv;
        pos.reserve(mesh.vertices.size() * 3);
        nrm.reserve(mesh.vertices.size() * 3);
        uv.reserve(mesh.vertices.size() * 2);
        for (const physics::SkinVertex& v : mesh.vertices) {
            pos.insert(pos.end(), {v.position.x, v.position.y, v.position.z});
            nrm.insert(nrm.end(), {v.normal.x, v.normal.y, v.normal.z});
            uv.insert(uv.end(), {v.uv[0], v.uv[1]});
        }
        const std::vector<std::int32_t> idx(mesh.indices.begin(), mesh.indices.end());
        const std::string base = ident + "_" + name;
        out += emit_f32_array(base + "_pos", pos, compress);
        out += emit_f32_array(base + "_nrm", nrm, compress);
        out += emit_f32_array(base + "_uv", uv, compress);
        out += emit_i32_array(base + "_idx", idx, compress);
        out += mesh_draw_fn(ident, name);
        calls.push_back("draw_" + base + "(ox, oy, oz, scale)");
    }
    out += std::string(kFnWord) + " draw_" + ident + "(ox, oy, oz, scale) {\n";
    for (const std::string& call : calls) out += "    " + call + "\n";
    out += "}\n\n";
    out += "# Example:\n";
    out += "# " + std::string(kUseWord) + " \"" + ident + ".tovu\"\n";
    out += "# \u2026 inside your loop: draw_" + ident + "(0,0,0, 1.0)  flush_3d()\n";
    return Converted::module(std::move(out));
}

std::string blend_export_script(const std::string& glb) {
    return "import bpy; bpy.ops.export_scene.gltf(filepath=" + python_literal(glb) + ", export_format='GLB')";
}

std::string find_blender() {
    // $BLENDER is returned without a trial run, so a wrong value first shows when convert_blend
    // fails to start it; a value that is not valid UTF-8 is passed over for the two fixed names.
    if (const char* env = std::getenv("BLENDER"); env && *env && text::utf8_valid(env)) return env;
    for (const char* program : {"blender", "blender.exe"}) {
        if (runs_cleanly(program)) return program;
    }
    return {};
}

Converted convert_blend(const std::string& path, const std::string& ident, bool compress) {
    const std::string program = find_blender();
    if (program.empty()) return Converted::failure(kNoBlender);

    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return Converted::failure("no temporary folder: " + ec.message());
    // mkdtemp needs the six X at the end and overwrites them in place, so folder holds the real
    // name only after the call.
    std::string folder = (tmp / "tovu_blend_XXXXXX").string();
    if (!::mkdtemp(folder.data())) return Converted::failure("no temporary folder: " + std::string(std::strerror(errno)));
    const std::string glb = (std::filesystem::path(folder) / kBlendExportName).string();

    // Blender works through its arguments in order, so the file must come before the script that
    // exports it.
    const platform::ProcessResult run =
        platform::run_inherited({program, "-b", path, "--python-expr", blend_export_script(glb)});
    if (!run.started) {
        std::filesystem::remove_all(folder, ec);
        return Converted::failure("failed to run Blender (" + program + "): " + run.error);
    }
    // Exit code 0 alone is not enough: the export must also exist. ec keeps the clean-up from
    // throwing; its outcome is not looked at.
    if (run.exit_code != 0 || !std::filesystem::exists(glb, ec)) {
        std::filesystem::remove_all(folder, ec);
        return Converted::failure(kBlenderNoExport);
    }
    // A failed import keeps the export, so the user can look at what
    // Blender wrote.
    Converted got = convert_gltf(glb, ident, compress);
    if (got.ok) std::filesystem::remove_all(folder, ec);
    return got;
}

}  // namespace tovu::convert
