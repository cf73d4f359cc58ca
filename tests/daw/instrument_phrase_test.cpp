// The built instruments playing phrases through the engine: the renders are
// deterministic whatever the worker count, sound, and stay under full scale.
// Each render is also left as a WAV in the test's temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "audio_check.h"
#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/inst/instrument_factory.h"
#include "engine_fixtures.h"

namespace tovu::daw {
namespace {

using test::make_note;
using test::midi_clip;

// Turns four hand-written phrases into audio through the engine and checks the samples. Each
// phrase function returns an instrument kind, its notes and its parameter settings; render_phrase
// builds a new engine around them and renders offline. The test renders each phrase twice without
// a pool and once with a pool of three, compares the bytes, then measures the first render. The
// kind string is at once the factory key, the start of the track names, the trace label and part
// of the WAV name.
struct Phrase {
    const char* kind;
    std::vector<Note> notes;
    std::vector<OwnedParam> params;
};

Phrase drum_phrase() {
    Phrase p{"drums", {}, {{"snare.fx verb", 0.2f}, {"bus.glue", 0.3f}, {"bus.room", 0.3f}}};
    for (int bar = 0; bar < 2; ++bar) {
        const double b = 4.0 * bar;
        // Eight half-beat steps per bar; the last one takes key 46 in place of 42, so key 46 falls
        // on beats 3.5 and 7.5.
        for (int e = 0; e < 8; ++e) p.notes.push_back(make_note(b + 0.5 * e, 0.25, e == 7 ? 46 : 42, 0.6f));
        for (double k : {0.0, 1.5, 2.5}) p.notes.push_back(make_note(b + k, 0.25, 36, 1.0f));
        for (double s : {1.0, 3.0}) p.notes.push_back(make_note(b + s, 0.25, 38, 0.9f));
    }
    p.notes.push_back(make_note(7.5, 0.25, 39, 0.8f));
    // This note starts after the two looped bars and ends at 8.25, still inside the 9.0 clip that
    // render_phrase makes.
    p.notes.push_back(make_note(8.0, 0.25, 49, 1.0f));
    // Four quarter-beat steps from 6.0 to 6.75 with keys 50, 47, 44 and 41, over the second bar's
    // pattern.
    for (int i = 0; i < 4; ++i) p.notes.push_back(make_note(6.0 + 0.25 * i, 0.2, 50 - 3 * i, 0.8f));
    return p;
}

Phrase cinema_phrase() {
    Phrase p{"cinema", {}, {{"engine", 0.5f}, {"detune", 0.45f}, {"grit", 0.35f}, {"space", 0.55f}}};
    p.notes.push_back(make_note(0.0, 3.5, 36, 0.9f));
    p.notes.push_back(make_note(0.0, 3.5, 43, 0.7f));
    // The first pair ends at 3.5, which leaves half a beat of release before this pair starts.
    p.notes.push_back(make_note(4.0, 4.0, 41, 0.9f));
    p.notes.push_back(make_note(4.0, 4.0, 48, 0.7f));
    return p;
}

// A sung line: syllables in letters and IPA, a two-syllable note, a "~"
// slur and a held chord on three singers.
Phrase voice_phrase() {
    Phrase p{"voice", {}, {{"voices", 0.3f}, {"breath", 0.2f}}};
    const struct {
        double start, len;
        std::uint8_t key;
        const char* lyric;
    } line[] = {
        {0.0, 1.0, 60, "la"},  {1.0, 1.0, 62, "mi"},   {2.0, 2.0, 64, "so-ɾa"}, {4.0, 0.5, 67, "tʃa"},
        {4.5, 1.5, 65, "~"},   {6.0, 2.5, 60, "ɑːm"},  {6.0, 2.5, 64, "o"},     {6.0, 2.5, 67, "u"},
    };
    for (const auto& n : line) {
        Note note = make_note(n.start, n.len, n.key, 0.8f);
        // The lyric is set on the finished note because make_note is given only time, key and
        // velocity.
        note.lyric = n.lyric;
        p.notes.push_back(note);
    }
    return p;
}

// A square lead with vibrato and echo over an arpeggiated chord part.
Phrase chip_phrase() {
    Phrase p{"chip", {}, {{"duty", 0.66f}, {"vib", 0.25f}, {"vib delay", 0.25f}, {"echo", 0.3f},
                          {"amp s", 0.7f}, {"arp", 0.2f}, {"arp speed", 0.2f}, {"width", 0.6f}}};
    const int melody[] = {72, 76, 79, 76, 74, 77, 81, 79, 76, 72, 74, 71, 72};
    // Notes of 0.4 on a 0.5 grid leave a gap of 0.1 before the next; the thirteenth starts at 6.0.
    for (int i = 0; i < 13; ++i) p.notes.push_back(make_note(0.5 * i, 0.4, melody[i], 0.8f));
    for (int bar = 0; bar < 2; ++bar)
        for (int k : {48, 53}) p.notes.push_back(make_note(4.0 * bar + (k == 53 ? 2.0 : 0.0), 1.8, k, 0.7f));
    return p;
}

// Builds everything anew on each call, so no voice or random state carries over from one render to
// the next. The pool is borrowed and must outlive the call.
std::vector<float> render_phrase(const Phrase& ph, DspPool* pool) {
    DawEngine e = engine_new(48000.0f);
    e.pool = pool;
    for (int copy = 0; copy < 2; ++copy) {
        Track t = track_new(std::string(ph.kind) + std::to_string(copy), false, 0,
                            make_instrument(ph.kind, 48000.0f));
        t.instrument_kind = ph.kind;
        t.instrument->set_params(ph.params);
        t.clips.push_back(midi_clip(0.0, 9.0, ph.notes));
        // The two copies differ only in name and pan: copy 0 sits at -0.5, copy 1 at 0.5.
        t.pan = copy ? 0.5f : -0.5f;
        t.level = 0.5f;
        e.project.tracks.push_back(std::move(t));
    }
    // The 9.0 repeats the clip length above, so a longer phrase needs both numbers raised.
    return render_offline(e, 0.0, 9.0, 2.0);
}

TEST(InstrumentPhrase, RendersAreAudibleBoundedAndRepeatable) {
    for (const Phrase& ph : {drum_phrase(), cinema_phrase(), voice_phrase(), chip_phrase()}) {
        SCOPED_TRACE(ph.kind);
        const auto a = render_phrase(ph, nullptr);
        const auto b = render_phrase(ph, nullptr);
        // The sizes must match before memcmp, which reads a.size() floats from both buffers.
        ASSERT_EQ(a.size(), b.size());
        // A byte comparison is stricter than ==: 0.0 and -0.0 count as different.
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
        DspPool pool3(3);
        const auto c = render_phrase(ph, &pool3);
        ASSERT_EQ(a.size(), c.size());
        EXPECT_EQ(0, std::memcmp(a.data(), c.data(), a.size() * sizeof(float)));

        double energy = 0.0;
        float top = 0.0f;
        for (float x : a) {
            // Checked first because std::max(top, NaN) returns top, so the peak test alone would
            // miss a NaN.
            ASSERT_TRUE(std::isfinite(x));
            energy += double(x) * x;
            top = std::max(top, std::fabs(x));
        }
        const double rms = std::sqrt(energy / a.size());
        // An empty render fails here too: 0.0 / 0 gives NaN, which is not greater than 0.01.
        EXPECT_GT(rms, 0.01);
        EXPECT_LT(top, 1.0f);
        const auto wav = std::filesystem::path(::testing::TempDir()) /
                         (std::string("phrase_") + ph.kind + ".wav");
        EXPECT_TRUE(testing::write_float_wav(wav, a, 48000));
    }
}

}  // namespace
}  // namespace tovu::daw
