// Zori voices rendered apart from their note events: each note gets the slot
// the voice-by-voice render gives it from the events alone, so the voice
// groups can render in any order, on any number of threads, and the sum is
// the plain render's to the bit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/inst/nova.h"
#include "engine_fixtures.h"
#include "split_fixtures.h"

namespace tovu::daw {
namespace {

using test::make_note;
using test::midi_clip;

constexpr std::size_t kZoriPiece = 800;  // samples: 400 frames, not a whole number of render steps
constexpr std::size_t kZoriPieces = 240;

std::unique_ptr<TovuNova> zori(std::string_view preset, float voice_mode) {
    auto z = std::make_unique<TovuNova>(48000.0f);
    z->load_preset(preset);
    // Eight voices at most, so the burst below steals; a release of about
    // 0.15 s, so voices fall silent and free their slots within the run.
    z->set_param("voices", 7.0f / 15.0f);
    z->set_param("e1 r", 0.55f);
    z->set_param("voice mode", voice_mode);
    return z;
}

// A fixed stream of note events, piece by piece: a steady part with bends,
// pressure and timbre, a note struck and let go in one piece, a burst past
// the voice limit and its release, notes cut off all at once, a tempo that
// moves (the synced LFOs and random sources read it), a cutoff and a macro
// that move as automation moves them, and at piece 140 a new release time.
void zori_events(TovuNova& z, std::size_t k) {
    const std::uint32_t h = static_cast<std::uint32_t>(k * 2654435761u);
    const auto key = [&](std::uint32_t x) { return static_cast<std::uint8_t>(48 + x % 24); };
    z.set_tempo(100.0 + static_cast<double>(k / 40) * 7.0);
    z.set_param("f1 cut", 0.35f + 0.004f * static_cast<float>(k % 50));
    if (k % 7 == 0) z.set_param("m1", static_cast<float>(k % 11) / 10.0f);
    if (k == 140) z.set_param("e1 r", 0.5f);
    if (k % 4 == 0) z.note_on(key(h), 0.5f + static_cast<float>(h % 5) * 0.1f);
    if (k % 6 == 1) z.note_off(key(h >> 8));
    if (k % 9 == 3) z.note_bend(key(h >> 3), 0.7f);
    if (k % 13 == 5) z.note_pressure(key(h >> 5), 0.6f);
    if (k % 17 == 8) z.note_timbre(key(h >> 7), 0.2f);
    if (k % 29 == 7) {
        z.note_on(90, 0.8f);
        z.note_off(90);
    }
    if (k >= 120 && k < 150) z.note_on(static_cast<std::uint8_t>(60 + (k - 120) % 24), 0.9f);
    if (k == 170)
        for (int n = 60; n < 84; ++n) z.note_off(static_cast<std::uint8_t>(n));
    if (k == 200) z.all_notes_off();
}

std::vector<float> zori_plain(TovuNova& z) {
    std::vector<float> out(kZoriPieces * kZoriPiece, 0.0f);
    for (std::size_t k = 0; k < kZoriPieces; ++k) {
        zori_events(z, k);
        z.render(std::span<float>(out).subspan(k * kZoriPiece, kZoriPiece));
    }
    return out;
}

// The same events as split runs of the pieces [0, 90), [90, 165) and
// [165, 240), the groups rendered in `order`; `apart` tells for each run
// whether its voices rendered apart to its end.
std::vector<float> zori_split(TovuNova& z, const std::vector<std::size_t>& order, std::vector<bool>& apart) {
    std::vector<float> scratch(kZoriPiece), out(kZoriPieces * kZoriPiece, 0.0f);
    apart.clear();
    const std::size_t ends[] = {90, 165, kZoriPieces};
    std::size_t from = 0;
    for (const std::size_t end : ends) {
        z.split_begin((end - from) * kZoriPiece);
        for (std::size_t k = from; k < end; ++k) {
            zori_events(z, k);
            z.render(scratch);
        }
        apart.push_back(z.split_apart());
        for (std::size_t g : order) z.split_render(g);
        for (std::size_t k = from; k < end; ++k)
            z.split_add(k - from, std::span<float>(out).subspan(k * kZoriPiece, kZoriPiece));
        z.split_end();
        from = end;
    }
    return out;
}

void expect_same_voices(const TovuNova& a, const TovuNova& b) {
    for (int i = 0; i < TovuNova::kVoices; ++i) {
        const NovaVoice& x = a.voice(i);
        const NovaVoice& y = b.voice(i);
        EXPECT_EQ(x.active, y.active) << i;
        if (!x.active || !y.active) continue;
        EXPECT_EQ(x.serial, y.serial) << i;
        EXPECT_EQ(x.key, y.key) << i;
        EXPECT_EQ(x.held, y.held) << i;
        EXPECT_EQ(x.stolen, y.stolen) << i;
        EXPECT_EQ(x.env[0].stage, y.env[0].stage) << i;
        EXPECT_EQ(x.env[0].level, y.env[0].level) << i;
        EXPECT_EQ(x.phases, y.phases) << i;
        EXPECT_EQ(x.fade, y.fade) << i;
    }
}

struct ZoriCase {
    const char* preset;
    float voice_mode;          // 0 poly, otherwise mono or legato
    std::vector<bool> apart;   // for each run, whether its voices render apart to its end
};

TEST(NovaVoiceSplit, SlotsComeFromTheEventsAloneAndSumToThePlainRender) {
    const ZoriCase cases[] = {
        // The second run meets the new release time and goes on as it comes.
        {"Wide Supersaw Pad", 0.0f, {true, false, true}},
        {"Pluck Chords", 0.0f, {true, false, true}},
        {"Wide Supersaw Pad", 1.0f, {false, false, false}},
    };
    for (const ZoriCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.preset << ", voice mode " << c.voice_mode);
        auto plain = zori(c.preset, c.voice_mode);
        const std::vector<float> want = zori_plain(*plain);
        double energy = 0.0;
        for (float x : want) energy += static_cast<double>(x) * x;
        ASSERT_GT(energy, 1.0);

        auto forward = zori(c.preset, c.voice_mode), backward = zori(c.preset, c.voice_mode);
        // A synth whose voices would render as they come anyway is not
        // offered a split run.
        EXPECT_EQ(forward->split_wanted(), c.apart.front());
        std::vector<bool> apart_forward, apart_backward;
        const std::vector<float> a = zori_split(*forward, {0, 1, 2, 3, 4, 5, 6, 7}, apart_forward);
        const std::vector<float> b = zori_split(*backward, {7, 5, 3, 1, 6, 4, 2, 0}, apart_backward);
        EXPECT_EQ(apart_forward, c.apart);
        EXPECT_EQ(apart_backward, c.apart);
        ASSERT_EQ(a.size(), want.size());
        ASSERT_EQ(b.size(), want.size());
        EXPECT_EQ(0, std::memcmp(a.data(), want.data(), a.size() * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(b.data(), want.data(), b.size() * sizeof(float)));
        expect_same_voices(*forward, *plain);

        // Rendering goes on piece by piece from where the split runs ended.
        std::vector<float> after_split(2048, 0.0f), after_plain(2048, 0.0f);
        forward->note_on(67, 1.0f);
        plain->note_on(67, 1.0f);
        forward->render(after_split);
        plain->render(after_plain);
        EXPECT_EQ(0, std::memcmp(after_split.data(), after_plain.data(), after_plain.size() * sizeof(float)));
    }
}

// A song of Zori tracks, one with automation of the instrument, its level
// and its pan, renders on one, three or all workers, and without a pool, to
// the bits of the same song whose synths render piece by piece as they come.
TEST(NovaVoiceSplit, SameBitsForAnyNumberOfWorkers) {
    auto song = [&](DspPool* pool, bool as_it_comes) {
        DawEngine e = engine_new(48000.0f);
        e.pool = pool;
        for (int t = 0; t < 2; ++t) {
            auto z = std::make_unique<TovuNova>(48000.0f);
            z->load_preset(t == 0 ? "Wide Supersaw Pad" : "Pluck Chords");
            Track tr = track_new("z" + std::to_string(t), false, 0, test::split_or_as_it_comes(std::move(z), as_it_comes));
            std::vector<Note> notes;
            for (int k = 0; k < 40; ++k)
                notes.push_back(make_note(k * 0.1 + t * 0.03, 0.1 + (k % 5) * 0.2,
                                          static_cast<std::uint8_t>((k * 5 + t * 7) % 30 + 45), 0.7f));
            tr.clips.push_back(midi_clip(0.0, 8.0, notes));
            if (t == 0) {
                tr.auto_lanes.push_back({"f1 cut", {{0.0, 0.2f}, {4.0, 0.8f}, {8.0, 0.4f}}});
                tr.auto_lanes.push_back({"vol", {{0.0, 1.0f}, {6.0, 0.5f}}});
                tr.auto_lanes.push_back({"pan", {{1.0, -0.5f}, {5.0, 0.5f}}});
            }
            e.project.tracks.push_back(std::move(tr));
        }
        return e;
    };
    DspPool one(1), three(3);
    test::expect_split_song_same_bits(song, {nullptr, &one, &three, dsp_pool()});
}

}  // namespace
}  // namespace tovu::daw
