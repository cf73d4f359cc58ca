// Script Synth and Script FX: voices, bends, release, knobs carried over a
// recompile, the load commands, the saved state and what the factory and the
// project loader build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "daw/inst/instrument_factory.h"
#include "daw/project/doc.h"
#include "daw/project/load.h"
#include "daw/script/script_devices.h"

using namespace tovu::daw;

namespace {

// Drives the script synth and script effect through their public calls: a source is compiled or
// loaded, notes or knob values go in, a block comes out, and samples, query strings and command
// results are compared. synth_of hands over a synth whose source has compiled, and render_frames
// reads its interleaved stereo output. The devices keep voices, knobs, path and last error between
// calls, so the order of calls inside a test is part of what it checks. A command answers {1.0}
// when it took effect and an empty list when it was refused. The later tests save a device as its
// config string and rebuild it through the project loader's entry points.
std::unique_ptr<ScriptSynth> synth_of(const char* src, float sr = 1000.0f) {
    auto s = std::make_unique<ScriptSynth>(sr);
    EXPECT_EQ(s->compile(src), "");
    return s;
}

// Frame i sits at 2 * i (left) and 2 * i + 1 (right), so b[6] and b[7] in the tests are the fourth
// frame. The block starts zeroed on each call, so nothing from an earlier render is in the result.
std::vector<float> render_frames(Instrument& inst, std::size_t frames) {
    std::vector<float> block(2 * frames, 0.0f);
    inst.render(block);
    return block;
}

TEST(ScriptSynth, FromTheFactoryItIsSilentUntilASourceLoads) {
    auto inst = make_instrument("script", 48000.0f);
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->name(), "Script Synth");
    // Notes and unknown knobs must be harmless before a source is loaded: no knob appears and 16
    // frames stay 32 zeros.
    inst->note_on(60, 1.0f);
    inst->set_param("cut", 0.3f);
    EXPECT_TRUE(inst->params().empty());
    EXPECT_EQ(render_frames(*inst, 16), std::vector<float>(32, 0.0f));
    EXPECT_EQ(inst->command("load_source", {}, "param cut 0.5\nout = cut"), std::vector<double>{1.0});
    ASSERT_EQ(inst->params().size(), 1u);
    EXPECT_EQ(inst->get_param("cut"), 0.5f);
    EXPECT_EQ(inst->command("bogus", {}, ""), std::vector<double>{});
}

TEST(ScriptSynth, HalfGainOutputsAndChannels) {
    struct Case {
        const char* src;
        float left, right;
    } cases[] = {
        {"out = 1", 0.5f, 0.5f},
        {"out_l = 1", 0.5f, 0.0f},
        {"out = 1\nout_l = 1", 1.0f, 0.5f},
        {"out_r = vel", 0.0f, 0.4f},
    };
    // A voice is mixed at half gain, and on a synth `out` adds to the per-side outputs: with out =
    // 1 and out_l = 1 the left is (1 + 1) * 0.5 = 1.0 and the right 0.5.
    for (const Case& c : cases) {
        auto s = synth_of(c.src);
        s->note_on(60, 0.8f);
        const auto b = render_frames(*s, 4);
        EXPECT_FLOAT_EQ(b[6], c.left) << c.src;
        EXPECT_FLOAT_EQ(b[7], c.right) << c.src;
    }
}

TEST(ScriptSynth, NinthNoteStealsTheOldestAndNoteOffReleasesEveryStrike) {
    auto s = synth_of("out = note / 1000");
    for (int k = 0; k < 8; ++k) s->note_on(static_cast<std::uint8_t>(60 + k), 1.0f);
    EXPECT_EQ(s->active_voices(), 8u);
    // All eight voices are taken by notes 60 to 67, so this strike takes over the voice of 60.
    // What remains is 61 to 67 plus 90: 0.5 * (448 + 90) / 1000 = 0.269.
    s->note_on(90, 1.0f);
    auto b = render_frames(*s, 1);
    float expect = 0.0f;
    for (int k = 1; k < 8; ++k) expect += 0.5f * static_cast<float>(60 + k) / 1000.0f;
    expect += 0.5f * 90.0f / 1000.0f;
    EXPECT_NEAR(b[0], expect, 1e-5f);

    // Striking one key twice uses two voices, each giving 0.5. A note_off that released just one
    // of them would leave 0.5 instead of 0.
    auto twice = synth_of("out = gate");
    twice->note_on(60, 1.0f);
    twice->note_on(60, 1.0f);
    EXPECT_FLOAT_EQ(render_frames(*twice, 1)[0], 1.0f);
    twice->note_off(60);
    EXPECT_FLOAT_EQ(render_frames(*twice, 1)[0], 0.0f);
}

TEST(ScriptSynth, BendJumpsWhenFreshAndGlidesOverOneBlockLater) {
    auto s = synth_of("out = note / 100");
    s->note_on(60, 1.0f);
    // No block has been rendered since the strike, so the bend applies at once: the first frame
    // already plays 62.
    s->note_bend(60, 2.0f);
    auto b = render_frames(*s, 4);
    EXPECT_NEAR(b[0], 0.5f * 0.62f, 1e-6f);
    // From 62 back to 60 over four frames is 0.5 a frame, and the first frame is already one step
    // in: 61.5, then 60 at the fourth.
    s->note_bend(60, 0.0f);
    b = render_frames(*s, 4);
    EXPECT_NEAR(b[0], 0.5f * 0.615f, 1e-6f);
    EXPECT_NEAR(b[6], 0.5f * 0.60f, 1e-6f);
    // A released voice ignores bends.
    s->note_off(60);
    s->note_bend(60, 12.0f);
    // The source does not read gate, so the released voice still sounds and its pitch can be
    // measured.
    EXPECT_NEAR(render_frames(*s, 2)[0], 0.5f * 0.60f, 1e-6f);
}

TEST(ScriptSynth, ReleasedVoiceEndsAfterAQuarterSecondOfSilence) {
    auto s = synth_of("out = osc(freq) * adsr(gate, 0.01, 0.1, 0.7, 0.3)", 8000.0f);
    s->note_on(69, 1.0f);
    render_frames(*s, 8000 * 3);
    EXPECT_EQ(s->active_voices(), 1u);  // held notes never end
    s->note_off(69);
    int blocks = 0;
    // At 8000 Hz a block of 80 frames lasts 10 ms, so 25 blocks are the quarter second and 200 are
    // two seconds. The cap of 1000 ends the loop if the voice never does.
    while (s->active_voices() > 0 && blocks < 1000) {
        render_frames(*s, 80);
        ++blocks;
    }
    EXPECT_GT(blocks, 25);  // quiet for more than 0.25 s first
    EXPECT_LT(blocks, 200);
}

TEST(ScriptSynth, RecompileKeepsKnobsByNameAndAFailureKeepsTheOldSound) {
    auto s = synth_of("param cut 0.5\nparam gone 0.1\nout = cut");
    s->set_param("cut", 0.9f);
    // A NaN must not lodge in the knob: the next value still lands, held to 1.0 because knob
    // positions run from 0 to 1.
    s->set_param("cut", NAN);
    s->set_param("cut", 1.7f);
    EXPECT_EQ(s->get_param("cut"), 1.0f);
    s->set_param("cut", 0.9f);
    // `cut` moves from first to second place and gets a new default, yet keeps 0.9 because knobs
    // are matched by name. `fresh` starts at its default as a position in its range: 3 in 0..4 is
    // 0.75.
    EXPECT_EQ(s->command("load_source", {}, "param fresh 3 0 4\nparam cut 0.2\nout = cut + fresh"),
              std::vector<double>{1.0});
    EXPECT_EQ(s->get_param("cut"), 0.9f);
    EXPECT_EQ(s->get_param("fresh"), 0.75f);
    EXPECT_FALSE(s->get_param("gone"));
    s->note_on(60, 1.0f);
    EXPECT_EQ(s->command("load_source", {}, "out = nope"), std::vector<double>{});
    EXPECT_EQ(s->query("error"), "line 1: unknown name 'nope' (assign it first)");
    // The failed load left the old program and the sounding note in place: 0.9 + 0.75 * 4 = 3.9,
    // halved to 1.95.
    EXPECT_NEAR(render_frames(*s, 1)[0], 0.5f * (0.9f + 3.0f), 1e-5f);
    EXPECT_EQ(s->command("load_source", {}, R"({"path":"a.dsp","source":"out = 1"})"), std::vector<double>{1.0});
    EXPECT_EQ(s->query("error"), "");
    EXPECT_EQ(s->query("path"), "a.dsp");
    // A path that is not a string leaves the stored path alone, and without a source the error is
    // the one an empty script gives.
    EXPECT_EQ(s->command("load_source", {}, R"({"path":7})"), std::vector<double>{});
    EXPECT_EQ(s->query("path"), "a.dsp");
    EXPECT_EQ(s->query("error"), "an instrument must write out (or out_l / out_r)");
}

TEST(ScriptSynth, ConfigIsSortedAndRebuildsAnEqualInstrument) {
    auto s = synth_of("param b 0.1\nparam a 0.5\nout = a + b");
    s->set_path("x\"y.dsp");
    const std::string config = s->query("config");
    // Knobs are written in name order, not in the order declared. The long digits are the float
    // 0.1 widened to double, which lets the value come back exactly.
    EXPECT_EQ(config, "{\"knobs\":{\"a\":0.5,\"b\":0.10000000149011612},\"path\":\"x\\\"y.dsp\","
                      "\"source\":\"param b 0.1\\nparam a 0.5\\nout = a + b\"}");
    auto back = load_script_source(48000.0f, config);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ScriptSynth>>(back));
    EXPECT_EQ(std::get<std::unique_ptr<ScriptSynth>>(back)->query("config"), config);
    auto missing = load_script_source(48000.0f, R"({"path":"p"})");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), "an instrument must write out (or out_l / out_r)");
    EXPECT_TRUE(std::holds_alternative<std::string>(load_script_source(48000.0f, "not json")));
    // The project loader rebuilds it the same way, and a bad one leaves no instrument.
    const InstrumentBuilders b = default_instrument_builders();
    auto built = b.script(48000.0f, config);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->query("config"), config);
    // The builder returns null for a source that does not compile, where load_script_source
    // returns the message.
    EXPECT_FALSE(b.script(48000.0f, R"({"source":"out = x"})"));
}

// A Script Synth saved before any source was loaded (a track just added)
// comes back from its config as it was: silent, with its path, and without
// a word on standard error.
TEST(ScriptSynth, OneWithoutASourceComesBackSilently) {
    const InstrumentBuilders b = default_instrument_builders();
    const std::string fresh = ScriptSynth(48000.0f).query("config");
    // Two shapes of the same state: the config a new synth writes itself, and one with no source
    // key at all.
    for (const std::string& config : {fresh, std::string(R"({"path":"p.dsp"})")}) {
        ::testing::internal::CaptureStderr();
        auto built = b.script(48000.0f, config);
        // Reading the capture also ends it, so the next pass of the loop can start its own.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << config;
        ASSERT_TRUE(built) << config;
        EXPECT_TRUE(built->params().empty());
        EXPECT_EQ(built->query("error"), "an instrument must write out (or out_l / out_r)");
        EXPECT_EQ(render_frames(*built, 1)[0], 0.0f);
    }
    EXPECT_EQ(b.script(48000.0f, R"({"path":"p.dsp"})")->query("path"), "p.dsp");
    EXPECT_EQ(b.script(48000.0f, fresh)->query("config"), fresh);
}

TEST(ScriptSynth, ProjectLoaderKeepsASynthSavedWithoutASource) {
    // What a Script Synth that never had a program saves with its project.
    ScriptSynth fresh(48000.0f);
    fresh.set_path("later.dsp");
    const std::string config = fresh.query("config");
    const InstrumentBuilders b = default_instrument_builders();
    for (const std::string& saved : {config, std::string(R"({"knobs":{},"path":"later.dsp"})")}) {
        ::testing::internal::CaptureStderr();
        auto built = b.script(48000.0f, saved);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << saved;
        ASSERT_TRUE(built) << saved;
        EXPECT_EQ(built->name(), "Script Synth");
        EXPECT_EQ(built->query("path"), "later.dsp");
        EXPECT_EQ(built->query("error"), "an instrument must write out (or out_l / out_r)");
        // Both shapes must save as the same string, so the entry without a source key comes back
        // in full form.
        EXPECT_EQ(built->query("config"), config);
        EXPECT_TRUE(built->params().empty());
        std::vector<float> block(64, 0.0f);
        built->note_on(60, 1.0f);
        built->render(block);
        EXPECT_EQ(std::count(block.begin(), block.end(), 0.0f), 64);
        // A source loaded later plays as on a synth from the factory.
        EXPECT_EQ(built->command("load_source", {}, "out = 0.5"), std::vector<double>{1.0});
    }
    // JSON that is not an object yields no instrument, unlike an object that merely lacks a
    // source.
    EXPECT_FALSE(b.script(48000.0f, "[1, 2]"));
}

TEST(ScriptFx, ChannelsPassThroughUnlessAssigned) {
    struct Case {
        const char* src;
        float l, r;
    } cases[] = {
        {"out = l", 0.25f, 0.25f},
        {"out_l = l * 0.5", 0.125f, -0.5f},
        {"out = 1\nout_r = 2", 0.25f, 2.0f},
        {"x = 3", 0.25f, -0.5f},
    };
    // Effects have no half gain, and once one side is assigned `out` is no longer used: with out =
    // 1 and out_r = 2 the left passes its input 0.25 and the right is 2.
    for (const Case& c : cases) {
        auto made = script_fx_new(48000.0f, c.src, "");
        auto& fx = std::get<std::unique_ptr<ScriptFx>>(made);
        std::vector<float> block = {0.25f, -0.5f, 0.25f, -0.5f, 9.0f};
        fx->process(block);
        EXPECT_FLOAT_EQ(block[2], c.l) << c.src;
        EXPECT_FLOAT_EQ(block[3], c.r) << c.src;
        EXPECT_EQ(block[4], 9.0f) << c.src;  // a lone last sample is left alone
    }
}

TEST(ScriptFx, KnobsCommandsAndQueries) {
    auto made = script_fx_new(48000.0f, "param g 0.5 0 2\nout = l * g", "fx.dsp");
    auto& fx = std::get<std::unique_ptr<ScriptFx>>(made);
    EXPECT_EQ(fx->name(), "Script FX");
    // Queries report knob positions, not script values: 0.5 in the range 0..2 is 0.25.
    EXPECT_EQ(fx->query("params"), "[[\"g\",0.25]]");
    fx->set_param("g", 1.7f);
    // Knob names are case-sensitive, so this must not touch `g`, which stays at the 1.0 that 1.7
    // was held to.
    fx->set_param("G", 0.0f);
    EXPECT_EQ(fx->query("params"), "[[\"g\",1.0]]");
    std::vector<float> block = {1.0f, 1.0f};
    fx->process(block);
    EXPECT_FLOAT_EQ(block[0], 2.0f);
    EXPECT_EQ(fx->query("config"), "{\"path\":\"fx.dsp\",\"source\":\"param g 0.5 0 2\\nout = l * g\"}");
    EXPECT_EQ(fx->command("load_config", {}, "{not json"), std::vector<double>{});
    EXPECT_EQ(fx->query("path"), "fx.dsp");
    // The path stands even when the compile fails.
    EXPECT_EQ(fx->command("load_config", {}, R"({"path":"other.dsp","source":"out = $"})"), std::vector<double>{});
    EXPECT_EQ(fx->query("path"), "other.dsp");
    EXPECT_EQ(fx->query("error"), "line 1: unexpected character '$'");
    // An effect may write no output, so a config without a source compiles here, while the synth
    // refuses it. The old knob is gone with the old program.
    EXPECT_EQ(fx->command("load_config", {}, R"({"path":"p.dsp"})"), std::vector<double>{1.0});
    EXPECT_EQ(fx->query("params"), "[]");
    // Bare source text replaces the program but leaves the stored path.
    EXPECT_EQ(fx->command("load_source", {}, "out = r"), std::vector<double>{1.0});
    EXPECT_EQ(fx->query("path"), "p.dsp");
    EXPECT_EQ(fx->query("other"), "");
    auto bad = script_fx_new(48000.0f, "out = (", "");
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    EXPECT_EQ(std::get<std::string>(bad), "line 1: unexpected None");
}

TEST(ScriptFx, VariablesPersistAcrossBlocksAndDelaysWorkAtTheRate) {
    // Half a second at 48000 Hz is 24000 frames, so the impulse in frame 0 comes out in the first
    // frame of the second block. That block's input is all zeros, so only kept state can produce
    // the 1.
    auto made = script_fx_new(48000.0f, "state n = 0\nn = n + 1\nout_l = n\nout_r = delay(l, 0.5)", "");
    auto& fx = std::get<std::unique_ptr<ScriptFx>>(made);
    std::vector<float> block(2 * 24000, 0.0f);
    block[0] = 1.0f;
    fx->process(block);
    EXPECT_EQ(block[2 * 23999], 24000.0f);
    std::vector<float> next(2 * 4, 0.0f);
    fx->process(next);
    EXPECT_EQ(next[0], 24001.0f);
    EXPECT_FLOAT_EQ(next[1], 1.0f);
}

}  // namespace

namespace {

// A script effect's slot keeps the user's name, which the effect factory
// does not know: its saved configuration and knobs rebuild it.
TEST(ScriptFx, SavedSlotIsRebuiltFromItsConfiguration) {
    auto made = script_fx_new(48000.0f, "param g 0.5 0 2\nout_l = l * g", "fx.dsp");
    auto& fx = std::get<std::unique_ptr<ScriptFx>>(made);
    FxDoc d;
    d.name = "My Gain";
    d.config = fx->query("config");
    // The config carries no knob values, so they are given separately as positions: 1.0 in 0..2 is
    // a gain of 2. Had the default stayed, the output below would be 0.5.
    d.params = {{"g", 1.0f}};
    d.bypass = true;
    d.wet = 0.5f;
    std::optional<FxSlot> slot = fx_slot_restore(d, 48000.0f, std::nullopt);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->name, "My Gain");
    EXPECT_TRUE(slot->bypass);
    EXPECT_EQ(slot->wet, 0.5f);
    EXPECT_EQ(slot->effect->query("path"), "fx.dsp");
    std::vector<float> block = {1.0f, 1.0f};
    slot->effect->process(block);
    EXPECT_FLOAT_EQ(block[0], 2.0f);
    // An unknown name without a script configuration is still dropped.
    d.config = R"({"nodes":[]})";
    EXPECT_FALSE(fx_slot_restore(d, 48000.0f, std::nullopt));
}

}  // namespace
