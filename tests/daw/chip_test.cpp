// The chip synth: parameters, sample folder, note bookkeeping, arpeggio
// lists, commands, queries, plot, presets and randomiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "audio_check.h"
#include "daw/inst/chip.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/param_names.h"
#include "daw/inst/preset_names.h"
#include "platform/executable.h"
#include "signal_check.h"
#include "fresh_test_folder.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;
using test::kNaN;
using test::kRate;

// A fresh folder under the test's temporary folder.
fs::path fresh_folder(const std::string& name) {
    return test_support::fresh_test_folder("chip_" + name);
}

// A short stereo WAV whose left and right values are given per frame.
void write_wav(const fs::path& path, std::vector<float> stereo, int rate = 32000) {
    ASSERT_TRUE(testing::write_float_wav(path, stereo, rate));
}

// Frame i holds i / frames on both channels, so the values rise from 0 and stop short of 1. Equal
// channels make the mono mix equal to the ramp, which the plot test relies on.
void write_ramp_wav(const fs::path& path, std::size_t frames = 64) {
    std::vector<float> s;
    for (std::size_t i = 0; i < frames; ++i) {
        s.push_back(static_cast<float>(i) / frames);
        s.push_back(static_cast<float>(i) / frames);
    }
    write_wav(path, s);
}

// The temporary stream is closed at the end of the statement, so the text is on disk before a chip
// scans the folder.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// The block size can be chosen because parameter changes and glides take effect per render call; a
// smaller last block covers the remainder.
std::vector<float> render_frames(Chip& c, std::size_t frames, std::size_t block_frames = 64) {
    std::vector<float> out(2 * frames, 0.0f);
    for (std::size_t at = 0; at < frames; at += block_frames) {
        const std::size_t n = std::min(block_frames, frames - at);
        c.render(std::span<float>(out.data() + 2 * at, 2 * n));
    }
    return out;
}

// A chip over an empty folder.
Chip bare_chip() { return Chip(kRate, fresh_folder("empty")); }

TEST(Chip, NewInstrumentDefaults) {
    Chip c = bare_chip();
    EXPECT_EQ(c.name(), "Tovu Chip");
    const OwnedParams owned = c.params_owned();
    const auto defaults = chip_param_defaults();
    // Fatal on a mismatch, because the loop indexes the defaults with the owned list's size.
    ASSERT_EQ(owned.size(), 111u);
    for (std::size_t i = 0; i < owned.size(); ++i) {
        EXPECT_EQ(owned[i].name, defaults[i].name) << i;
        EXPECT_EQ(owned[i].value, defaults[i].value) << i;
    }
    // The stored value of 120 bpm on the 60 to 200 scale: 60 / 140 = 0.42857143.
    EXPECT_EQ(c.get_param("tempo"), 0.42857143f);
    EXPECT_EQ(c.get_param("v s15"), 1.0f);
    EXPECT_EQ(c.get_param("p s0"), 0.5f);
    // With an empty folder and no preset the known keys answer with an empty string, just like the
    // unknown key "other".
    for (const char* key : {"samples", "sample", "preset", "file", "config", "other"})
        EXPECT_EQ(c.query(key), "") << key;
    EXPECT_FALSE(c.loaded_sample());
    for (int i = 0; i < Chip::kVoices; ++i) EXPECT_EQ(c.voice(i).stage, 0);

    const auto made = make_instrument("chip", kRate);
    // The cast proves that the factory's "chip" entry builds this class and not another
    // instrument.
    ASSERT_TRUE(dynamic_cast<Chip*>(made.get()));
}

TEST(Chip, SetParamAndTempo) {
    Chip c = bare_chip();
    // Neither call may change anything: a value that is not a number is ignored, and names are
    // matched by case, so "Duty" is unknown. The default of 0.5 remains.
    c.set_param("duty", kNaN);
    c.set_param("Duty", 0.2f);
    EXPECT_EQ(c.get_param("duty"), 0.5f);
    // Finite values outside 0..1 are clamped to the nearer end.
    c.set_param("duty", 1.7f);
    EXPECT_EQ(c.get_param("duty"), 1.0f);
    c.set_param("p s15", -3.0f);
    EXPECT_EQ(c.get_param("p s15"), 0.0f);
    struct Case {
        double bpm;
        float tempo;
    };
    // The parameter is (bpm - 60) / 140, clamped to 0..1: 30 gives 0 and 250 gives 1. The NaN row
    // depends on the order, since it must leave the 1.0 set by the row before it.
    for (const Case k : {Case{120.0, 0.42857143f}, Case{30.0, 0.0f}, Case{250.0, 1.0f}, Case{200.0, 1.0f},
                         Case{std::numeric_limits<double>::quiet_NaN(), 1.0f}}) {
        c.set_tempo(k.bpm);
        EXPECT_EQ(c.get_param("tempo"), k.tempo) << k.bpm;
    }
}

TEST(Chip, SampleFolderIsScannedSortedAndTheFirstLoaded) {
    const fs::path dir = fresh_folder("scan");
    write_ramp_wav(dir / "b.wav");
    // The extension counts in either case, so this file is listed, while ".wave" and ".txt" are
    // not.
    write_ramp_wav(dir / "A.WAV");
    write_ramp_wav(dir / "c_d.wav");
    write_ramp_wav(dir / "long.wave");
    write_text(dir / "notes.txt", "not audio");
    Chip c(kRate, dir);
    ASSERT_EQ(c.folder_samples().size(), 3u);
    // Display names drop the extension and turn underscores into spaces, so "c_d.wav" reads "c d".
    EXPECT_EQ(c.query("samples"), "A\nb\nc d");
    EXPECT_EQ(c.query("sample"), "A");
    ASSERT_TRUE(c.loaded_sample());
    EXPECT_EQ(c.loaded_sample()->rate, 32000.0f);
    // One value per frame: the 64 stereo frames are mixed down to mono on loading.
    EXPECT_EQ(c.loaded_sample()->data->size(), 64u);
    EXPECT_EQ(chip_sample_names(c.folder_samples()), (std::vector<std::string>{"A", "b", "c d"}));

    // The "sample" parameter takes effect at the next block.
    struct Case {
        float sample;
        const char* name;
    };
    // The value is scaled to the last index and rounded, here over three files: 0.25 * 2 = 0.5
    // rounds up to "b", 0.24 * 2 = 0.48 down to "A", and 0.75 * 2 = 1.5 up to "c d".
    for (const Case k : {Case{1.0f, "c d"}, Case{0.25f, "b"}, Case{0.24f, "A"}, Case{0.75f, "c d"}}) {
        c.set_param("sample", k.sample);
        // Two floats make one stereo frame, the smallest buffer that applies the new choice.
        std::vector<float> two(2, 0.0f);
        c.render(two);
        EXPECT_EQ(c.query("sample"), k.name) << k.sample;
    }
    // A buffer without a whole frame does not run the selection.
    c.set_param("sample", 0.0f);
    std::vector<float> one(1, 0.0f);
    c.render(one);
    EXPECT_EQ(c.query("sample"), "c d");

    // A folder that does not exist gives an empty list rather than an exception.
    EXPECT_TRUE(chip_scan_samples(dir / "missing").empty());
}

// The run folder holds instruments/Chip/samples; a tool started from a
// folder beside it finds the one above.
TEST(Chip, DefaultSampleFolderFromTheWorkingFolder) {
    // The working folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const fs::path before = fs::current_path();
    const fs::path root = fresh_folder("cwd");
    fs::create_directories(root / "run" / "instruments" / "Chip" / "samples");
    fs::create_directories(root / "run" / "tools");
    fs::create_directories(root / "elsewhere");
    write_ramp_wav(root / "run" / "instruments" / "Chip" / "samples" / "voice_ah.wav");
    struct Case {
        const char* cwd;
        const char* samples;
    };
    // From "run" the folder is found directly and from "run/tools" one level up. "elsewhere" has
    // neither, so both queries answer with an empty string.
    for (const Case k : {Case{"run", "voice ah"}, Case{"run/tools", "voice ah"}, Case{"elsewhere", ""}}) {
        SCOPED_TRACE(k.cwd);
        fs::current_path(root / k.cwd);
        const auto chip = make_instrument("chip", kRate);
        EXPECT_EQ(chip->query("samples"), k.samples);
        EXPECT_EQ(chip->query("sample"), k.samples);
    }
    fs::current_path(before);
}

TEST(Chip, MonoMixOfInterleavedValues) {
    EXPECT_EQ(chip_mono_mix(std::vector<float>{}), std::vector<float>{});
    // Pairs are averaged: (1 + 0) / 2 = 0.5 and (-1 - 0.5) / 2 = -0.75. The last value has no
    // partner and passes through unhalved.
    EXPECT_EQ(chip_mono_mix(std::vector<float>{1.0f, 0.0f, -1.0f, -0.5f, 0.25f}),
              (std::vector<float>{0.5f, -0.75f, 0.25f}));
}

TEST(Chip, BrokenFolderFileIsDecodedOncePerSelection) {
    const fs::path dir = fresh_folder("broken");
    write_text(dir / "a_broken.wav", "RIFF....WAVEjunk");
    write_ramp_wav(dir / "b_good.wav");
    Chip c(kRate, dir);
    EXPECT_FALSE(c.loaded_sample());
    // The constructor already tried the first file, and a failed decode counts too.
    EXPECT_EQ(c.folder_decodes(), 1u);
    c.set_param("wave", 1.0f);
    c.note_on(60, 1.0f);
    // Twenty blocks with a sample voice sounding must not open the broken file again; retrying in
    // each block would put file access into rendering.
    render_frames(c, 64 * 20);
    EXPECT_EQ(c.folder_decodes(), 1u);
    EXPECT_EQ(c.query("sample"), "");
    // Choosing the good file loads it; choosing the broken one again tries
    // once more.
    c.set_param("sample", 1.0f);
    render_frames(c, 64);
    EXPECT_EQ(c.query("sample"), "b good");
    EXPECT_EQ(c.folder_decodes(), 2u);
    c.set_param("sample", 0.0f);
    // Five blocks add a single attempt, from 2 to 3. The failed choice also lets go of the good
    // sample instead of leaving it playing under the wrong name.
    render_frames(c, 64 * 5);
    EXPECT_EQ(c.folder_decodes(), 3u);
    EXPECT_FALSE(c.loaded_sample());
}

TEST(Chip, LoadAndUnloadCommands) {
    const fs::path dir = fresh_folder("load");
    write_ramp_wav(dir / "folder_one.wav");
    const fs::path other = fresh_folder("load_other") / "my_loop.wav";
    write_ramp_wav(other, 100);
    Chip c(kRate, dir);
    // A failed load answers 0 and changes nothing: "wave" stays where it was and no file is
    // recorded.
    EXPECT_EQ(c.command("load", {}, (dir / "missing.wav").string()), std::vector<double>{0.0});
    EXPECT_EQ(c.get_param("wave"), 0.0f);
    EXPECT_EQ(c.query("file"), "");
    EXPECT_EQ(c.command("load", {}, other.string()), std::vector<double>{1.0});
    // A successful load also switches the oscillator to the sample wave, so the file is heard
    // without another step.
    EXPECT_EQ(c.get_param("wave"), 1.0f);
    EXPECT_EQ(c.query("file"), other.string());
    // "config" returns the same path as "file".
    EXPECT_EQ(c.query("config"), other.string());
    EXPECT_EQ(c.query("sample"), "my loop");
    // While a file is loaded the parameter does not choose.
    c.set_param("sample", 1.0f);
    render_frames(c, 64);
    EXPECT_EQ(c.query("sample"), "my loop");
    EXPECT_EQ(c.command("unload", {}, ""), std::vector<double>{1.0});
    EXPECT_EQ(c.query("file"), "");
    // Unloading goes back to the folder's sample at once, before any block is rendered.
    EXPECT_EQ(c.query("sample"), "folder one");
    // Unloading with no file loaded still reports success.
    EXPECT_EQ(c.command("unload", {}, ""), std::vector<double>{1.0});
    // An unknown command answers with an empty list, distinct from the single 0 of a failed one.
    EXPECT_TRUE(c.command("reload", {}, "").empty());
}

TEST(Chip, PolyphonicVoices) {
    Chip c = bare_chip();
    c.note_on(60, 0.5f);
    // Repeating a held key takes a second voice, and its velocity is clamped to 1. The held list
    // still has the key only once, and one note off releases both voices.
    c.note_on(60, 2.0f);
    EXPECT_EQ(c.voice(0).key, 60);
    EXPECT_EQ(c.voice(1).key, 60);
    EXPECT_EQ(c.voice(1).velocity, 1.0f);
    EXPECT_EQ(c.held_keys().size(), 1u);
    c.note_off(60);
    EXPECT_EQ(c.voice(0).stage, 4);
    EXPECT_EQ(c.voice(1).stage, 4);
    EXPECT_TRUE(c.held_keys().empty());

    Chip d = bare_chip();
    for (int k = 0; k < 8; ++k) d.note_on(static_cast<std::uint8_t>(60 + k), 1.0f);
    d.note_off(60);  // the oldest voice is releasing, not idle
    // No voice is idle, so the ninth note takes over voice 0. Its start number is the value of the
    // note counter, 9.
    d.note_on(80, 1.0f);
    EXPECT_EQ(d.voice(0).key, 80);
    EXPECT_EQ(d.voice(0).started, 9u);
    EXPECT_EQ(d.note_counter(), 9u);

    // Unlike a note off, this skips the release: stage and level drop to 0 immediately.
    d.all_notes_off();
    EXPECT_TRUE(d.held_keys().empty());
    for (int i = 0; i < Chip::kVoices; ++i) {
        EXPECT_EQ(d.voice(i).stage, 0);
        EXPECT_EQ(d.voice(i).env, 0.0f);
        EXPECT_FALSE(d.voice(i).gate);
    }
}

TEST(Chip, MonophonicGlideAndLegato) {
    struct Case {
        float glide;
        bool restarts;
    };
    // With glide the second key is played legato: the envelope runs on and the pitch slides.
    // Without glide the note restarts and the pitch jumps.
    for (const Case k : {Case{0.5f, false}, Case{0.0f, true}}) {
        SCOPED_TRACE(k.glide);
        Chip c = bare_chip();
        c.set_param("poly", 0.0f);
        c.set_param("glide", k.glide);
        c.note_on(60, 1.0f);
        // Lets 0.1 s pass so that the voice's age is clearly above zero; otherwise a restart could
        // not be told from a continued note.
        render_frames(c, 4800);
        const float age = c.voice(0).age;
        ASSERT_GT(age, 0.09f);
        c.note_on(64, 1.0f);
        EXPECT_EQ(c.voice(0).target_pitch, 64.0f);
        // Compares two truth values: the voice is at the very start of its attack exactly when a
        // restart is expected.
        EXPECT_EQ(c.voice(0).stage == 1 && c.voice(0).age == 0.0f, k.restarts);
        EXPECT_EQ(c.voice(0).pitch == 64.0f, k.restarts);
        // In mono mode the first voice does all the work, and the others must stay idle.
        for (int i = 1; i < Chip::kVoices; ++i) EXPECT_EQ(c.voice(i).stage, 0);
        render_frames(c, 4800);
        // Noted before the upper key is released, because going back to the held key 60 has to
        // keep whatever stage the voice is in.
        const std::uint8_t stage = c.voice(0).stage;
        c.note_off(64);
        EXPECT_EQ(c.voice(0).key, 60);
        EXPECT_EQ(c.voice(0).target_pitch, 60.0f);
        EXPECT_EQ(c.voice(0).stage, stage);  // no restart on the way back
        // The way back follows the glide setting too: without glide the pitch is at 60 at once,
        // with glide it is still on its way.
        EXPECT_EQ(c.voice(0).pitch == 60.0f, k.restarts);
        // Only when the last held key goes does the voice enter its release.
        c.note_off(60);
        EXPECT_EQ(c.voice(0).stage, 4);
        EXPECT_FALSE(c.voice(0).gate);
    }
}

TEST(Chip, BendJumpsWhenFreshAndGlidesLater) {
    Chip c = bare_chip();
    c.note_on(60, 1.0f);
    c.note_bend(60, 2.0f);
    c.note_bend(61, 5.0f);  // no voice holds that key
    c.note_bend(60, kNaN);
    // The voice has not rendered yet, so the bend jumps straight to 2. The bend for key 61 and the
    // NaN leave no trace.
    EXPECT_EQ(c.voice(0).bend_current, 2.0f);
    c.note_pressure(60, 0.7f);
    c.note_timbre(60, 0.9f);
    EXPECT_EQ(c.voice(0).pressure_current, 0.7f);
    EXPECT_EQ(c.voice(0).timbre_current, 0.9f);
    // After this block the voice is no longer fresh, and later bends only set the target.
    render_frames(c, 64);
    c.note_bend(60, 100.0f);  // not clamped
    EXPECT_EQ(c.voice(0).bend_current, 2.0f);
    EXPECT_EQ(c.voice(0).bend_target, 100.0f);
    // 32 frames are enough for the glide to arrive within 0.001 of its target.
    render_frames(c, 32, 32);
    EXPECT_NEAR(c.voice(0).bend_current, 100.0f, 1e-3f);
    // Voice 0 is still sounding, so the same key lands on voice 1. Timbre rests at 0.5, bend at 0.
    c.note_on(60, 1.0f);  // a new note clears the expression of its voice
    EXPECT_EQ(c.voice(1).bend_current, 0.0f);
    EXPECT_EQ(c.voice(1).timbre_current, 0.5f);

    // A bend that is not a number would lodge in the voice's bend and its
    // oscillator phase: the pulse stops turning over even after a later
    // bend of 0.
    Chip d = bare_chip();
    d.note_on(60, 1.0f);
    render_frames(d, 64);
    d.note_bend(60, kNaN);
    render_frames(d, 64);
    d.note_bend(60, 0.0f);
    // A period at key 60 is about 183 frames, so 128 frames are longer than half of one and a
    // running pulse must show both signs.
    const std::vector<float> after = render_frames(d, 128);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](float v) { return v > 0.0f; }));
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](float v) { return v < 0.0f; }));
}

TEST(Chip, ArpeggioNoteLists) {
    Chip c = bare_chip();
    // At this setting the arpeggio builds a chord on the given key; at 1.0, used further down, it
    // plays the held keys.
    c.set_param("arp", 0.2f);
    c.set_param("arp oct", 1.0f);
    // The major chord 60, 64, 67 is repeated over three octaves with "arp oct" at 1.0.
    EXPECT_EQ(c.arp_notes(60), (std::vector<std::int32_t>{60, 64, 67, 72, 76, 79, 84, 88, 91}));
    c.set_param("arp oct", 0.0f);
    struct Case {
        float shape;
        std::vector<std::int32_t> notes;
    };
    // As offsets from 50 the shapes are 0 3 7, then 0 12, then 0 3 7 10, then 0 3 6 9, and finally
    // 0 4 7 14, whose last note lies beyond the octave.
    for (const Case& k : {Case{0.125f, {50, 53, 57}}, Case{0.375f, {50, 62}}, Case{0.7f, {50, 53, 57, 60}},
                          Case{0.875f, {50, 53, 56, 59}},
                          Case{1.0f, {50, 54, 57, 64}}}) {
        c.set_param("arp shape", k.shape);
        EXPECT_EQ(c.arp_notes(50), k.notes) << k.shape;
    }
    c.set_param("arp shape", 0.0f);
    c.set_param("arp", 1.0f);
    c.note_on(64, 1.0f);
    EXPECT_EQ(c.arp_notes(64), (std::vector<std::int32_t>{64, 68, 71}));  // one key: the chord
    c.note_on(60, 1.0f);
    c.note_on(67, 1.0f);
    // Held keys come out in rising order, although they were pressed as 64, 60, 67.
    EXPECT_EQ(c.arp_notes(64), (std::vector<std::int32_t>{60, 64, 67}));
    c.set_param("arp oct", 0.5f);
    // The key passed in does not matter once held keys supply the notes: 99 appears nowhere. A
    // setting of 0.5 adds one octave above.
    EXPECT_EQ(c.arp_notes(99), (std::vector<std::int32_t>{60, 64, 67, 72, 76, 79}));
}

TEST(Chip, WavePlot) {
    Chip c = bare_chip();
    // Four points divide one cycle evenly. The default pulse is high for the first half and low
    // for the second.
    EXPECT_EQ(c.plot("wave", 4), (std::vector<float>{1, 1, -1, -1}));
    // Only known plot names give points; others give an empty list.
    EXPECT_TRUE(c.plot("filter", 4).empty());
    c.set_param("wave", 0.2f);
    // The triangle starts at its lowest point, reaches its peak halfway and returns.
    EXPECT_EQ(c.plot("wave", 4), (std::vector<float>{-1, 0, 1, 0}));
    c.set_param("wave", 0.4f);
    EXPECT_EQ(c.plot("wave", 4), (std::vector<float>{-1, -0.5f, 0, 0.5f}));
    c.set_param("wave", 0.6f);
    // Noise has just two levels, so the values are checked without assuming their order.
    for (float v : c.plot("wave", 16)) EXPECT_TRUE(v == 0.8f || v == -0.8f);
    c.set_param("wave", 1.0f);
    // The sample wave plots as a flat line while no sample is loaded.
    EXPECT_EQ(c.plot("wave", 3), (std::vector<float>{0, 0, 0}));

    const fs::path dir = fresh_folder("plot");
    write_ramp_wav(dir / "ramp.wav", 8);
    Chip s(kRate, dir);
    s.set_param("wave", 1.0f);
    // The ramp's frames hold i / 8, and four points over eight frames read frames 0, 2, 4 and 6.
    EXPECT_EQ(s.plot("wave", 4), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
}

TEST(Chip, PresetsLoadOverTheDefaults) {
    Chip c = bare_chip();
    ASSERT_EQ(c.preset_names().size(), 47u);
    // Equal addresses show that the chip hands out the shared table and not a copy of its own.
    EXPECT_EQ(c.preset_names().data(), chip_preset_names().data());
    const auto entries = c.preset_entries();
    ASSERT_EQ(entries.size(), 47u);
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].name, c.preset_names()[i]);
    EXPECT_EQ(entries.front(), (PresetEntry{"Coin", "SFX"}));
    EXPECT_EQ(entries.back(), (PresetEntry{"Lo-Fi Square", "Arp"}));
    EXPECT_EQ(entries[29], (PresetEntry{"GB Pulse Lead", "Game Boy"}));

    // Preset names are found in either case, but the stored name takes the table's spelling.
    for (const char* name : {"coin", "COIN"}) {
        Chip d = bare_chip();
        d.load_preset(name);
        EXPECT_EQ(d.stored_preset(), "Coin");
        EXPECT_EQ(d.get_param("a s1"), 0.604f);
    }
    // Spaces are not trimmed, so this matches nothing and the chip still has no preset.
    c.load_preset("Coin ");
    EXPECT_EQ(c.stored_preset(), "");
    EXPECT_EQ(c.query("preset"), "");

    // Puts every parameter at an odd value first, so one that the preset load fails to bring back
    // to its default stands out.
    for (int i = 0; i < Chip::kParamCount; ++i) c.set_param(c.params()[i].name, 0.123f);
    c.load_preset("Jump");
    const auto defaults = chip_param_defaults();
    const OwnedParams jump = {{"chip", 0}, {"wave", 0}, {"duty", 0.66f}, {"sweep", 0.86f}, {"sweep time", 0.2f},
                              {"amp d", 0.3f}, {"amp s", 0}, {"amp r", 0.08f}, {"poly", 0}};
    // Each parameter must equal the preset's value if it is listed above, and its default
    // otherwise.
    for (const auto& d : defaults) {
        const auto it = std::find_if(jump.begin(), jump.end(), [&](const OwnedParam& p) { return p.name == d.name; });
        EXPECT_EQ(c.get_param(d.name), it == jump.end() ? d.value : it->value) << d.name;
    }
    EXPECT_EQ(c.query("preset"), "a rising square sweep - a quick upward chirp that dies away");
    // Changing a parameter by hand does not clear the name of the preset it started from.
    c.set_param("duty", 0.1f);
    EXPECT_EQ(c.stored_preset(), "Jump");

    EXPECT_EQ(c.preset_info("voice ah"), "a sung 'ah' sample for chip-tune vocals");
    EXPECT_EQ(c.preset_info("Nothing"), "");
}

TEST(Chip, SamplePresetsFindTheirFile) {
    struct Case {
        std::vector<std::string> files;
        const char* preset;
        float sample;
        const char* loaded;
    };
    // The preset selects its file by position: "snes strings" is the second of three, 1 / 2 = 0.5,
    // and "Slap Bass" the second of two, 1.0, although "Bass" comes first. With no matching file
    // the flute falls back to position 0.
    for (const Case& k : {Case{{"choir.wav", "snes_strings.wav", "steel_drum.wav"}, "SNES Strings", 0.5f, "snes strings"},
                          Case{{"Bass.wav", "Slap_Bass.wav"}, "SNES Slap Bass", 1.0f, "Slap Bass"},
                          Case{{"a.wav", "b.wav"}, "SNES Flute", 0.0f, "a"},
                          Case{{"voice_ah.wav"}, "Voice Ah", 0.0f, "voice ah"}}) {
        SCOPED_TRACE(k.preset);
        const fs::path dir = fresh_folder(std::string("presets_") + k.files[0]);
        for (const auto& f : k.files) write_ramp_wav(dir / f);
        Chip c(kRate, dir);
        const fs::path loaded = fresh_folder("presets_file") / "own.wav";
        write_ramp_wav(loaded);
        // A loaded file would override the folder's choice, so the preset has to drop it; the
        // empty "file" answer below checks that.
        ASSERT_EQ(c.command("load", {}, loaded.string()), std::vector<double>{1.0});
        c.load_preset(k.preset);
        EXPECT_EQ(c.get_param("sample"), k.sample);
        EXPECT_EQ(c.query("file"), "");
        EXPECT_EQ(c.query("sample"), k.loaded);
    }
}

TEST(Chip, RandomizeIsRepeatableAndBounded) {
    Chip a = bare_chip(), b = bare_chip();
    EXPECT_TRUE(a.randomize(77));
    EXPECT_TRUE(b.randomize(77));
    EXPECT_EQ(a.params_owned(), b.params_owned());
    EXPECT_FALSE(a.stored_preset().empty());
    // The same preset without variation serves as the reference, so any difference comes from the
    // randomiser.
    Chip ref = bare_chip();
    ref.load_preset(a.stored_preset());
    // Only these may move, each by at most 0.2 and within 0..1. The small extra allowance covers
    // float rounding.
    const std::vector<std::string> varied = {"duty", "pwm", "arp speed", "vib", "cutoff",
                                             "res", "echo", "echo time", "amp d", "amp s"};
    for (const auto& p : ref.params_owned()) {
        const float got = *a.get_param(p.name);
        EXPECT_GE(got, 0.0f);
        EXPECT_LE(got, 1.0f);
        if (std::find(varied.begin(), varied.end(), p.name) != varied.end())
            EXPECT_LE(std::fabs(got - p.value), 0.2f + 1e-6f) << p.name;
        else
            EXPECT_EQ(got, p.value) << p.name;
    }
    std::vector<std::string> seen;
    // Forty seeds have to reach more than ten different presets. Sorting brings equal names
    // together so that std::unique can count them.
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        Chip c = bare_chip();
        c.randomize(seed);
        seen.push_back(c.stored_preset());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 10);
}

// The sample folder is looked up from the working folder only (the program
// runs in its own folder): here, then one level up, else the plain name.
TEST(Chip, DefaultSampleFolder) {
    const fs::path rel = fs::path("instruments") / "Chip" / "samples";
    const fs::path old_cwd = fs::current_path();
    // A folder in the working folder wins over the one above. With neither, the relative path is
    // returned although it does not exist, and a folder beside the program does not count.
    const struct {
        const char* label;
        bool here, up, beside_program;
        fs::path want;
    } rows[] = {
        {"in the working folder", true, true, false, rel},
        {"one level up", false, true, false, fs::path("..") / rel},
        {"neither", false, false, false, rel},
        {"only beside the program", false, false, true, rel},
    };
    const std::optional<fs::path> exe = platform::executable_path();
    ASSERT_TRUE(exe.has_value());
    const fs::path beside = exe->parent_path() / rel;
    for (const auto& row : rows) {
        const fs::path top = fresh_folder("cwd");
        fs::create_directories(top / "work");
        // The test runs inside "work", so a folder made directly under the top is the one found
        // one level up.
        if (row.here) fs::create_directories(top / "work" / rel);
        if (row.up) fs::create_directories(top / rel);
        // The folder is made only if no "instruments" folder exists there, so the clean-up below
        // can never delete one that this test did not create.
        const bool made_beside = row.beside_program && !fs::exists(exe->parent_path() / "instruments");
        if (made_beside) fs::create_directories(beside);
        fs::current_path(top / "work");
        const fs::path got = chip_default_sample_folder();
        // Restored before the check and the clean-up, so the next row and later tests start from
        // the original working folder.
        fs::current_path(old_cwd);
        if (made_beside) fs::remove_all(exe->parent_path() / "instruments");
        EXPECT_EQ(got, row.want) << row.label;
    }
}

}  // namespace
}  // namespace tovu::daw
