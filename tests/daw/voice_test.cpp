// The Voice instrument: parameters, bank presets, singer allocation, the
// arpeggiator, the filter plot, and what a singer's render sounds like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "daw/inst/instrument_factory.h"
#include "daw/inst/preset_names.h"
#include "daw/inst/voice.h"
#include "daw/patch/voice_bank.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using test::kNaN;
using test::kRate;

// Pulls `frames` frames of interleaved stereo out of an instrument, `block` frames per call, with
// a shorter last call when they do not divide evenly: 4800 in blocks of 256 is 18 full calls and
// one of 192. The block size matters to callers, since some changes start or finish ramping per
// block.
std::vector<float> render(Instrument& inst, std::size_t frames, std::size_t block = 256) {
    std::vector<float> out(2 * frames);
    for (std::size_t at = 0; at < frames; at += block) {
        const std::size_t n = std::min(block, frames - at);
        inst.render(std::span<float>(out).subspan(2 * at, 2 * n));
    }
    return out;
}

// Picks one side of interleaved stereo: c is 0 for left and 1 for right. `from` counts frames, not
// samples, hence the factor of two.
std::vector<float> channel(const std::vector<float>& stereo, int c, std::size_t from = 0) {
    std::vector<float> out;
    for (std::size_t i = 2 * from + c; i < stereo.size(); i += 2) out.push_back(stereo[i]);
    return out;
}

// The fundamental from the autocorrelation's strongest peak in 70..1000 Hz,
// refined by a parabola through its neighbours.
double fundamental(const std::vector<float>& x) {
    // Lags are in samples, so the highest pitch gives the shortest lag. At 48000 Hz the search
    // runs from 48 to 685.
    const int lo = int(kRate / 1000.0f), hi = int(kRate / 70.0f);
    std::vector<double> r(hi + 2);
    // One lag beyond each end is computed too, so the parabola below can read both neighbours even
    // when the peak sits on a limit. That is also why r holds hi + 2 entries.
    for (int lag = lo - 1; lag <= hi + 1; ++lag) {
        double s = 0.0;
        for (std::size_t i = 0; i + lag < x.size(); ++i) s += double(x[i]) * x[i + lag];
        r[lag] = s;
    }
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
        if (r[lag] > r[best]) best = lag;
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    // The vertex of the parabola through the three points, as an offset from best. With a = 8, b =
    // 10, c = 9 it is 0.5 * -1 / -3, about 0.17 towards the larger neighbour. The signal must not
    // be silent, or this divides zero by zero.
    const double shift = 0.5 * (a - c) / (a - 2 * b + c);
    return kRate / (best + shift);
}

double rms(const std::vector<float>& x) {
    double s = 0.0;
    for (float v : x) s += double(v) * v;
    // Empty input returns 0 instead of dividing by zero.
    return x.empty() ? 0.0 : std::sqrt(s / x.size());
}

// Energy of the signal in a band, from a plain DFT over its bins.
double band_energy(const std::vector<float>& x, double lo_hz, double hi_hz) {
    const std::size_t n = x.size();
    double total = 0.0;
    // Bin k stands for k * kRate / n Hz, and both end bins count. For 8192 samples at 48000 Hz,
    // 650 to 950 Hz covers bins 110 to 162.
    for (std::size_t k = std::size_t(lo_hz * n / kRate); k <= std::size_t(hi_hz * n / kRate); ++k) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            // A Hann window fades both ends of the excerpt, so strong harmonics outside the band
            // leak less into its bins.
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
            const double ph = 2.0 * std::numbers::pi * double(k) * i / n;
            re += w * x[i] * std::cos(ph);
            im -= w * x[i] * std::sin(ph);
        }
        total += re * re + im * im;
    }
    return total;
}

// A steady singer: no vibrato, drift or scoop.
TovuVoice steady_voice() {
    TovuVoice v(kRate);
    // Two settings are enough, because "scoop" is already 0 by default.
    v.set_param("vib depth", 0.0f);
    v.set_param("drift", 0.0f);
    return v;
}

TEST(Voice, DefaultsInTableOrder) {
    struct Row {
        const char* name;
        float value;
    };
    constexpr Row kRows[] = {
        {"vowel", 0.0f},   {"gender", 0.5f},   {"bright", 0.55f},   {"breath", 0.12f},
        {"whisp", 0.0f},   {"vib rate", 0.5f}, {"vib depth", 0.3f}, {"vib delay", 0.4f},
        {"attack", 0.15f}, {"release", 0.25f}, {"glide", 0.15f},    {"cons", 0.5f},
        {"gain", 0.7f},    {"pan", 0.5f},      {"voices", 0.0f},    {"choir", 0.0f},
        {"open", 0.5f},    {"fry", 0.0f},      {"drift", 0.3f},     {"scoop", 0.0f},
        {"ring", 0.0f},    {"trem", 0.0f},     {"nasal", 0.0f},     {"arp", 0.0f},
        {"arp mode", 0.0f}, {"arp rate", 0.6f}, {"arp gate", 0.6f}, {"arp oct", 0.0f},
        {"tune", 0.5f},    {"expr", 1.0f},
    };
    // Made through the factory and read through the base class, so the cast also proves which
    // class the id "voice" stands for.
    auto inst = make_instrument("voice", kRate);
    ASSERT_NE(dynamic_cast<TovuVoice*>(inst.get()), nullptr);
    EXPECT_EQ(inst->name(), "Tovu Voice");
    EXPECT_FALSE(inst->quiet_hint());
    const ParamViews p = inst->params();
    const OwnedParams owned = inst->params_owned();
    // A size mismatch must stop the test here, because the loop below indexes kRows by p's length.
    ASSERT_EQ(p.size(), std::size(kRows));
    ASSERT_EQ(owned.size(), std::size(kRows));
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].name, kRows[i].name);
        // Compared without a tolerance: a default has to come back as exactly the float in the
        // table.
        EXPECT_EQ(p[i].value, kRows[i].value) << kRows[i].name;
        EXPECT_EQ(owned[i].name, kRows[i].name);
        EXPECT_EQ(owned[i].value, kRows[i].value);
    }
    // A plot name the instrument does not know gives an empty result, not an error.
    EXPECT_TRUE(inst->plot("other", 10).empty());
    EXPECT_TRUE(inst->query("preset").empty());
    EXPECT_TRUE(inst->parts().empty());
}

TEST(Voice, SettingParametersIgnoresWhatItCannotUse) {
    TovuVoice v(kRate);
    // Finite values outside 0..1 are clamped to the nearer end.
    v.set_param("gender", 3.0f);
    EXPECT_EQ(v.get_param("gender"), 1.0f);
    v.set_param("gender", -2.0f);
    EXPECT_EQ(v.get_param("gender"), 0.0f);
    // Infinity is dropped like NaN rather than clamped to 1, so the 0 set just before must survive
    // both.
    v.set_param("gender", kNaN);
    v.set_param("gender", std::numeric_limits<float>::infinity());
    EXPECT_EQ(v.get_param("gender"), 0.0f);
    // Names match exactly: case counts, and an underscore does not stand in for a space.
    v.set_param("Gender", 0.7f);
    v.set_param("vib_rate", 0.7f);
    EXPECT_EQ(v.get_param("gender"), 0.0f);
    EXPECT_EQ(v.get_param("vib rate"), 0.5f);
    EXPECT_FALSE(v.get_param("vib_rate").has_value());

    // A whole-state load starts from the defaults.
    v.set_param("breath", 0.9f);
    // Pairs apply in order, so the second "bright" wins. The NaN leaves "cons" at its default, and
    // the unknown name is skipped without stopping the load.
    const OwnedParams pairs = {{"bright", 0.2f}, {"cons", kNaN}, {"nope", 1.0f}, {"bright", 0.3f}};
    v.set_params(pairs);
    EXPECT_EQ(v.get_param("breath"), 0.12f);
    EXPECT_EQ(v.get_param("bright"), 0.3f);
    EXPECT_EQ(v.get_param("cons"), 0.5f);

    // Each unusable tempo must leave the 90 in place. That includes the positive 0.5 and 1.0, not
    // just negative and non-finite values.
    v.set_tempo(90.0);
    for (double bad : {0.5, 1.0, -120.0, double(kNaN), std::numeric_limits<double>::infinity()})
        v.set_tempo(bad);
    EXPECT_EQ(v.tempo(), 90.0);
}

TEST(Voice, BankPresetsReadAndLoad) {
    const auto bank = voice_bank();
    ASSERT_EQ(bank.size(), 11u);
    const auto names = voice_preset_names();
    ASSERT_EQ(names.size(), 11u);
    // Equal data pointers demand the very same array, not a copy with equal names.
    EXPECT_EQ(builtin_preset_names("voice").data(), names.data());
    // The bank text has CRLF line ends, which gives the '\r' check on the keys below something to
    // catch.
    EXPECT_NE(voice_bank_text().find("\r\n"), std::string_view::npos);
    TovuVoice v(kRate);
    ASSERT_EQ(v.preset_names().size(), 11u);
    const ParamViews defaults = v.params();
    for (std::size_t i = 0; i < bank.size(); ++i) {
        SCOPED_TRACE(bank[i].name);
        EXPECT_EQ(bank[i].name, names[i]);
        EXPECT_EQ(v.preset_names()[i], names[i]);
        EXPECT_GE(bank[i].params.size(), 10u);
        for (const auto& [key, value] : bank[i].params) {
            // Every key names a parameter; no line end stays behind.
            EXPECT_TRUE(v.get_param(key).has_value()) << key;
            EXPECT_EQ(key.find('\r'), std::string::npos);
            EXPECT_GE(value, 0.0f);
            EXPECT_LE(value, 1.0f);
        }
    }
    EXPECT_EQ(bank[0].params[3].first, "vib rate");

    v.set_param("breath", 0.9f);
    v.set_param("vowel", 0.75f);
    // Preset names match exactly: a capital letter or a trailing space loads nothing, so the 0.9
    // set above must still be there.
    v.load_preset("Aria");
    v.load_preset("aria ");
    EXPECT_EQ(v.get_param("breath"), 0.9f);
    v.load_preset("aria");
    EXPECT_EQ(v.get_param("gender"), 0.85f);
    EXPECT_EQ(v.get_param("breath"), 0.08f);
    EXPECT_EQ(v.get_param("vowel"), 0.0f);  // not in the preset: back to its default
    v.load_preset("choir");
    EXPECT_EQ(v.singer_count(), 8u);
    EXPECT_EQ(v.get_param("ring"), 0.0f);
    v.load_preset("arpeggio");
    EXPECT_EQ(v.get_param("arp"), 1.0f);
    (void)defaults;
}

TEST(Voice, SingerCountRoundsHalfAway) {
    struct Case {
        float voices;
        unsigned singers;
    };
    // The counts fit 1 + round(7 * voices). 0.07 gives 0.49 and stays at one singer, 0.08 gives
    // 0.56 and makes two, and 0.5 gives 3.5, which rounds up to 4 and makes five.
    for (const Case c : {Case{0.0f, 1}, Case{0.07f, 1}, Case{0.08f, 2}, Case{0.5f, 5},
                         Case{1.0f, 8}}) {
        TovuVoice v(kRate);
        v.set_param("voices", c.voices);
        EXPECT_EQ(v.singer_count(), c.singers) << c.voices;
        v.note_on(60, 0.8f);
        EXPECT_EQ(v.engine_count(), c.singers) << c.voices;
        // More singers sing softer each: 1.3 / sqrt(n), never above 1.
        const float gain = c.singers < 2 ? 1.0f : std::min(1.0f, 1.3f / std::sqrt(float(c.singers)));
        // The gain is about 0.92 for two singers, 0.58 for five and 0.46 for eight. Engines that
        // are not singing the note carry it as well.
        for (std::size_t i = 0; i < v.engine_count(); ++i) EXPECT_FLOAT_EQ(v.engine(i).gain, gain);
    }
    // The index fits round(4 * value) held to 0..4, with NaN going to 0.
    EXPECT_EQ(voice_vowel_index(kNaN), 0u);
    EXPECT_EQ(voice_vowel_index(-3.0f), 0u);
    EXPECT_EQ(voice_vowel_index(0.375f), 2u);  // 1.5 rounds away from zero
    EXPECT_EQ(voice_vowel_index(9.0f), 4u);
}

TEST(Voice, UnusableNoteValuesDoNotReachTheSound) {
    TovuVoice v(kRate);
    v.set_param("voices", 0.3f);
    // The first note is NaN in every number and must become velocity 0 at centre pan. The second
    // is finite but out of range and must be clamped, to velocity 1 and pan -1.
    v.note_on_lyric(60, kNaN, kNaN, kNaN, kNaN, "ka", kNaN);
    v.note_on_lyric(64, 2.0f, -7.0f, 0.0f, 0.0f, "", -5.0f);
    // A non-finite bend is ignored, so the target checked below is still 0.
    v.note_bend(64, std::numeric_limits<float>::infinity());
    v.note_pressure(64, kNaN);
    EXPECT_EQ(v.engine(0).velocity, 0.0f);
    EXPECT_EQ(v.engine(0).pan, 0.0f);
    EXPECT_EQ(v.engine(1).velocity, 1.0f);
    EXPECT_EQ(v.engine(1).pan, -1.0f);
    EXPECT_EQ(v.engine(1).bend.target, 0.0f);
    const auto out = render(v, 4800);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
    // Finite output alone would also pass for silence; this makes sure the second note is still
    // heard.
    EXPECT_GT(rms(out), 0.01);
}

TEST(Voice, SingersAreSharedOutAndStolenFromTheOldest) {
    TovuVoice v(kRate);
    v.set_param("voices", 1.0f);
    // Eight singers and eight different keys, so each key takes the next slot and slot i holds key
    // 60 + i. The steps below build on this layout.
    for (int k = 0; k < 8; ++k) v.note_on(static_cast<std::uint8_t>(60 + k), 0.8f);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(v.slot(i).active);
        EXPECT_EQ(v.slot(i).key, 60 + i);
    }
    render(v, 2400);
    // A key that sounds keeps its singer.
    v.note_on(63, 0.5f);
    // Key 63 goes back to its own slot, and its held list must not gain a second entry for the
    // same key.
    EXPECT_EQ(v.slot(3).key, 63);
    EXPECT_EQ(v.engine(3).held.size(), 1u);
    // The ninth key steals the oldest (60) and starts on its own pitch.
    v.note_on(80, 0.8f);
    EXPECT_EQ(v.slot(0).key, 80);
    // A stolen singer takes over nothing from key 60: its pitch jumps instead of gliding, its
    // clock restarts and only the new key is held.
    EXPECT_EQ(v.engine(0).pitch, 80.0f);
    EXPECT_EQ(v.engine(0).clock, 0.0f);
    EXPECT_EQ(v.engine(0).held, std::vector<std::uint8_t>{80});
    // Next oldest is 61 (63 was played again).
    v.note_on(81, 0.8f);
    EXPECT_EQ(v.slot(1).key, 81);

    // Releasing a key frees its slot; a new note takes the quietest free one.
    v.note_off(64);
    render(v, 240);  // 64's singer has faded longer than 62's
    v.note_off(62);
    EXPECT_FALSE(v.slot(2).active);
    EXPECT_FALSE(v.slot(4).active);
    v.note_on(90, 0.8f);
    EXPECT_EQ(v.slot(4).key, 90);
    EXPECT_FALSE(v.slot(2).active);

    // Lowering the count releases the surplus singers at once.
    v.set_param("voices", 0.3f);  // 3 singers
    render(v, 64);
    for (int i = 3; i < 8; ++i) EXPECT_FALSE(v.slot(i).active);
    EXPECT_FALSE(v.engine(5).active);
    EXPECT_TRUE(v.engine(0).active);
    // Only the singing stops: the engines above the new count stay allocated, so the indices used
    // in the loop below remain valid.
    EXPECT_EQ(v.engine_count(), 8u);
    v.all_notes_off();
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(v.slot(i).active);
        EXPECT_FALSE(v.engine(i).active);
        EXPECT_TRUE(v.engine(i).held.empty());
    }
}

TEST(Voice, ContinuationMovesTheNearestSinger) {
    TovuVoice v(kRate);
    v.set_param("voices", 0.3f);  // 3 singers
    v.note_on_lyric(48, 0.8f, 0.0f, 0.0f, 0.0f, "o", 0.0f);
    v.note_on_lyric(67, 0.8f, 0.0f, 0.0f, 0.0f, "i", 0.0f);
    render(v, 4800);
    // Read after 4800 frames of singing, so it is the F2 the moved singer has to carry into its
    // next segment.
    const float f2 = v.engine(1).f2;
    // The lyric "~" continues a sounding singer instead of starting one. Key 65 is 2 semitones
    // from 67 and 17 from 48, so slot 1 moves.
    v.note_on_lyric(65, 0.8f, 0.0f, 0.0f, 0.0f, "~", 0.0f);
    EXPECT_EQ(v.slot(1).key, 65);
    EXPECT_TRUE(v.slot(0).active);
    EXPECT_EQ(v.slot(0).key, 48);
    EXPECT_EQ(v.engine(1).held, std::vector<std::uint8_t>{65});
    EXPECT_EQ(v.engine(1).segments[0].f2, f2);  // keeps its vowel
    // Nothing has been rendered since the move, so the pitch must still be close to the old 67 and
    // not already at 65.
    EXPECT_GT(v.engine(1).pitch, 66.5f);         // and glides
    // A singer started in this block is not moved again; the silent third
    // singer is no candidate either.
    v.note_on_lyric(66, 0.8f, 0.0f, 0.0f, 0.0f, "~", 0.0f);
    // Slot 1 at key 65 would be the nearest, but it was moved in this same block. Key 66 therefore
    // goes to slot 0, 18 semitones away.
    EXPECT_EQ(v.slot(1).key, 65);
    EXPECT_EQ(v.slot(0).key, 66);
    EXPECT_FALSE(v.slot(2).active);
}

TEST(Voice, ExpressionFollowsTheLatestKey) {
    TovuVoice v = steady_voice();
    v.note_on(60, 0.8f);
    v.note_bend(60, 2.0f);  // before any block: jumps
    EXPECT_EQ(v.engine(0).bend.current, 2.0f);
    render(v, 256);
    v.note_bend(60, 0.0f);  // later: ramps over the next block
    // Key 61 is not sounding, so its pressure must not reach the singer of key 60. The NaN timbre
    // likewise leaves the neutral 0.5.
    v.note_pressure(61, 1.0f);
    v.note_timbre(60, kNaN);
    EXPECT_EQ(v.engine(0).bend.current, 2.0f);
    EXPECT_EQ(v.engine(0).bend.target, 0.0f);
    EXPECT_EQ(v.engine(0).pressure.target, 0.0f);
    EXPECT_EQ(v.engine(0).timbre.target, 0.5f);
    // One block is enough for the ramp to land exactly on its target.
    render(v, 256);
    EXPECT_EQ(v.engine(0).bend.current, 0.0f);
}

TEST(Voice, ArpeggiatorStepsAndGatesAt120Bpm) {
    TovuVoice v(kRate);
    v.set_param("arp", 1.0f);
    v.set_tempo(120.0);
    v.note_on(60, 0.8f);
    EXPECT_TRUE(v.engine(0).held.empty());  // nothing sounds before a step
    // The first rendered block starts the first step, and both counters have then run down by the
    // 100 frames just rendered.
    render(v, 100, 100);
    EXPECT_EQ(v.arp_step_left(), 6000u - 100u);  // a quarter beat
    // The gate is a share of the step: 0.6 * 6000 = 3600 samples.
    EXPECT_EQ(v.arp_gate_left(), 3600u - 100u);
    EXPECT_TRUE(v.engine(0).active);
    // Together with the first 100 frames this makes exactly 3600, the last sample of the gate.
    render(v, 3500, 3500);
    EXPECT_FALSE(v.engine(0).active);  // the gate closed on time
    EXPECT_EQ(v.arp_gate_left(), 0u);

    struct Case {
        float rate;
        double bpm;
        std::uint64_t step;
    };
    // At 120 bpm a beat is 24000 samples, and the rates select 1, 1/2, 1/3, 1/6 and 1/8 of it. The
    // last two cases show the tempo limits: 1000 bpm steps as if at 400 (7200 / 8 = 900), and 5
    // bpm as if at 20 (144000).
    for (const Case c : {Case{0.0f, 120.0, 24000}, Case{0.2f, 120.0, 12000}, Case{0.4f, 120.0, 8000},
                         Case{0.8f, 120.0, 4000}, Case{1.0f, 120.0, 3000}, Case{1.0f, 1000.0, 900},
                         Case{0.0f, 5.0, 144000}}) {
        TovuVoice a(kRate);
        a.set_param("arp", 1.0f);
        a.set_param("arp rate", c.rate);
        a.set_tempo(c.bpm);
        a.note_on(60, 0.8f);
        // One frame is the least that starts a step, and it already uses up one sample of it,
        // hence the step - 1 below.
        render(a, 1, 1);
        EXPECT_EQ(a.arp_step_left(), c.step - 1) << c.rate << " " << c.bpm;
    }
    // A very short gate still holds 16 samples.
    TovuVoice g(8000.0f);
    g.set_param("arp", 1.0f);
    g.set_param("arp rate", 1.0f);
    g.set_param("arp gate", 0.0f);
    g.set_tempo(400.0);
    g.note_on(60, 0.8f);
    render(g, 1, 1);
    EXPECT_EQ(g.arp_step_left(), 150u - 1u);
    EXPECT_EQ(g.arp_gate_left(), 16u - 1u);
}

// The keys the arpeggiator plays, one per step, with one singer.
std::vector<int> arp_keys(float mode, float octaves, std::vector<std::uint8_t> held, int steps) {
    TovuVoice v(kRate);
    v.set_param("arp", 1.0f);
    v.set_param("arp mode", mode);
    v.set_param("arp oct", octaves);
    for (auto k : held) v.note_on(k, 0.8f);
    std::vector<int> keys;
    for (int s = 0; s < steps; ++s) {
        // Exactly one step at the default rate and tempo. Its gate has closed by the end, but
        // target_pitch still holds the key that was played.
        render(v, 6000, 6000);
        keys.push_back(int(v.engine(0).target_pitch));
    }
    return keys;
}

TEST(Voice, ArpeggiatorOrders) {
    // Keys go in unsorted so that sorted orders and the order of playing give different results.
    // The modes run up, down, up and down, random, and as played.
    EXPECT_EQ(arp_keys(0.0f, 0.0f, {67, 60, 64}, 4), (std::vector<int>{60, 64, 67, 60}));
    EXPECT_EQ(arp_keys(0.25f, 0.0f, {67, 60, 64}, 4), (std::vector<int>{67, 64, 60, 67}));
    // Up and down does not repeat its turning points: 67 and 60 sound once per turn. A single key,
    // next, must still give a pattern of one.
    EXPECT_EQ(arp_keys(0.5f, 0.0f, {67, 60, 64}, 7),
              (std::vector<int>{60, 64, 67, 64, 60, 64, 67}));
    EXPECT_EQ(arp_keys(0.5f, 0.0f, {62}, 3), (std::vector<int>{62, 62, 62}));
    EXPECT_EQ(arp_keys(1.0f, 0.0f, {67, 60, 64}, 4), (std::vector<int>{67, 60, 64, 67}));
    // Half of "arp oct" adds one copy an octave up, and the copy follows after the whole chord.
    EXPECT_EQ(arp_keys(0.0f, 0.5f, {60, 64}, 5), (std::vector<int>{60, 64, 72, 76, 60}));
    // No copy above key 127.
    EXPECT_EQ(arp_keys(0.0f, 1.0f, {120}, 3), (std::vector<int>{120, 120, 120}));
    // Random order: repeatable, every key of the pattern turns up.
    const auto r1 = arp_keys(0.75f, 0.0f, {60, 64, 67}, 24);
    EXPECT_EQ(r1, arp_keys(0.75f, 0.0f, {60, 64, 67}, 24));
    for (int k : {60, 64, 67}) EXPECT_NE(std::find(r1.begin(), r1.end(), k), r1.end()) << k;
}

TEST(Voice, ArpeggiatorHeldNotesAndLyric) {
    TovuVoice v(kRate);
    v.set_param("arp", 1.0f);
    v.note_on_lyric(60, 0.8f, 0.0f, 0.0f, 0.0f, "~~la", 0.0f);
    // A key is held once: the second note overwrites velocity, pan and lyric. The pan of 3 is
    // clamped to 1.
    v.note_on_lyric(60, 0.5f, 3.0f, 0.0f, 0.0f, "na", 0.0f);  // same key: replaced
    ASSERT_EQ(v.arp_held().size(), 1u);
    EXPECT_EQ(v.arp_held()[0].velocity, 0.5f);
    EXPECT_EQ(v.arp_held()[0].pan, 1.0f);
    EXPECT_EQ(v.arp_lyric(), "na");
    render(v, 64);
    // The step's note is sung with the lyric over the gate's length.
    EXPECT_EQ(v.engine(0).segments.front().f2, 1700.0f);
    // "na" ends on its vowel, so nothing is left to sing at the release.
    EXPECT_TRUE(v.engine(0).coda.empty());
    // Letting go of the last key closes the gate at once, without waiting for the step to run out.
    v.note_off(60);
    EXPECT_FALSE(v.engine(0).active);
    EXPECT_EQ(v.arp_gate_left(), 0u);
    render(v, 6000);
    // With no key held, the step counter must go to its idle value and not start another step.
    EXPECT_EQ(v.arp_step_left(), TovuVoice::kArpIdle);
    // Turning the arpeggiator off forgets its notes.
    v.note_on(62, 0.8f);
    v.set_param("arp", 0.0f);
    // The render comes before the checks because the singer is looked at only after a block has
    // run with the arpeggiator off.
    render(v, 64);
    EXPECT_TRUE(v.arp_held().empty());
    EXPECT_FALSE(v.engine(0).active);
    v.note_on(64, 0.8f);
    // With the arpeggiator off, a note starts its singer directly, before any rendering.
    EXPECT_TRUE(v.engine(0).active);
    EXPECT_EQ(v.engine(0).held.back(), 64);
}

TEST(Voice, FilterPlot) {
    TovuVoice v(kRate);
    // The number of points is held to 2..512, so even a request for 0 gives a curve that can be
    // drawn.
    EXPECT_EQ(v.plot("filter", 0).size(), 2u);
    EXPECT_EQ(v.plot("filter", 1).size(), 2u);
    EXPECT_EQ(v.plot("filter", 3).size(), 3u);
    EXPECT_EQ(v.plot("filter", 1000).size(), 512u);
    const auto a = v.plot("filter", 200);
    for (float x : a) {
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0f);
    }
    // The peak of vowel a's response sits near its F1 scaled by the gender (0.82 + 0.25).
    const auto peak = std::max_element(a.begin() + 1, a.end() - 1) - a.begin();
    // The axis is logarithmic, from 80 Hz at point 0 to 8000 Hz at point 199. Neighbouring points
    // are about 2.3 % apart, some 18 Hz near 780 Hz, so the tolerance of 60 Hz is roughly three
    // points.
    const double f = 80.0 * std::pow(100.0, double(peak) / 199.0);
    EXPECT_NEAR(f, 730.0 * 1.07, 60.0);
    v.set_param("vowel", 0.5f);  // i: the low peak moves down, the high one up
    const auto i = v.plot("filter", 200);
    EXPECT_NE(a, i);
    // The inverse of the axis above, from a frequency to its nearest point: 780 Hz is point 98 and
    // 2450 Hz is point 148.
    const auto at = [](double hz) { return std::size_t(std::round(199.0 * std::log(hz / 80.0) / std::log(100.0))); };
    EXPECT_GT(a[at(780)], i[at(780)]);
    EXPECT_GT(i[at(2450)], a[at(2450)]);
}

TEST(Voice, SingerSettlesOnItsPitchAndTuning) {
    struct Case {
        float tune;
        double hz;
    };
    // "tune" spans two semitones either way with 0.5 in the middle, so A4 at 440 Hz becomes about
    // 392 Hz at 0 and 494 Hz at 1.
    for (const Case c : {Case{0.5f, 440.0}, Case{0.0f, 440.0 * std::pow(2.0, -2.0 / 12.0)},
                         Case{1.0f, 440.0 * std::pow(2.0, 2.0 / 12.0)}}) {
        TovuVoice v = steady_voice();
        v.set_param("tune", c.tune);
        v.note_on(69, 0.8f);
        const auto out = render(v, 48000);
        // Only the second half second is measured, after the onset has passed.
        const auto tail = channel(out, 0, 24000);
        // 0.3 % is about 5 cents, far less than the 200 cents between the cases.
        EXPECT_NEAR(fundamental(tail), c.hz, c.hz * 0.003) << c.tune;
    }
}

TEST(Voice, VibratoWaitsForItsDelay) {
    // "vib delay" 0.4: nothing before 0.48 s, full depth (70 cents) from 0.98 s.
    TovuVoice v = steady_voice();
    v.set_param("vib depth", 1.0f);
    v.set_param("vib rate", 0.0f);
    v.note_on(69, 0.8f);
    const auto left = channel(render(v, 72000), 0);
    const auto spread = [&](double from_s, double to_s) {
        double lo = 1e9, hi = 0.0;
        // Each window is 2048 frames, about 43 ms, so the 0.045 keeps the last one inside the
        // range. Windows start every 20 ms and overlap.
        for (double t = from_s; t + 0.045 <= to_s; t += 0.02) {
            const auto at = left.begin() + std::ptrdiff_t(t * kRate);
            const double f = fundamental(std::vector<float>(at, at + 2048));
            lo = std::min(lo, f), hi = std::max(hi, f);
        }
        return 1200.0 * std::log2(hi / lo);  // cents
    };
    EXPECT_LT(spread(0.1, 0.47), 5.0);
    // A swing of 70 cents each way is 140 from bottom to top. The limit is lower because each
    // window averages over part of the sweep.
    EXPECT_GT(spread(1.0, 1.5), 100.0);
}

TEST(Voice, EnvelopeRampsTakeTheirTimes) {
    // A bare engine, driven by the free functions, so that no allocation or parameter smoothing of
    // the instrument affects the timing.
    VoiceEngine e(kRate);
    voice_note_on_syllable(e, 60, 1.0f, 0.0f, "", 0.0f);
    // 620 of the 624 attack frames, which puts the envelope at about 0.994: almost there, but not
    // yet 1.
    std::vector<float> block(2 * 620);
    voice_render_engine(e, block);
    EXPECT_LT(e.envelope, 1.0f);
    EXPECT_GT(e.envelope, 0.98f);
    std::vector<float> more(2 * 8);
    voice_render_engine(e, more);
    EXPECT_EQ(e.envelope, 1.0f);  // 624 frames at 13 ms

    // Release: 0.8 * 0.0625 + 0.02 = 70 ms, then silence and no more output.
    voice_release_key(e, 60);
    // 70 ms is 3360 frames; one more lets the fade finish.
    std::vector<float> fade(2 * 3361);
    voice_render_engine(e, fade);
    EXPECT_LT(e.envelope, 0.0005f);
    // Filled with a non-zero value, so that even writing zeros into the buffer would be noticed.
    std::vector<float> after(2 * 256, 0.25f);
    voice_render_engine(e, after);
    for (float x : after) ASSERT_EQ(x, 0.25f);
}

TEST(Voice, NotePanPlacesTheSinger) {
    struct Case {
        float pan;
        // The ratio only selects the check: NaN stands for the hard left case, where dividing by a
        // silent right side would give no usable number.
        double left_over_right;  // NaN: right must be silent
    };
    for (const Case c : {Case{-1.0f, kNaN}, Case{0.0f, 1.0}}) {
        TovuVoice v = steady_voice();
        v.note_on_expr(60, 0.8f, c.pan, 0.0f, 0.0f);
        const auto out = render(v, 4800);
        const auto l = channel(out, 0), r = channel(out, 1);
        EXPECT_GT(rms(l), 0.01);
        if (std::isnan(c.left_over_right)) {
            for (float x : r) ASSERT_EQ(x, 0.0f);
        } else {
            // At the centre, both sides must match sample by sample and not merely in level.
            for (std::size_t i = 0; i < l.size(); ++i) ASSERT_NEAR(l[i], r[i], 1e-6f);
        }
    }
}

TEST(Voice, PlosiveBurstIsShort) {
    VoiceEngine e(kRate);
    VoiceSegment burst;
    burst.kind = 1;
    burst.burst_centre = 2000.0f;
    burst.burst_bandwidth = 1500.0f;
    burst.burst_level = 0.8f;
    // A full second, far longer than the burst, so the change of kind below must come from the
    // burst ending and not from the segment running out.
    burst.length = 48000;
    e.segments = {burst};
    // The list has to be filled before it is started, and active is set by hand because no note_on
    // does it here.
    e.start_segments();
    e.active = true;
    std::vector<float> block(2 * 960);  // 20 ms
    voice_render_engine(e, block);
    // The burst must still run at 20 ms and be over by 31 ms (1488 frames), which brackets its
    // length without fixing it.
    EXPECT_EQ(e.segment_kind, 1u);
    std::vector<float> more(2 * 528);  // to 31 ms
    voice_render_engine(e, more);
    EXPECT_EQ(e.segment_kind, 0u);
}

TEST(Voice, VowelsHaveTheirFormants) {
    // At 110 Hz the harmonics sample the envelope finely; a's first formant
    // is far above i's, i's second far above a's.
    const auto sing = [](const char* lyric) {
        TovuVoice v = steady_voice();
        // Breath noise would fill the gaps between harmonics and blur the difference between the
        // bands.
        v.set_param("breath", 0.0f);
        v.note_on_lyric(45, 0.8f, 0.0f, 0.0f, 0.0f, lyric, 0.0f);
        // Keeps the last 8192 frames, when the vowel has settled; band_energy's bins are then
        // about 5.9 Hz wide.
        return channel(render(v, 24000), 0, 24000 - 8192);
    };
    const auto a = sing("a"), i = sing("i");
    const double a_low = band_energy(a, 650, 950), a_high = band_energy(a, 2200, 2700);
    const double i_low = band_energy(i, 650, 950), i_high = band_energy(i, 2200, 2700);
    // Each vowel is judged by its own low to high ratio, so a difference in loudness between the
    // two cancels out.
    EXPECT_GT(a_low / a_high, 10.0 * (i_low / i_high));
    EXPECT_GT(rms(a), 0.05);
    EXPECT_LT(rms(a), 1.0);
}

TEST(Voice, ChoirFryAndWhisperStayBoundedAndDiffer) {
    const auto sing = [](const OwnedParams& extra) {
        TovuVoice v(kRate);
        v.set_params(extra);
        // The lyric mixes plain consonants with multi-byte IPA letters, and its length matches the
        // 48000 frames rendered.
        v.note_on_lyric(57, 1.0f, 0.0f, 0.0f, 0.0f, "sa-ta-kʰi-ɲo", 48000.0f);
        return render(v, 48000);
    };
    const auto plain = sing({});
    // set_params starts from the defaults, so each case differs from the plain one only in the
    // parameters it lists.
    for (const OwnedParams& p :
         {OwnedParams{{"choir", 1.0f}}, OwnedParams{{"fry", 1.0f}}, OwnedParams{{"whisp", 1.0f}},
          OwnedParams{{"ring", 1.0f}, {"nasal", 1.0f}, {"trem", 1.0f}, {"gain", 1.0f}}}) {
        SCOPED_TRACE(p[0].name);
        const auto out = sing(p);
        EXPECT_NE(out, plain);
        for (float x : out) {
            ASSERT_TRUE(std::isfinite(x));
            // The bound is 2 and not 1: these settings may exceed full scale, but they must not
            // run away.
            ASSERT_LT(std::fabs(x), 2.0f);
        }
        EXPECT_GT(rms(out), 0.01);
    }
}

}  // namespace
}  // namespace tovu::daw
