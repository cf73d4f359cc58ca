// The FM synthesizer's voices and envelopes, and the patch text reader.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sound/fm_patch.h"
#include "sound/fm_synth.h"

namespace tovu::sound {
namespace {

// Checks the FM synthesizer frame by frame against computed values, then the reader that turns
// patch text into an FmPatch. A test builds an FmSynth, adds a patch, starts notes on that patch's
// index and pulls output with synth_frame, which also moves the envelopes on and removes finished
// voices. A patch has to be added before a note can use its index. The voice list runs oldest
// first, so stealing and releasing are checked by position.
TEST(FmSynth, NoteOnIdsStealsAndNoteOff) {
    FmSynth s(48000);
    EXPECT_EQ(synth_note_on(s, 0, 60, 1), 0u);  // no patch yet: no id used
    FmPatch p;
    p.polyphony = 16;
    ASSERT_EQ(synth_add_patch(s, p), 0u);
    // The first id is 1 although a call was already refused, so 0 stays free to mean that no voice
    // started. The list holds twice the polyphony: 16 gives room for 32 voices.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(synth_note_on(s, 0, 40 + i, 2.0f), static_cast<std::uint32_t>(i + 1));
    EXPECT_EQ(s.voices.size(), 32u);
    EXPECT_EQ(s.voices[0].velocity, 1.0f);  // clamped
    synth_note_on(s, 0, 99, 0.5f);          // the 33rd removes the oldest
    ASSERT_EQ(s.voices.size(), 32u);
    EXPECT_EQ(s.voices.front().note, 41);
    // The noise seed comes from the note's id, here 2, now that id 1 is gone. Setting the lowest
    // bit keeps the seed odd and so never zero.
    EXPECT_EQ(s.voices.front().noise, (2u * 0x9E3779B1u) | 1u);
    // Polyphony 0 behaves as 1: at most two voices.
    FmPatch mono;
    mono.polyphony = 0;
    FmSynth m(48000);
    synth_add_patch(m, mono);
    for (int i = 0; i < 5; ++i) synth_note_on(m, 0, 60, 1);
    EXPECT_EQ(m.voices.size(), 2u);
    // Note off takes the newest matching voice without a scheduled release.
    FmSynth o(48000);
    synth_add_patch(o, p);
    synth_note_on(o, 0, 60, 1);
    synth_note_on(o, 0, 60, 1);
    synth_note_on_for(o, 0, 60, 0.5f, 1);
    // Voice 2 is the newest but has its release scheduled, so it is passed over and voice 1 is
    // released.
    synth_note_off(o, 0, 60);
    EXPECT_EQ(o.voices[1].envelopes[0].stage, EnvStage::Release);
    EXPECT_EQ(o.voices[0].envelopes[0].stage, EnvStage::Attack);
    EXPECT_EQ(o.voices[2].envelopes[0].stage, EnvStage::Attack);
    synth_note_off(o, 7, 60);  // no such patch: nothing
    synth_release_all(o);
    for (const FmVoice& v : o.voices) EXPECT_EQ(v.filter_env.stage, EnvStage::Release);
}

TEST(FmSynth, EnvelopeStages) {
    EnvState e;
    envelope_step(e, 0, 0.1f, 0.5f, 0, 1.0f / 48000);
    EXPECT_EQ(e.level, 1.0f);  // attack 0 is at the top at once
    EXPECT_EQ(e.stage, EnvStage::Decay);
    e.stage = EnvStage::Release;
    envelope_step(e, 0, 0.1f, 0.5f, 0, 1.0f / 48000);
    EXPECT_EQ(e.level, 0.0f);  // release 0 ends in one frame
    EXPECT_EQ(e.stage, EnvStage::Off);
    // A one-second release from sustain 0.5 falls linearly.
    EnvState r{0.5f, EnvStage::Release};
    for (int i = 0; i < 24000; ++i) envelope_step(r, 0, 0, 0.5f, 1.0f, 1.0f / 48000);
    // The fall is scaled to the sustain level, not to full level: half of the second takes away
    // half of 0.5. At a fixed slope of 1 per second the level would already be 0.
    EXPECT_NEAR(r.level, 0.25f, 1e-3);
}

TEST(FmSynth, VoicesRenderAndEnd) {
    // One sine operator, attack 0, sustain 1: a pure 440 Hz tone at amp.
    FmPatch p;
    p.operators[0].attack = 0;
    p.operators[0].sustain = 1.0f;
    p.operators[0].release = 0;
    FmSynth s(48000);
    synth_add_patch(s, p);
    synth_note_on(s, 0, 69, 1);
    for (int k = 0; k < 100; ++k) {
        const float y = synth_frame(s);
        // The phase moves before the sample is taken, hence k + 1: the first frame is one step
        // into the sine, not at 0. Note 69 is 440 Hz and 0.8 is the default amp.
        ASSERT_NEAR(y, 0.8 * std::sin(2 * std::numbers::pi * 440.0 * (k + 1) / 48000.0), 1e-3) << k;
    }
    synth_release_all(s);
    synth_frame(s);
    EXPECT_TRUE(s.voices.empty());
    EXPECT_EQ(s.clock, 101u);
    // No operators: silent and finished after the first frame.
    FmPatch none;
    none.operators.clear();
    synth_add_patch(s, none);
    synth_note_on(s, 1, 60, 1);
    EXPECT_EQ(synth_frame(s), 0.0f);
    EXPECT_TRUE(s.voices.empty());
    // A scheduled release starts after its own 0.5 s of life.
    FmSynth d(48000);
    synth_add_patch(d, p);
    synth_note_on_for(d, 0, 60, 0.5f, 1);
    for (int k = 0; k < 24000; ++k) synth_frame(d);
    // 24000 frames are exactly 0.5 s, and the voice still sustains after them. The next frame
    // starts the release, which with release 0 also ends the voice.
    ASSERT_EQ(d.voices.size(), 1u);
    EXPECT_EQ(d.voices[0].envelopes[0].stage, EnvStage::Sustain);
    synth_frame(d);
    EXPECT_TRUE(d.voices.empty());
    // Noise voices started in the same order sound the same.
    FmPatch n;
    n.operators[0].wave = 4;
    FmSynth a(48000), b(48000);
    synth_add_patch(a, n);
    synth_add_patch(b, n);
    synth_note_on(a, 0, 60, 1);
    synth_note_on(b, 0, 60, 1);
    // Exact equality holds because both notes have id 1 and therefore the same noise seed.
    for (int k = 0; k < 500; ++k) ASSERT_EQ(synth_frame(a), synth_frame(b));
}

TEST(FmSynth, ModulatorsShiftTheCarriersPhase) {
    // Operator 2 (index 1) modulates operator 1 by its output in cycles.
    FmPatch p;
    p.operators.assign(2, FmOperator{});
    for (FmOperator& op : p.operators) {
        op.attack = 0;
        op.sustain = 1;
    }
    p.operators[1].target = 0;
    p.operators[1].level = 0.25f;
    p.operators[1].ratio = 2.0f;
    p.amp = 1.0f;
    FmSynth s(48000);
    synth_add_patch(s, p);
    synth_note_on(s, 0, 69, 1);
    for (int k = 1; k <= 50; ++k) {
        // The modulator runs at ratio 2, so 880 Hz, and its value for frame k is used in the
        // carrier's same frame k. It must therefore be computed before the carrier although its
        // index is higher; one frame late would miss the tolerance.
        const double mod = 0.25 * std::sin(2 * std::numbers::pi * 880.0 * k / 48000.0);
        const double want = std::sin(2 * std::numbers::pi * (440.0 * k / 48000.0 + mod));
        ASSERT_NEAR(synth_frame(s), want, 2e-3) << k;
    }
}

TEST(FmPatchText, Cases) {
    const FmPatch empty = fm_patch_parse("");
    EXPECT_EQ(empty.name, "Init");
    EXPECT_EQ(empty.operators.size(), 1u);
    EXPECT_FALSE(empty.filter_on);
    EXPECT_EQ(empty.polyphony, 16u);
    EXPECT_EQ(empty.lfo_rate, 5.0f);
    EXPECT_EQ(empty.amp, 0.8f);
    EXPECT_EQ(fm_patch_parse("name = \"Bright Bell\"  # a comment\n").name, "Bright Bell");
    // An unquoted name takes the rest of its line, so poly=4 becomes part of the name and the
    // polyphony keeps its default. The carriage return is dropped.
    const FmPatch bell = fm_patch_parse("name=Bell poly=4\r\n");
    EXPECT_EQ(bell.name, "Bell poly=4");
    EXPECT_EQ(bell.polyphony, 16u);
    // Naming op2 grows the list to two operators and leaves op1 at its defaults. Text counts
    // operators from 1, so op1 becomes target 0.
    const FmPatch two = fm_patch_parse("op2.ratio = 3.5 op2.fm=op1");
    ASSERT_EQ(two.operators.size(), 2u);
    EXPECT_EQ(two.operators[0].target, -1);
    EXPECT_EQ(two.operators[1].ratio, 3.5f);
    EXPECT_EQ(two.operators[1].target, 0);
    EXPECT_EQ(fm_patch_parse("op0.ratio=2 op.level=1 op3=x op2").operators.size(), 3u);
    EXPECT_EQ(fm_patch_parse("op0.ratio=2 op.level=1").operators.size(), 1u);
    EXPECT_EQ(fm_patch_parse("op99999999999.ratio=2").operators.size(), 1u);  // beyond the operator limit
    EXPECT_EQ(fm_patch_parse("poly=0").polyphony, 1u);
    // A value that does not parse as an unsigned number gives the default 16, while a 0 that does
    // parse is raised to 1.
    EXPECT_EQ(fm_patch_parse("poly=-3").polyphony, 16u);
    EXPECT_EQ(fm_patch_parse("poly=+5").polyphony, 5u);
    EXPECT_EQ(fm_patch_parse("amp=0.5 amp=loud").amp, 0.8f);  // the fallback, not the earlier value
    EXPECT_EQ(fm_patch_parse("AMP=0.2").amp, 0.8f);
    EXPECT_TRUE(fm_patch_parse("filter.reso=0.5").filter_on);
    // A filter key turns the filter on by itself, but an explicit filter.on=false overrides that.
    EXPECT_FALSE(fm_patch_parse("filter.reso=0.5 filter.on=false").filter_on);
    EXPECT_TRUE(fm_patch_parse("filter.on=").filter_on);
    EXPECT_EQ(fm_patch_parse("op1.wave=SawTooth").operators[0].wave, 1);
    EXPECT_EQ(fm_patch_parse("op1.wave=organ").operators[0].wave, 0);
    const FmOperator a = fm_patch_parse("op1.adsr=0,0.3 # op1.level=0").operators[0];
    EXPECT_EQ(a.attack, 0.0f);
    EXPECT_EQ(a.decay, 0.3f);
    EXPECT_EQ(a.sustain, 0.8f);
    EXPECT_EQ(a.release, 0.3f);
    EXPECT_EQ(a.level, 1.0f);
    EXPECT_EQ(adsr_parse("0.01"), (std::array<float, 4>{0.01f, 0.1f, 0.8f, 0.3f}));
    // A field that is present but unreadable becomes 0, whereas one left out keeps its default:
    // the trailing comma makes sustain 0, and release stays 0.3.
    EXPECT_EQ(adsr_parse("0.01,0.2,"), (std::array<float, 4>{0.01f, 0.2f, 0.0f, 0.3f}));
    EXPECT_EQ(adsr_parse("x,1,2,3,4"), (std::array<float, 4>{0.0f, 1.0f, 2.0f, 3.0f}));
    const FmPatch f = fm_patch_parse("filter.adsr=0.2 gm=+41 lfo.rate=x lfo.pitch=0.5");
    EXPECT_EQ(f.filter_decay, 0.1f);
    EXPECT_EQ(f.filter_sustain, 0.8f);
    EXPECT_EQ(f.program, 41u);
    EXPECT_EQ(f.lfo_rate, 5.0f);
    EXPECT_EQ(f.lfo_pitch, 0.5f);
    EXPECT_EQ(fm_op_index_parse("op12"), std::optional<std::size_t>(11));
    EXPECT_EQ(fm_op_index_parse("op"), std::nullopt);
    EXPECT_EQ(fm_op_index_parse("0"), std::nullopt);
    // A number too large for the index type gives no index instead of wrapping round to a wrong
    // operator.
    EXPECT_EQ(fm_op_index_parse("99999999999999999999999"), std::nullopt);
    const FmPatch t = fm_patch_parse("op2.fm=0 op3.fm=none");
    EXPECT_EQ(t.operators[1].target, -1);
    EXPECT_EQ(t.operators[2].target, -1);
    auto missing = fm_patch_load_file("/nonexistent/bell.fm");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), "No such file or directory");
}

}  // namespace
}  // namespace tovu::sound
