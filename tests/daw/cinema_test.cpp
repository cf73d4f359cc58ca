// The Cinema instrument's parameters, presets, note bookkeeping, queries,
// plot and randomiser.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "daw/inst/cinema.h"
#include "daw/inst/preset_names.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

// An untouched instrument starts on engine 0 with no preset loaded. The positions of parameters in
// the list are pinned here too, because callers can index it as well as ask by name.
TEST(Cinema, NewInstrumentDefaults) {
    Cinema c(48000.0f);
    EXPECT_EQ(c.name(), "Tovu Cinema");
    const ParamViews p = c.params();
    ASSERT_EQ(p.size(), 26u);
    EXPECT_EQ(p[0].name, "engine");
    EXPECT_FLOAT_EQ(p[1].value, 5.0f / 7.0f);
    EXPECT_EQ(p[25].name, "level");
    EXPECT_FLOAT_EQ(p[25].value, 0.7f);
    EXPECT_EQ(c.get_param("release"), 0.15f);
    // stored_preset holds a preset's name while the "preset" query returns its description. Both
    // are empty until a preset is loaded, and an unknown query also gives an empty string.
    EXPECT_EQ(c.stored_preset(), "");
    EXPECT_EQ(c.query("preset"), "");
    EXPECT_EQ(c.query("engine"), "riser");
    // The names come in index order, so the line number in this list is what cinema_engine_index
    // returns: "riser" is 0 and "ambience" is 10.
    EXPECT_EQ(c.query("engines"),
              "riser\ndownlifter\nimpact\nwhoosh\nsub drop\nbraam\nreverse\nlaser\nglitch\ntape "
              "stop\nambience");
    EXPECT_EQ(c.query("nope"), "");
}

TEST(Cinema, SetParamIsExactAndClamped) {
    Cinema c(48000.0f);
    // Parameter names are case sensitive: "Engine" matches nothing, so the stored value stays at
    // 0.
    c.set_param("Engine", 1.0f);
    EXPECT_EQ(c.get_param("engine"), 0.0f);
    c.set_param("engine", 7.0f);
    EXPECT_EQ(c.get_param("engine"), 1.0f);
    // NaN is dropped rather than clamped, so the 1.0 stored just before survives.
    c.set_param("engine", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(c.get_param("engine"), 1.0f);
    EXPECT_EQ(c.query("engine"), "ambience");
    struct Case {
        float engine;
        unsigned index;
    };
    // The index is ten times the value, rounded to nearest with halves going up, then held to
    // 0..10. So 0.04 gives 0.4 and index 0, 0.05 gives 0.5 and index 1, and 0.25 gives 2.5 and
    // index 3. Here NaN maps to 0, unlike in set_param, which keeps the old value.
    for (const Case k : {Case{0.0f, 0}, Case{0.04f, 0}, Case{0.05f, 1}, Case{0.25f, 3},
                         Case{0.94f, 9}, Case{1.0f, 10}, Case{-1.0f, 0}, Case{7.0f, 10},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0}})
        EXPECT_EQ(cinema_engine_index(k.engine), k.index) << k.engine;
}

TEST(Cinema, PresetsLoadFromTheDefaults) {
    Cinema c(48000.0f);
    ASSERT_EQ(c.preset_names().size(), 41u);
    // Comparing the data pointers checks that the instrument hands out the shared name table
    // itself, not a copy with equal contents.
    EXPECT_EQ(c.preset_names().data(), cinema_preset_names().data());
    const auto entries = c.preset_entries();
    ASSERT_EQ(entries.size(), 41u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, c.preset_names()[i]);
        EXPECT_FALSE(c.preset_info(entries[i].name).empty()) << entries[i].name;
    }
    // The entry order is part of the contract: an insertion in the middle of the table would shift
    // these two positions.
    EXPECT_EQ(entries[11].category, "Impacts");
    EXPECT_EQ(entries[40].category, "Sci-Fi");

    // Moving length away from its default first shows that loading resets it: the check below
    // expects 5/7 again, not 0.1.
    c.set_param("length", 0.1f);
    // Preset lookup ignores case, and the stored name takes the table's spelling rather than the
    // caller's.
    c.load_preset("white noise riser");
    EXPECT_EQ(c.stored_preset(), "White Noise Riser");
    EXPECT_EQ(c.get_param("noise"), 1.0f);
    EXPECT_EQ(c.get_param("motion"), 0.0f);
    EXPECT_FLOAT_EQ(*c.get_param("length"), 5.0f / 7.0f);
    EXPECT_EQ(c.query("preset"), c.preset_info("White Noise Riser"));
    // rfind with position 0 can match at the start alone, so this is a prefix test on the
    // description.
    EXPECT_EQ(c.query("preset").rfind("white noise sweeping up", 0), 0u);

    c.load_preset("Reverse Cymbal");
    EXPECT_EQ(c.get_param("length"), 0.571f);
    EXPECT_EQ(c.query("engine"), "reverse");
    // A failed lookup changes nothing: the preset loaded before it stays the stored one.
    c.load_preset("Not A Preset");
    EXPECT_EQ(c.stored_preset(), "Reverse Cymbal");
    EXPECT_EQ(c.preset_info("not a preset"), "");

    // Every preset's category matches the engine it selects.
    struct Case {
        const char* category;
        std::vector<std::string_view> engines;
    };
    // A category may cover several engines, and an engine may appear in several categories. A new
    // preset whose engine is not in its category's row fails the loop below, so the row has to
    // grow with it.
    const Case cases[] = {{"Risers", {"riser", "reverse"}},
                          {"Downlifters", {"downlifter"}},
                          {"Impacts", {"impact", "sub drop"}},
                          {"Whooshes", {"whoosh"}},
                          {"Braams", {"braam"}},
                          {"Glitch", {"glitch", "tape stop"}},
                          {"Ambience", {"ambience"}},
                          {"Sci-Fi", {"laser", "riser", "downlifter", "glitch"}}};
    for (const auto& e : entries) {
        c.load_preset(e.name);
        const std::string engine = c.query("engine");
        bool found = false;
        for (const auto& k : cases)
            if (e.category == k.category)
                for (auto name : k.engines) found = found || engine == name;
        EXPECT_TRUE(found) << e.name << " " << engine;
    }
}

TEST(Cinema, NoteLengthComesFromTheNoteOrTheTempo) {
    Cinema c(48000.0f);
    // The last argument is the note's length in frames. With sync on, as it is by default, it
    // becomes the duration directly: 48000 frames, or one second.
    c.note_on_lyric(60, 1.0f, 0, 0, 0, "", 48000.0f);
    EXPECT_EQ(c.voice(0).duration, 48000.0f);
    c.note_on(61, 1.0f);
    // Without a hint the length parameter counts beats as 0.25 * 2^(7 * length). The default 5/7
    // gives 0.25 * 32 = 8 beats, which at 120 BPM is 4 s, or 192000 frames.
    EXPECT_FLOAT_EQ(c.voice(1).duration, 192000.0f);
    c.set_tempo(60.0);
    // Tempos of 20 and NaN are both refused rather than clamped, so the 60 set before them stays.
    // Eight beats then last 8 s, or 384000 frames.
    c.set_tempo(20.0);
    c.set_tempo(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(c.tempo(), 60.0f);
    c.note_on(62, 1.0f);
    EXPECT_FLOAT_EQ(c.voice(2).duration, 384000.0f);
    // Without sync the hint is ignored; a tiny hint is no hint.
    c.set_param("sync", 0.0f);
    c.note_on_lyric(63, 1.0f, 0, 0, 0, "", 48000.0f);
    EXPECT_FLOAT_EQ(c.voice(3).duration, 384000.0f);
    // An impact lasts by its tail alone; every effect lasts at least 10 ms.
    c.set_param("engine", 0.2f);
    c.note_on_lyric(64, 1.0f, 0, 0, 0, "", 1000.0f);
    // The default tail amounts to 1.8 s. Neither the 1000 frame hint nor the 60 BPM tempo has a
    // part in it.
    EXPECT_FLOAT_EQ(c.voice(4).duration, 1.8f * 48000.0f);
    c.set_param("engine", 0.0f);
    c.set_param("length", 0.0f);
    c.set_tempo(1000.0);
    c.note_on(65, 1.0f);
    // Length 0 is a quarter beat, which at 1000 BPM makes 720 frames, still above the floor.
    EXPECT_FLOAT_EQ(c.voice(5).duration, 0.25f * 60.0f / 1000.0f * 48000.0f);
    c.set_tempo(10000.0);
    c.note_on(66, 1.0f);
    // At 10000 BPM a quarter beat would be 72 frames, so the 10 ms floor takes over: 0.01 * 48000
    // = 480.
    EXPECT_FLOAT_EQ(c.voice(6).duration, 480.0f);
}

TEST(Cinema, VoicesTheirGatesAndTheirRandomStart) {
    Cinema c(48000.0f);
    // Eight notes fill the eight voices, so the ninth note below has to take one that is in use.
    for (std::uint8_t k = 60; k < 68; ++k) c.note_on(k, 0.5f);
    // All ages equal: the last voice in the list is the oldest.
    c.note_on(80, 2.0f);
    EXPECT_EQ(c.voice(7).key, 80);
    // Velocity is clamped to 1 on the way in. The note counter below reaches 9 because a note that
    // takes over a voice counts like any other.
    EXPECT_EQ(c.voice(7).velocity, 1.0f);
    EXPECT_EQ(c.note_counter(), 9u);

    // Only riser, downlifter, braam and ambience answer note off.
    for (unsigned engine = 0; engine <= 10; ++engine) {
        Cinema k(48000.0f);
        k.set_param("engine", static_cast<float>(engine) / 10.0f);
        k.note_on(60, 1.0f);
        // Note off goes by key, so releasing a key that is not held must leave the gate open.
        k.note_off(61);
        EXPECT_TRUE(k.voice(0).gate);
        k.note_off(60);
        const bool closes = engine == 0 || engine == 1 || engine == 5 || engine == 10;
        EXPECT_EQ(k.voice(0).gate, !closes) << engine;
        // Closing the gate does not free the voice: it stays active so that its release can sound.
        EXPECT_TRUE(k.voice(0).active);
    }

    // Glitch voices repeat for the same seed and key; others vary per note.
    for (const float engine : {0.8f, 0.0f}) {
        Cinema k(48000.0f);
        k.set_param("engine", engine);
        k.set_param("seed", 0.42f);
        k.note_on(60, 1.0f);
        k.note_on(60, 1.0f);
        // The two notes share seed and key and differ just in when they were played. Index 8,
        // glitch, must give equal phases, and the riser must not.
        EXPECT_EQ(k.voice(0).phases == k.voice(1).phases, engine == 0.8f) << engine;
        for (float ph : k.voice(0).phases) {
            EXPECT_GE(ph, 0.0f);
            EXPECT_LT(ph, 1.0f);
        }
    }

    // A fresh voice jumps to its bend and pressure; all notes off idles all.
    c.note_bend(80, 2.0f);
    c.note_pressure(80, 3.0f);
    EXPECT_EQ(c.voice(7).bend.current, 2.0f);
    EXPECT_EQ(c.voice(7).pressure.current, 3.0f);
    EXPECT_EQ(c.voice(6).bend.target, 0.0f);
    c.all_notes_off();
    for (int i = 0; i < Cinema::kVoices; ++i) EXPECT_FALSE(c.voice(i).active);
}

TEST(Cinema, RandomizeIsRepeatable) {
    for (std::uint32_t seed : {0u, 1u, 7u, 0xFFFFFFFFu, 123456u}) {
        Cinema a(48000.0f), b(48000.0f);
        EXPECT_TRUE(a.randomize(seed));
        // The level set here must not show in the result: randomize depends on the seed, not on
        // the parameters it finds.
        b.set_param("level", 0.1f);
        b.randomize(seed);
        EXPECT_EQ(a.params_owned(), b.params_owned()) << seed;
        // Randomising leaves a preset name stored.
        EXPECT_FALSE(a.stored_preset().empty());
        for (const auto& p : a.params()) {
            EXPECT_GE(p.value, 0.0f);
            EXPECT_LE(p.value, 1.0f);
        }
    }
}

TEST(Cinema, PlotViews) {
    Cinema c(48000.0f);
    EXPECT_TRUE(c.plot("env", 0).empty());
    const auto one = c.plot("env", 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0], 0.06f);
    c.set_param("amount", 0.0f);
    // With amount 0 the riser has no sweep, so its pitch view is a flat line at the middle, 0.5.
    EXPECT_EQ(c.plot("pitch", 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    // A whoosh's level peaks at 0.3 * curve + 0.35 of its length.
    struct Case {
        float curve;
        std::size_t peak_at;
    };
    for (const Case k : {Case{0.0f, 35}, Case{1.0f, 65}, Case{0.5f, 50}}) {
        c.set_param("engine", 0.3f);
        c.set_param("curve", k.curve);
        // 101 points divide the length into steps of 0.01, so a point's index is its position in
        // percent. Curve 0 peaks at 0.35, index 35, and curve 1 at 0.65, index 65.
        const auto env = c.plot("env", 101);
        const auto top = std::max_element(env.begin(), env.end()) - env.begin();
        EXPECT_EQ(static_cast<std::size_t>(top), k.peak_at) << k.curve;
        EXPECT_NEAR(env[k.peak_at], 1.0f, 1e-6f);
    }
    // Every engine's views stay within 0..1.
    for (unsigned engine = 0; engine <= 10; ++engine) {
        c.set_param("engine", static_cast<float>(engine) / 10.0f);
        c.set_param("pre", 0.5f);
        for (const char* view : {"env", "pitch"})
            for (float v : c.plot(view, 64)) {
                ASSERT_GE(v, 0.0f) << engine << view;
                ASSERT_LE(v, 1.0f) << engine << view;
            }
    }
}

// Renders interleaved stereo in blocks of 128 floats, which is 64 frames, with a shorter last
// block if needed. The instrument keeps its state between calls, so successive calls continue the
// same sound. Tests that watch glides depend on this block size.
std::vector<float> render(Cinema& c, std::size_t frames) {
    std::vector<float> out(2 * frames, 0.0f);
    for (std::size_t at = 0; at < out.size(); at += 128)
        c.render(std::span<float>(out.data() + at, std::min<std::size_t>(128, out.size() - at)));
    return out;
}

using test::peak;

// Sum of squares of one channel, 0 for left and 1 for right, over frames [from, to). It is not
// divided by the length, so compare windows of equal size.
double energy(std::span<const float> x, std::size_t channel, std::size_t from, std::size_t to) {
    double e = 0.0;
    for (std::size_t f = from; f < to; ++f) e += double(x[2 * f + channel]) * x[2 * f + channel];
    return e;
}

// Upward zero crossings of the left channel per second over [from, to).
double crossings_hz(std::span<const float> x, std::size_t from, std::size_t to) {
    int n = 0;
    // Starts one frame late because each step looks back at the frame before. The resolution is
    // one crossing per window: over 12000 frames that is 4 Hz, which tolerances must allow for.
    for (std::size_t f = from + 1; f < to; ++f) n += x[2 * (f - 1)] < 0.0f && x[2 * f] >= 0.0f;
    return n * 48000.0 / static_cast<double>(to - from);
}

TEST(CinemaRender, EnginesSoundAndOneShotsEndByThemselves) {
    struct Case {
        float engine;
        bool one_shot;  // over by 0.75 s
    };
    for (const Case k : {Case{0.0f, false}, Case{0.1f, true}, Case{0.2f, false}, Case{0.3f, true},
                         Case{0.4f, true}, Case{0.5f, false}, Case{0.6f, true}, Case{0.7f, true},
                         Case{0.8f, true}, Case{0.9f, true}, Case{1.0f, false}}) {
        SCOPED_TRACE(k.engine);
        Cinema c(48000.0f);
        c.set_param("engine", k.engine);
        c.set_param("sync", 0.0f);
        c.set_param("length", 2.0f / 7.0f);  // one beat: 0.5 s at 120 BPM
        c.set_param("grit", 0.6f);
        c.note_on(60, 1.0f);
        const auto out = render(c, 36000);
        for (float x : out) ASSERT_TRUE(std::isfinite(x));
        EXPECT_GT(peak(out), 0.02f);
        EXPECT_LT(peak(out), 1.0f);
        // The impact counts as still sounding because its length comes from its tail, not from the
        // half second set above. Riser, braam and ambience are held by the open gate.
        EXPECT_EQ(c.voice(0).active, !k.one_shot);
    }
}

TEST(CinemaRender, SubDropStartsAtOrBelow110Hz) {
    struct Case {
        std::uint8_t key;
        double hz;
    };
    // Key 69 is 440 Hz and key 81 is 880 Hz, and both must start at 110 Hz. Key 33 is 55 Hz,
    // already below the limit, and keeps its own pitch.
    for (const Case k : {Case{69, 110.0}, Case{33, 55.0}, Case{81, 110.0}}) {
        Cinema c(48000.0f);
        c.set_param("engine", 0.4f);
        c.set_param("sync", 0.0f);
        // Length 1 is 32 beats, or 16 s at 120 BPM, so the pitch has barely begun to fall in the
        // 0.3 s measured.
        c.set_param("length", 1.0f);
        c.set_param("space", 0.0f);
        c.set_param("grit", 0.0f);
        c.note_on(k.key, 1.0f);
        const auto out = render(c, 14400);
        EXPECT_NEAR(crossings_hz(out, 2400, 14400), k.hz, 0.06 * k.hz) << int(k.key);
    }
}

// The period, in Hz, of the left channel over [from, to): the lag with the
// best normalised autocorrelation between 0.7 and 1.3 times the expected one.
double period_hz_near(std::span<const float> x, std::size_t from, std::size_t to, double expected) {
    const double rate = 48000.0;
    // The narrow range keeps out twice the period, which would correlate just as well and read an
    // octave low. For 130.8 Hz the lags run from 256 to 478, around the true period of about 367
    // frames.
    const auto lo = static_cast<std::size_t>(0.7 * rate / expected);
    const auto hi = static_cast<std::size_t>(1.3 * rate / expected) + 1;
    // Below the lowest possible correlation of -1, so the first lag is always taken, even on
    // silence, where r is 0.
    double best = -2.0;
    std::size_t best_lag = lo;
    for (std::size_t lag = lo; lag <= hi; ++lag) {
        double num = 0.0, e0 = 0.0, e1 = 0.0;
        for (std::size_t f = from; f + lag < to; ++f) {
            num += double(x[2 * f]) * x[2 * (f + lag)];
            e0 += double(x[2 * f]) * x[2 * f];
            e1 += double(x[2 * (f + lag)]) * x[2 * (f + lag)];
        }
        // Dividing by the energy of both stretches keeps a lag from winning or losing just because
        // the level changes or because longer lags sum fewer frames.
        const double r = e0 > 0 && e1 > 0 ? num / std::sqrt(e0 * e1) : 0.0;
        if (r > best) best = r, best_lag = lag;
    }
    return rate / static_cast<double>(best_lag);
}

TEST(CinemaRender, RiserClimbsAmountTimesFourOctaves) {
    struct Case {
        float amount;
        double hz;
    };
    const double note = 440.0 * std::exp2((48 - 69) / 12.0);
    // Amount 0.25 is one octave, so twice the note, and 0.5 is two octaves, so four times. The
    // note itself, key 48, is about 130.8 Hz.
    for (const Case k : {Case{0.0f, note}, Case{0.5f, 4.0 * note}, Case{0.25f, 2.0 * note}}) {
        Cinema c(48000.0f);
        c.set_param("noise", 0.0f);
        c.set_param("space", 0.0f);
        c.set_param("grit", 0.0f);
        c.set_param("motion", 0.0f);
        c.set_param("amount", k.amount);
        c.set_param("detune", 0.0f);
        c.set_param("width", 0.625f);  // the left output is then the voices' left alone
        c.set_param("sync", 0.0f);
        c.set_param("length", 2.0f / 7.0f);  // half a second, then the riser holds its top
        c.note_on(48, 1.0f);
        const auto out = render(c, 48000);
        // The window runs from 0.6 to 0.8 s, after the half second climb, so the pitch is steady
        // while it is measured.
        EXPECT_NEAR(period_hz_near(out, 28800, 38400, k.hz), k.hz, 0.02 * k.hz) << k.amount;
    }
}

TEST(CinemaRender, BendJumpsBeforeTheFirstSampleAndGlidesAfter) {
    Cinema c(48000.0f);
    c.note_on(60, 1.0f);
    c.note_bend(60, -3.0f);
    EXPECT_EQ(c.voice(0).bend.current, -3.0f);
    render(c, 64);
    c.note_bend(60, 1.0f);
    // Once the voice has sounded, a bend just sets a new target, and current moves when the next
    // block is rendered.
    EXPECT_EQ(c.voice(0).bend.current, -3.0f);
    std::vector<float> block(64, 0.0f);  // the glide spans exactly the next block
    c.render(block);
    // Exact comparison: the glide must land on its target with its step cleared, leaving no
    // rounding error to drift in later blocks.
    EXPECT_EQ(c.voice(0).bend.current, 1.0f);
    EXPECT_EQ(c.voice(0).bend.step, 0.0f);
}

// The pitch a voice keeps between frames is the power of its exponent as
// the bend stands: through a glide, back to an earlier bend, and for a new
// key on the same voice.
TEST(CinemaRender, KeptPitchIsThePowerOfTheBendAsItStands) {
    Cinema c(48000.0f);
    // Ambience holds for as long as its gate is open, so the voices are still active at each
    // check.
    c.set_param("engine", 1.0f);
    const auto expect_pitch = [&](const char* when) {
        int sounding = 0;
        for (int i = 0; i < Cinema::kVoices; ++i) {
            const CinemaVoice& v = c.voice(i);
            if (!v.active) continue;
            ++sounding;
            // The comparison is exact, so the float operations and their order matter. For key 57
            // bent by 2 the exponent is (2 + 57 - 69) / 12 = -10/12, about 246.9 Hz.
            const float want = 440.0f * std::exp2((v.bend.current + static_cast<float>(v.key) - 69.0f) / 12.0f);
            EXPECT_EQ(v.pitch_hz, want) << when << " " << i;
        }
        // Guards against a pass with no active voice, where the loop would have compared nothing.
        EXPECT_GT(sounding, 0) << when;
    };
    c.note_on(57, 1.0f);
    render(c, 256);
    expect_pitch("held");
    c.note_bend(57, 2.0f);
    render(c, 256);
    expect_pitch("bent");
    c.note_bend(57, 0.0f);
    render(c, 100);
    expect_pitch("back");
    c.note_on(64, 1.0f);
    c.note_bend(64, -1.5f);
    render(c, 64);
    expect_pitch("another key");
}

TEST(CinemaRender, WhooshTravelsLeftToRight) {
    Cinema c(48000.0f);
    c.set_param("engine", 0.3f);
    c.set_param("doppler", 1.0f);
    c.set_param("width", 1.0f);
    c.set_param("space", 0.0f);
    c.set_param("sync", 0.0f);
    c.set_param("length", 3.0f / 7.0f);  // two beats: 1 s
    c.note_on(60, 1.0f);
    const auto out = render(c, 48000);
    // The first third of the second must lean left and the last third right, each by a factor of
    // four in energy, about 6 dB.
    EXPECT_GT(energy(out, 0, 0, 16000), 4.0 * energy(out, 1, 0, 16000));
    EXPECT_GT(energy(out, 1, 32000, 48000), 4.0 * energy(out, 0, 32000, 48000));
}

TEST(CinemaRender, WidthLevelTailAndEmptyBlocks) {
    Cinema c(48000.0f);
    c.set_param("width", 0.0f);
    c.set_param("space", 0.0f);
    c.set_param("noise", 0.5f);
    c.note_on(60, 1.0f);
    const auto mono = render(c, 4800);
    // Width 0 must give bit-equal channels, with the noise part mixed in as well.
    for (std::size_t i = 0; i < mono.size(); i += 2) ASSERT_EQ(mono[i], mono[i + 1]) << i;
    EXPECT_GT(peak(mono), 0.001f);

    // The reverb tail rings on after every voice is gone.
    Cinema r(48000.0f);
    r.set_param("space", 1.0f);
    r.set_param("engine", 0.1f);
    r.note_on(60, 1.0f);
    render(r, 24000);
    // This idles the voices at once, so whatever is heard afterwards can come from the reverb
    // alone.
    r.all_notes_off();
    const auto tail = render(r, 4800);
    EXPECT_GT(peak(tail), 0.0001f);

    // An empty block writes nothing; level 0 is silence.
    std::vector<float> none;
    r.render(none);
    // One float is less than a stereo frame, so render has to leave it as it was.
    float odd[1] = {3.0f};
    r.render(std::span<float>(odd, 1));
    EXPECT_EQ(odd[0], 3.0f);
    Cinema q(48000.0f);
    q.set_param("level", 0.0f);
    q.note_on(60, 1.0f);
    EXPECT_EQ(peak(render(q, 4800)), 0.0f);
}

TEST(CinemaRender, ImpactPreRollAndEnd) {
    // Returns the instrument along with its audio, so that the voice can still be examined after
    // rendering.
    auto hit = [](float pre, std::size_t frames) {
        auto c = std::make_unique<Cinema>(48000.0f);
        c->set_param("engine", 0.2f);
        c->set_param("pre", pre);
        c->set_param("tail", 0.0f);  // a 0.3 s impact
        c->set_param("space", 0.0f);
        c->note_on(36, 1.0f);
        auto out = render(*c, frames);
        return std::make_pair(std::move(c), out);
    };
    const auto [now, direct] = hit(0.0f, 120000);
    const auto [later, swelled] = hit(1.0f, 120000);
    // Without pre-roll the hit lands at once; with a beat of it, half a second later.
    EXPECT_GT(energy(direct, 0, 0, 4800), 20.0 * energy(swelled, 0, 0, 4800));
    // With pre at 1 the hit falls at 0.5 s, frame 24000, one beat at the default 120 BPM. This
    // window is the first 0.1 s after it.
    EXPECT_GT(energy(swelled, 0, 24000, 28800), 20.0 * energy(swelled, 0, 0, 4800));
    // 1.6 x 0.3 s of hit, then the release: gone well within 2.5 s.
    EXPECT_FALSE(now->voice(0).active);
    EXPECT_FALSE(later->voice(0).active);
}

TEST(CinemaRender, GlitchRepeatsAndAmbienceHolds) {
    auto glitch = [](int warmup_notes) {
        Cinema c(48000.0f);
        c.set_param("space", 0.0f);
        c.set_param("engine", 0.8f);
        c.set_param("seed", 0.3f);
        // The extra notes advance the note counter before the note that is compared. The output
        // must still be identical, so a glitch may depend on seed and key but not on how many
        // notes came before.
        for (int i = 0; i < warmup_notes; ++i) c.note_on(50, 1.0f);
        c.all_notes_off();
        c.note_on(60, 1.0f);
        return render(c, 12000);
    };
    const auto a = glitch(0), b = glitch(3);
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    EXPECT_GT(peak(a), 0.01f);

    Cinema amb(48000.0f);
    amb.load_preset("Dark Space");  // shimmer 0: no grains
    amb.set_param("release", 0.0f);
    amb.note_on(48, 1.0f);
    const auto held = render(amb, 96000);
    EXPECT_TRUE(amb.voice(0).active);
    // An exact 0 shows that the grain timer never ran, in line with a shimmer of 0.
    EXPECT_EQ(amb.voice(0).grain_timer, 0.0f);
    EXPECT_GT(energy(held, 0, 72000, 96000), 0.0);
    // The voice held through two seconds, so it is this note off that ends it. Even with release
    // at 0, the test allows another two seconds for it to go idle.
    amb.note_off(48);
    render(amb, 96000);
    EXPECT_FALSE(amb.voice(0).active);
}

TEST(CinemaRender, RendersRepeatAcrossInstances) {
    // Ten presets run on one instrument with no reset between them, so voices and reverb carried
    // over from one preset to the next are part of what must repeat.
    auto phrase = [] {
        Cinema c(48000.0f);
        std::vector<float> out;
        for (const char* preset : {"Pitch Riser", "Fast Whoosh", "Sub Drop", "Laser Zap", "Tape Stop",
                                   "Trailer Hit", "Deep Braam", "Reverse Cymbal", "Data Burst",
                                   "Glass Shimmer"}) {
            c.load_preset(preset);
            c.note_on(48, 0.9f);
            const auto part = render(c, 12000);
            out.insert(out.end(), part.begin(), part.end());
            c.note_off(48);
        }
        return out;
    };
    const auto a = phrase(), b = phrase();
    // Has to stop the test on a mismatch, since memcmp below reads a.size() floats from both
    // buffers.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    EXPECT_GT(peak(a), 0.05f);
    EXPECT_LT(peak(a), 1.0f);
}

}  // namespace
}  // namespace tovu::daw
