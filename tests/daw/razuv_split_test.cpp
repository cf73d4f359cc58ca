// Razuv voices rendered apart from their note events: the LFOs, the global
// bend, the generator's draws and the amplifier envelopes are taken as the
// pieces come, each group of voices renders over the run, and the sum in
// voice order through the instrument's stage is the plain render's to the
// bit, whatever the order or the number of threads the groups take.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/inst/razuv.h"
#include "engine_fixtures.h"
#include "split_fixtures.h"

namespace tovu::daw {
namespace {

using test::make_note;
using test::midi_clip;

// A low rate keeps the eight quiet seconds after which the instrument stops
// rendering within a short test.
constexpr float kRzRate = 8000.0f;
constexpr std::size_t kRzPiece = 806;  // samples: 403 frames, the last of a piece not a control step
using Setting = std::pair<const char*, float>;

// The song's Sub Bass, with a drift (its draws then move the pitch), an LFO
// on the cutoff and one on the pitch (their values then reach the sound),
// a glide (which reads whether any voice is held) and a release of about a
// second (so about four voices sound at once).
const std::vector<Setting> kSubBass = {
    {"a wave", 0.3f}, {"a uni", 0.34f}, {"a det", 0.1f}, {"a sprd", 0.6f}, {"b uni", 0.17f}, {"b lvl", 0.0f},
    {"sub", 0.2f},    {"ftype", 0.25f}, {"cut", 0.7f},   {"drive", 0.1f},  {"fenv", 0.62f},  {"amp s", 0.8f},
    {"amp r", 0.45f}, {"drift", 0.6f},  {"x l1cut", 0.8f}, {"x l2pit", 0.52f}, {"l1 rate", 0.6f},
    {"l2 shp", 1.0f}, {"l2 rate", 0.9f}, {"glide", 0.2f}};

struct RzCase {
    const char* name;
    std::vector<Setting> patch;
    bool lanes;
    // Pieces at which a setting changes: {piece, setting}.
    std::vector<std::pair<std::size_t, Setting>> changes;
    std::size_t pieces;
    std::vector<std::size_t> ends;  // the split runs' ends
    std::vector<bool> apart;        // whether each run renders its voices apart to its end
};

// A fixed stream of note events and automation, piece by piece: overlapping
// notes through their releases, a key struck twice, bends, pressure and
// timbre, a note struck and let go before a piece, a burst past the sixteen
// voices (the quietest released voice or the oldest gives way), all notes
// off, the cutoff and its velocity tracking moving as automation moves them,
// the global bend moving, silence from piece 200 on and a note at 440.
void rz_events(TovuRazuv& r, const RzCase& c, std::size_t k) {
    const std::uint32_t h = static_cast<std::uint32_t>(k * 2654435761u);
    const auto key = [&](std::uint32_t x) { return static_cast<std::uint8_t>(28 + x % 24); };
    for (const auto& [at, set] : c.changes)
        if (at == k) r.set_param(set.first, set.second);
    if (k == 440) r.note_on(40, 0.9f);
    if (k >= 200) return;
    r.set_param("cut", 0.4f + 0.003f * static_cast<float>(k % 90));
    if (k % 11 == 0) r.set_param("vel cut", static_cast<float>(k % 7) / 6.0f);
    if (k % 23 == 4) r.set_param("bend", static_cast<float>(k % 5) / 4.0f);
    if (k % 5 == 0) r.note_on(key(h), 0.4f + static_cast<float>(h % 6) * 0.1f);
    if (k % 5 == 3) r.note_off(key((k - 3) * 2654435761u));
    if (k % 9 == 2) r.note_bend(key(h >> 3), 3.5f);
    if (k % 13 == 6) r.note_pressure(key(h >> 5), 0.7f);
    if (k % 17 == 9) r.note_timbre(key(h >> 7), 0.15f);
    if (k % 31 == 12) {
        r.note_on(70, 0.8f);
        r.note_on(70, 0.5f);
        r.note_off(70);
    }
    if (k >= 100 && k < 122) r.note_on(static_cast<std::uint8_t>(40 + (k - 100) * 2), 0.9f);
    if (k == 130)
        for (int n = 40; n < 84; ++n) r.note_off(static_cast<std::uint8_t>(n));
    if (k == 150) r.note_on(45, 1.0f);
    if (k == 170) r.all_notes_off();
}

std::unique_ptr<TovuRazuv> rz_synth(const RzCase& c) {
    auto r = std::make_unique<TovuRazuv>(kRzRate);
    r->set_lanes(c.lanes);
    for (const auto& [name, value] : c.patch) r->set_param(name, value);
    return r;
}

std::vector<float> rz_plain(TovuRazuv& r, const RzCase& c) {
    std::vector<float> out(c.pieces * kRzPiece, 0.0f);
    for (std::size_t k = 0; k < c.pieces; ++k) {
        rz_events(r, c, k);
        r.render(std::span<float>(out).subspan(k * kRzPiece, kRzPiece));
    }
    return out;
}

std::vector<float> rz_split(TovuRazuv& r, const RzCase& c, const std::vector<std::size_t>& order,
                            std::vector<bool>& apart) {
    std::vector<float> scratch(kRzPiece), out(c.pieces * kRzPiece, 0.0f);
    apart.clear();
    std::size_t from = 0;
    for (const std::size_t end : c.ends) {
        r.split_begin((end - from) * kRzPiece);
        for (std::size_t k = from; k < end; ++k) {
            rz_events(r, c, k);
            r.render(scratch);
        }
        apart.push_back(r.split_apart());
        for (std::size_t g : order) r.split_render(g);
        for (std::size_t k = from; k < end; ++k)
            r.split_add(k - from, std::span<float>(out).subspan(k * kRzPiece, kRzPiece));
        r.split_end();
        from = end;
    }
    return out;
}

void expect_same_voices(const TovuRazuv& a, const TovuRazuv& b) {
    for (int i = 0; i < TovuRazuv::kVoices; ++i) {
        const RazuvVoice& x = a.voice(i);
        const RazuvVoice& y = b.voice(i);
        EXPECT_EQ(x.active, y.active) << i;
        EXPECT_EQ(x.gate, y.gate) << i;
        EXPECT_EQ(x.serial, y.serial) << i;
        EXPECT_EQ(x.key, y.key) << i;
        EXPECT_EQ(x.amp_stage, y.amp_stage) << i;
        EXPECT_EQ(x.amp_level, y.amp_level) << i;
        EXPECT_EQ(x.a_phase, y.a_phase) << i;
        EXPECT_EQ(x.svf, y.svf) << i;
        EXPECT_EQ(x.drift, y.drift) << i;
        EXPECT_EQ(x.bend, y.bend) << i;
    }
    EXPECT_EQ(a.idle_samples(), b.idle_samples());
    EXPECT_EQ(a.lfo_value(0), b.lfo_value(0));
    EXPECT_EQ(a.lfo_value(1), b.lfo_value(1));
    EXPECT_EQ(a.global_bend(), b.global_bend());
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(RazuvVoiceSplit, GroupsInAnyOrderSumToThePlainRender) {
    // 8 s of silence at 8 kHz is 160 pieces: the last case runs past it,
    // so the instrument stops rendering and wakes again.
    const std::size_t kLong = 460;
    const RzCase cases[] = {
        {"the song's sub bass", kSubBass, true, {}, 200, {37, 38, 120, 200}, {true, true, true, true}},
        {"one frame at a time", kSubBass, false, {}, 120, {90, 120}, {true, true}},
        {"a released voice's level and the oldest voice chosen",
         {{"a uni", 1.0f}, {"a xuni", 0.4f}, {"amp r", 0.7f}, {"drift", 0.3f}, {"osc rst", 1.0f}},
         true,
         {},
         200,
         {100, 125, 200},
         {true, true, true}},
        // Noise ties the voices' frames together: the run meeting it goes on
        // as it comes, and so does one meeting a new tuning.
        {"noise and a tuning coming in",
         kSubBass,
         true,
         {{60, {"noise", 0.3f}}, {80, {"noise", 0.0f}}, {140, {"t3", 0.8f}}},
         200,
         {50, 100, 130, 160, 200},
         {true, false, true, false, true}},
        {"a global modulation from the start", {{"x l1l2r", 0.9f}, {"drift", 0.2f}}, true, {}, 120, {60, 120},
         {false, false}},
        // Past eight quiet seconds: the run that may reach them goes on as it
        // comes (the quiet count rests on the stage's output); the next runs
        // start with the count known, skip, and wake at the note.
        {"eight quiet seconds and a note after them",
         kSubBass,
         true,
         {},
         kLong,
         {200, 260, 390, 420, 445, kLong},
         {true, true, true, false, true, true}},
    };
    for (const RzCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto plain = rz_synth(c);
        const std::vector<float> want = rz_plain(*plain, c);
        double energy = 0.0;
        for (float x : want) energy += static_cast<double>(x) * x;
        ASSERT_GT(energy, 1.0);

        auto forward = rz_synth(c), backward = rz_synth(c);
        EXPECT_EQ(forward->split_wanted(), c.apart.front());
        std::vector<bool> apart_forward, apart_backward;
        const std::vector<float> a = rz_split(*forward, c, {0, 1, 2, 3, 4, 5, 6, 7}, apart_forward);
        const std::vector<float> b = rz_split(*backward, c, {7, 5, 3, 1, 6, 4, 2, 0}, apart_backward);
        EXPECT_EQ(apart_forward, c.apart);
        EXPECT_EQ(apart_backward, c.apart);
        EXPECT_TRUE(same_bits(a, want));
        EXPECT_TRUE(same_bits(b, want));
        expect_same_voices(*forward, *plain);

        // Rendering goes on piece by piece from where the split runs ended.
        std::vector<float> after_split(2048, 0.0f), after_plain(2048, 0.0f);
        forward->note_on(43, 1.0f);
        plain->note_on(43, 1.0f);
        forward->render(after_split);
        plain->render(after_plain);
        EXPECT_TRUE(same_bits(after_split, after_plain));
    }
}

// A song of two bass tracks, one with its cutoff and velocity tracking
// automated, renders on one, two, five or eight workers, and without a
// pool, to the bits of the same song rendered piece by piece.
TEST(RazuvVoiceSplit, SameBitsForAnyNumberOfWorkers) {
    auto song = [&](DspPool* pool, bool as_it_comes) {
        DawEngine e = engine_new(16000.0f);
        e.pool = pool;
        for (int t = 0; t < 2; ++t) {
            auto r = std::make_unique<TovuRazuv>(16000.0f);
            for (const auto& [name, value] : kSubBass) r->set_param(name, value);
            if (t == 1) r->set_param("a uni", 1.0f);
            Track tr = track_new("bass" + std::to_string(t), false, 0,
                                 test::split_or_as_it_comes(std::move(r), as_it_comes));
            std::vector<Note> notes;
            for (int k = 0; k < 36; ++k)
                notes.push_back(make_note(k * 0.11 + t * 0.05, 0.08 + (k % 4) * 0.15,
                                          static_cast<std::uint8_t>((k * 5 + t * 7) % 24 + 28), 0.8f));
            tr.clips.push_back(midi_clip(0.0, 8.0, notes));
            if (t == 0) {
                tr.auto_lanes.push_back({"cut", {{0.0, 0.3f}, {3.0, 0.9f}, {6.0, 0.5f}}});
                tr.auto_lanes.push_back({"vel cut", {{0.0, 0.2f}, {5.0, 0.8f}}});
                tr.auto_lanes.push_back({"vol", {{0.0, 1.0f}, {6.0, 0.6f}}});
            }
            e.project.tracks.push_back(std::move(tr));
        }
        return e;
    };
    DspPool one(1), two(2), five(5), eight(8);
    test::expect_split_song_same_bits(song, {nullptr, &one, &two, &five, &eight});
}

}  // namespace
}  // namespace tovu::daw
