/*
 * Drives a whole body session from outside: parameters and sources go in, a preview or simulation
 * builds state from them, and exports or project text come out. The session keeps its mesh, rest
 * state and simulation between calls, so order matters: most commands need an earlier step and
 * answer with a text when it is absent. The tests fix which state a parameter change discards, how
 * source values are limited, and that failed commands leave the session alone. The last test turns
 * to reading model files, where a result is either a model or an error text.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "body/kit.h"
#include "body/model.h"

namespace tovu::body {
namespace {

// Shared by the tests that really build a mesh or start a simulation; the others use a default
// session, since they just read and write settings.
BodyKit coarse_kit() {
    BodyKit k;
    k.param_set("sr", 8000);
    k.param_set("margin", 8);
    k.param_set("up", 1);
    k.param_set("steps", 50);
    return k;
}

TEST(BodyKitSession, WhatEachParameterDrops) {
    BodyKit k = coarse_kit();
    k.src_add(0, 1, 0.3f, 0, 220);
    ASSERT_TRUE(k.preview().ok);
    ASSERT_TRUE(std::holds_alternative<std::uint64_t>(k.sim_begin()));
    // The two flags say what must still be there after the change. Smoothing keeps both states,
    // mic_sep and tension cost the simulation alone, and c_body discards the rest state as well.
    struct Case { const char* name; double v; bool rest, sim; } cases[] = {
        {"smooth", 2, true, true}, {"mic_sep", 0.2, true, false}, {"tension", 1, true, false}, {"c_body", 1.5, false, false}};
    for (const auto& c : cases) {
        // A change that dropped something leaves nothing for the next case to test, so the
        // simulation is started again first. After the smooth case both are still present and this
        // is skipped.
        if (!k.rest || !k.sim) {
            ASSERT_TRUE(std::holds_alternative<std::uint64_t>(k.sim_begin())) << c.name;
        }
        EXPECT_TRUE(k.param_set(c.name, c.v));
        EXPECT_EQ(k.rest.has_value(), c.rest) << c.name;
        EXPECT_EQ(k.sim.has_value(), c.sim) << c.name;
    }
    EXPECT_FALSE(k.param_set("bogus", 1));
}

TEST(BodyKitSession, SourcesAndJoints) {
    BodyKit k;
    // An unknown waveform 7 falls back to 0 and a frequency of 0.5 is raised to 1. The return
    // value is the index of the new source.
    EXPECT_EQ(k.src_add(0, 1, 0, 7, 0.5f), 0u);
    EXPECT_EQ(k.sources[0].waveform, 0);
    EXPECT_FLOAT_EQ(k.sources[0].freq, 1);
    k.src_add(0, 1, 0, 1, 300);
    EXPECT_TRUE(k.src_set(1, "start", -3));
    EXPECT_EQ(k.src_get(1, "start"), 0);
    // A fractional waveform is cut down to its whole part, and infinity, which has no integer
    // form, becomes 0.
    EXPECT_TRUE(k.src_set(1, "wave", 1.9));
    EXPECT_EQ(k.src_get(1, "wave"), 1);
    EXPECT_TRUE(k.src_set(1, "wave", INFINITY));
    EXPECT_EQ(k.src_get(1, "wave"), 0);
    // An unknown field name reads as 0, so a caller can't tell it from a field that really holds
    // 0.
    EXPECT_EQ(k.src_get(1, "w"), 0);
    k.src_del(0);
    // Deleting shifts the later sources down by one, but names are not renumbered: the source now
    // at index 0 is still called src1. Indices held from before a deletion are stale.
    EXPECT_EQ(k.sources[0].name, "src1");
    // An unknown joint gives -1 and adds no source, as the unchanged count shows.
    EXPECT_EQ(k.src_at_joint("nobody", 0, 220), -1);
    EXPECT_EQ(k.sources.size(), 1u);
    EXPECT_EQ(body_humanoid_build(k).size(), 21u);
}

TEST(BodyKitSession, FailuresLeaveTheSessionAsItWas) {
    BodyKit k = coarse_kit();
    EXPECT_EQ(k.export_mesh("a.obj").text, "no mesh to export; simulate or preview first");
    EXPECT_EQ(k.mesh_update().text, "no simulation running");
    EXPECT_EQ(k.export_wav("a.wav").text, "run the simulation to completion first");
    EXPECT_EQ(k.listen_finish("a.wav").text, "start listening first");
    EXPECT_EQ(std::get<std::string>(k.listen_begin()), "no mesh to listen to; preview a body or simulate first");
    EXPECT_EQ(k.crease_detect().text, "simulate first: creases come from the pressure field");
    EXPECT_EQ(k.crease_apply().text, "find creases first");
    EXPECT_EQ(k.detail_reset().text, "no detail to remove");
    EXPECT_EQ(k.crease_export("c.json").text, "no creases to export; find creases first");
    // From here a mesh exists, so the export gets past its first check and reaches the one on the
    // file format.
    ASSERT_TRUE(k.preview().ok);
    EXPECT_EQ(k.export_mesh("a.ply").text, "export format must be .obj, .stl or .glb");
    EXPECT_EQ(k.project_load("{}").text, "missing params");
    // The first text parses but lacks its params, while this one isn't valid JSON. Neither may
    // touch the session, which is why the mesh is looked up next.
    EXPECT_FALSE(k.project_load("{").ok);
    EXPECT_TRUE(k.mesh.has_value());
    // Compares the last eight characters. The text must be at least that long, or the unsigned
    // subtraction wraps and substr throws.
    EXPECT_EQ(k.grid_info().substr(k.grid_info().size() - 8), " 82.5 mm");
}

TEST(BodyKitSession, ProjectTextRoundTrip) {
    BodyKit k;
    k.param_set("height", 2.0);
    k.src_add(0.1f, 1.2f, 0, 2, 440);
    std::string text = k.project_save();
    EXPECT_NE(text.find("\n  \"model\": null,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  \"parts\": null,\n"), std::string::npos);
    BodyKit other;
    ASSERT_TRUE(other.project_load(text).ok);
    // Exact equality is wanted: every parameter must come back from the text as the same double.
    EXPECT_EQ(other.params, k.params);
    ASSERT_EQ(other.sources.size(), 1u);
    EXPECT_EQ(other.sources[0].waveform, 2);
    EXPECT_FALSE(other.model_in_use);
}

TEST(BodyModelFiles, ObjFacesAndTmsh) {
    // The quad splits into two triangles, and the negative face, counted from the four vertices
    // read so far, adds a third. The face naming vertex 9 is dropped without failing the file, so
    // 3 * 9 = 27 floats remain. The carriage return and the normal line must not disturb the
    // reading.
    auto obj = body_model_from_obj("v 0 0 0\nv 1 0 0\nv 1 1 0\r\nv 0 1 0\nvn 0 0 1\nf 1/1/1 2/2/2 3/3/3 4/4/4\n"
                                   "f -3 -2 -1\nf 1 2 9\nv 1 2\n", "m.obj");
    ASSERT_TRUE(std::holds_alternative<BodyModel>(obj)) << std::get<std::string>(obj);
    const BodyModel& m = std::get<BodyModel>(obj);
    ASSERT_EQ(m.parts.size(), 1u);
    EXPECT_EQ(m.parts[0].name, "obj");
    EXPECT_EQ(m.parts[0].positions.size(), 27u);  // two fan triangles and the negative one
    EXPECT_EQ(m.parts[0].positions[24], 0.0f);    // (-1) is vertex 3: (0, 1, 0)
    EXPECT_EQ(m.parts[0].positions[25], 1.0f);
    EXPECT_EQ(std::get<std::string>(body_model_from_obj("v 0 0 0\n", "n.obj")), "n.obj: no triangles");
    EXPECT_EQ(std::get<std::string>(body_model_from_tmsh(std::string(15, 'x'), "t.tmesh")), "t.tmesh: not an TMSH file");
    // The length is given because the text contains zero bytes; without it the string would end
    // after the first four letters.
    std::string empty("TMSH\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    EXPECT_EQ(std::get<std::string>(body_model_from_tmsh(empty, "t.tmesh")), "t.tmesh: no triangles");
    std::string one = empty;
    // Byte 12 is the low byte of the triangle count. Setting it to 1 promises a triangle that
    // isn't there, which turns the error from no triangles to truncated.
    one[12] = 1;
    EXPECT_EQ(std::get<std::string>(body_model_from_tmsh(one, "t.tmesh")), "t.tmesh: truncated");
    EXPECT_EQ(std::get<std::string>(body_model_load_file("a.ply")), "unsupported mesh format: a.ply");
    for (const char* prop : {"Ground_Plane", "studio light", "Starfish"}) EXPECT_TRUE(model_is_prop_name(prop)) << prop;
    EXPECT_FALSE(model_is_prop_name("Torso"));
    long long i = 0;
    // Only the number before the first slash matters, and it is returned as written, still counted
    // from 1. A lone minus sign is not a number.
    EXPECT_TRUE(obj_face_token_index("4//7", i));
    EXPECT_EQ(i, 4);
    EXPECT_FALSE(obj_face_token_index("x", i));
    EXPECT_FALSE(obj_face_token_index("-", i));
}

}  // namespace
}  // namespace tovu::body
