// Models as generated modules, and Blender files through a stand-in
// Blender on a private PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "convert/convert_model.h"
#include "convert_fixture.h"

namespace convert_model_test {
namespace {

using namespace tovu::convert;
using namespace convert_fixture;
namespace fs = std::filesystem;

// The glTF tests convert the small two-mesh model of the fixture and compare long stretches of the
// generated text, so spacing and order count too. The Blender tests run convert_blend against a
// shell script placed on a private PATH: it answers the version probe, logs its arguments and
// usually copies the same model to the path named in the export script. convert_blend then imports
// that export, so its result has the same bindings as a direct conversion. SetUp must point PATH
// and TMPDIR into the test's folder before a conversion runs, and TearDown restores PATH and
// BLENDER.
TEST(ConvertGltf, NodesMeshesAndDrawFunctions) {
    const auto dir = fresh_dir("gltf");
    const std::string path = (dir / "ship.gltf").string();
    write_bytes(path, gltf_text());
    const Converted got = convert_gltf(path, "ship", true);
    ASSERT_TRUE(got.ok) << got.error;
    const std::string& t = got.text;
    EXPECT_NE(t.find("# source: " + path + "\n"), std::string::npos);
    // Each group of four numbers is one column of the matrix, so the translation 1, 2, 3 of node 1
    // shows up in the last group. The scale of node 2 sits on the diagonal. A node without a mesh
    // is still listed, with None.
    EXPECT_NE(t.find("\n\n# \u2500\u2500 nodes (name, mesh index, world-ish transform rows) "
                     "\u2500\u2500\n# node[0] \"Ship\" mesh=Some(0) T=[1.000,0.000,0.000,0.000 / "
                     "0.000,1.000,0.000,0.000 / 0.000,0.000,1.000,0.000 / 0.000,0.000,0.000,1.000]\n"
                     "# node[1] \"\" mesh=Some(1) T=[1.000,0.000,0.000,0.000 / 0.000,1.000,0.000,0.000 / "
                     "0.000,0.000,1.000,0.000 / 1.000,2.000,3.000,1.000]\n"
                     "# node[2] \"Empty\" mesh=None T=[2.000,0.000,0.000,0.000 / 0.000,2.000,0.000,0.000 / "
                     "0.000,0.000,2.000,0.000 / 0.000,0.000,0.000,1.000]\n\n"
                     "# mesh \"Cube.001\" \u2014 3 verts, 1 tris, material=Some(0)\n"
                     "bind ship_Cube_001_pos = blob_f32(\""),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("\nbind ship_Cube_001_nrm = blob_f32(\""), std::string::npos);
    // The model has no texture coordinates, so three vertices get two zeros each. Six numbers stay
    // a plain list although compression is on. The dot in "Cube.001" becomes an underscore to make
    // a valid name.
    EXPECT_NE(t.find("\nbind ship_Cube_001_uv = [0.0, 0.0, 0.0, 0.0, 0.0, 0.0]\nbind ship_Cube_001_idx = [0, 1, 2]\n"
                     "\n\u0e1f\u0e31\u0e07\u0e01\u0e4c\u0e0a\u0e31\u0e19 draw_ship_Cube_001(ox, oy, oz, scale) {\n"
                     "    bind P = ship_Cube_001_pos  bind I = ship_Cube_001_idx\n    bind n = len(I)\n"
                     "    bind k = 0\n    while k + 2 < n + 1 {\n"
                     "        bind a = list_get(I, k) * 3  bind b = list_get(I, k+1) * 3  bind c = list_get(I, k+2) "
                     "* 3\n"
                     "        bind ax = ox + list_get(P,a)*scale    bind ay = oy + list_get(P,a+1)*scale  bind az = "
                     "oz + list_get(P,a+2)*scale\n"),
              std::string::npos);
    // The unnamed mesh is called mesh1 after its index. It has no indices, and its three vertices
    // in order still count as one triangle.
    EXPECT_NE(t.find("        draw_line_3d(ax,ay,az, bx,by,bz)  draw_line_3d(bx,by,bz, cx,cy,cz)  "
                     "draw_line_3d(cx,cy,cz, ax,ay,az)\n        bind k = k + 3\n    }\n}\n\n"
                     "# mesh \"\" \u2014 3 verts, 1 tris, material=None\nbind ship_mesh1_pos = blob_f32(\""),
              std::string::npos);
    EXPECT_NE(t.find("\nbind ship_mesh1_nrm = blob_f32(\""), std::string::npos);  // default normals (0, 1, 0)
    // The combined function calls each mesh once in file order and passes its own arguments on
    // unchanged. Node transforms appear in the comments above but are not applied here, and the
    // node without a mesh adds no call.
    EXPECT_NE(t.find("\n}\n\n\u0e1f\u0e31\u0e07\u0e01\u0e4c\u0e0a\u0e31\u0e19 draw_ship(ox, oy, oz, scale) {\n"
                     "    draw_ship_Cube_001(ox, oy, oz, scale)\n    draw_ship_mesh1(ox, oy, oz, scale)\n}\n\n"
                     "# Example:\n# \u0e43\u0e0a\u0e49 \"ship.tovu\"\n"
                     "# \u2026 inside your loop: draw_ship(0,0,0, 1.0)  flush_3d()\n"),
              std::string::npos);
    // The last 13 characters are this ending exactly, so no extra blank line may follow the
    // example.
    EXPECT_EQ(t.substr(t.size() - 13), "  flush_3d()\n");
}

TEST(ConvertGltf, ImportErrorsPassUnchanged) {
    const auto dir = fresh_dir("gltf_err");
    const std::string path = (dir / "bad.glb").string();
    // The name says binary glTF but the bytes are broken JSON. The importer's own message has to
    // arrive without a path or other words in front.
    write_bytes(path, "{ not json");
    const Converted got = convert_gltf(path, "bad", true);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error.rfind("not a glTF file: ", 0), 0u) << got.error;
}

TEST(BlendExportScript, PathIsAnExactPythonLiteral) {
    EXPECT_EQ(blend_export_script("/tmp/a/tovu_blend_export.glb"),
              "import bpy; bpy.ops.export_scene.gltf(filepath='/tmp/a/tovu_blend_export.glb', export_format='GLB')");
    // The path goes inside a single-quoted Python string. A bare quote would end it early, a
    // backslash would start an escape and a raw newline is a syntax error, so each gets a
    // backslash form. Double quotes are escaped too, which Python accepts.
    EXPECT_EQ(blend_export_script("/t/it's \"q\"\\x\n.glb"),
              "import bpy; bpy.ops.export_scene.gltf(filepath='/t/it\\'s \\\"q\\\"\\\\x\\n.glb', export_format='GLB')");
}

class ConvertBlend : public testing::Test {
protected:
    void SetUp() override {
        // The running test's name goes into the folder name, so the tests of this class do not
        // share files.
        dir_ = fresh_dir(std::string("blend_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        // getenv returns null for an unset variable, and building a std::string from null is
        // undefined, hence the test first.
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        const char* b = std::getenv("BLENDER");
        // An unset BLENDER and an empty one both leave old_blender_ empty. This flag tells them
        // apart, so TearDown can unset the variable or set it back.
        had_blender_ = b != nullptr;
        old_blender_ = b ? b : "";
        ::unsetenv("BLENDER");
        // This becomes the whole PATH, so a Blender installed on the machine cannot be picked up.
        // It is also why the script calls sed and cp by absolute path.
        bin_ = dir_ / "bin";
        fs::create_directories(bin_);
        fs::create_directories(dir_ / "tmp");
        ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        ::setenv("PATH", bin_.c_str(), 1);
        write_bytes(dir_ / "model.gltf", gltf_text());
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        ::unsetenv("TMPDIR");
        if (had_blender_) ::setenv("BLENDER", old_blender_.c_str(), 1);
        else ::unsetenv("BLENDER");
    }
    // A stand-in that answers --version, records its arguments and writes
    // the model to the path the export script names (unless told to fail).
    void fake_blender(const std::string& name, int version_rc, const std::string& run_tail) {
        const fs::path p = bin_ / name;
        // The probe exits before anything is logged, so args and outs hold real export runs alone.
        // The fourth argument is the Python text, and sed cuts out what stands between the quotes
        // after filepath=. run_tail comes last and so decides both what is written to $out and the
        // exit status.
        write_bytes(p, "#!/bin/sh\n"
                       "if [ \"$1\" = --version ]; then echo 'Blender 4.2'; exit " +
                           std::to_string(version_rc) + "; fi\n"
                           "printf '%s\\n' \"$@\" >> '" + (dir_ / "args").string() + "'\n"
                           "out=$(printf '%s' \"$4\" | /usr/bin/sed \"s/.*filepath='\\([^']*\\)'.*/\\1/\")\n"
                           "echo \"$out\" >> '" + (dir_ / "outs").string() + "'\n" + run_tail);
        ::chmod(p.c_str(), 0755);
    }
    // This tail relies on $out, which the script has set just before it. The script then ends with
    // the status of cp.
    std::string copy_model() const { return "/usr/bin/cp '" + (dir_ / "model.gltf").string() + "' \"$out\"\n"; }
    // A file that was not written reads as an empty string, so the comparison in the test fails
    // instead of this helper.
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_, bin_;
    std::string old_path_, old_blender_;
    bool had_blender_ = false;
};

TEST_F(ConvertBlend, ExportsThroughBlenderIntoAPrivateFileEachTime) {
    fake_blender("blender", 0, copy_model());
    const std::string input = (dir_ / "ship.blend").string();
    const Converted a = convert_blend(input, "ship", true);
    ASSERT_TRUE(a.ok) << a.error;
    const Converted b = convert_blend(input, "ship", true);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_NE(a.text.find("bind ship_Cube_001_pos = "), std::string::npos);
    EXPECT_NE(a.text.find("draw_ship(0,0,0, 1.0)"), std::string::npos);
    const std::string args = read("args");
    // The log holds one argument per line and both runs are appended, so a prefix test looks at
    // the first run. It fixes the order of the arguments, on which the script's use of $4 depends.
    EXPECT_EQ(args.rfind("-b\n" + input + "\n--python-expr\nimport bpy; bpy.ops.export_scene.gltf(filepath='", 0), 0u)
        << args;
    std::istringstream outs(read("outs"));
    std::string first, second;
    std::getline(outs, first);
    std::getline(outs, second);
    EXPECT_NE(first, second);
    for (const std::string& out : {first, second}) {
        EXPECT_EQ(fs::path(out).filename(), "tovu_blend_export.glb");
        // The file name is fixed, so the runs are kept apart by a folder of their own one level
        // below TMPDIR.
        EXPECT_EQ(fs::path(out).parent_path().parent_path(), dir_ / "tmp");
        EXPECT_FALSE(fs::exists(out)) << "the export is removed after a good conversion";
    }
    // The source line names the temporary export that was imported, not the .blend file the user
    // gave.
    EXPECT_NE(a.text.find("# source: " + first + "\n"), std::string::npos);
    EXPECT_NE(b.text.find("# source: " + second + "\n"), std::string::npos);
}

TEST_F(ConvertBlend, ProgramChoiceAndFailures) {
    const std::string input = (dir_ / "x.blend").string();
    // Nothing on PATH: the message says how to get Blender.
    EXPECT_EQ(convert_blend(input, "x", true).error, kNoBlender);
    // A blender whose --version fails does not count; blender.exe is next.
    fake_blender("blender", 1, copy_model());
    // The failing blender is passed over and blender.exe does not exist yet, so the result is the
    // same as with nothing installed.
    EXPECT_EQ(convert_blend(input, "x", true).error, kNoBlender);
    // The failing blender stays in bin, so this also shows that the search goes on to the next
    // name. An export run that ends with status 3 counts as no export.
    fake_blender("blender.exe", 0, "exit 3\n");
    EXPECT_EQ(convert_blend(input, "x", true).error, kBlenderNoExport);
    // Status 0 is not enough: without a file at the requested path the error is the same.
    fake_blender("blender.exe", 0, "exit 0\n");
    EXPECT_EQ(convert_blend(input, "x", true).error, kBlenderNoExport);
    // $BLENDER wins without a probe; empty counts as unset.
    ::setenv("BLENDER", (dir_ / "missing-blender").c_str(), 1);
    // A working blender.exe is still on PATH, yet the named program is tried and its start error
    // reported, with no fallback.
    const std::string err = convert_blend(input, "x", true).error;
    EXPECT_EQ(err, "failed to run Blender (" + (dir_ / "missing-blender").string() + "): No such file or directory");
    ::setenv("BLENDER", "", 1);
    // With an empty value the search returns to PATH and finds blender.exe, whose tail still exits
    // 0 without writing, hence this error again.
    EXPECT_EQ(convert_blend(input, "x", true).error, kBlenderNoExport);
    // Failures leave no temporary folders behind.
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    // A bad export keeps the file for the user to look at.
    fake_blender("blender.exe", 0, "echo junk > \"$out\"\n");
    // The run succeeds and leaves a file, so the failure now comes from the importer, and the
    // export's folder remains under tmp.
    const Converted bad = convert_blend(input, "x", true);
    EXPECT_EQ(bad.error.rfind("not a glTF file: ", 0), 0u) << bad.error;
    EXPECT_FALSE(fs::is_empty(dir_ / "tmp"));
}

}  // namespace
}  // namespace convert_model_test
