// The SoundFont player's voices rendered apart from its note events: the
// voice each note gets comes from the events alone, so the voice groups can
// render in any order, on any number of threads, and sound as the player
// rendering piece by piece does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/sampler/soundfont_player.h"
#include "engine_fixtures.h"
#include "sf2_fixture.h"

namespace tovu::daw {
namespace {

using sf2fix::range;
using test::make_note;
using test::midi_clip;

// Low keys play a short sample through once; high keys loop until their
// release; key 40 and 41 cut each other (one exclusive class).
SoundFontPtr split_bank() {
    sf2fix::Bank b;
    b.samples.push_back({"tone", sf2fix::sine(6000, 37), 100, 5900, 44100, 60, 0});
    const sf2fix::Gens once = {{43, range(0, 63)}, {38, -1200}, {53, 0}};
    const sf2fix::Gens cut = {{43, range(40, 41)}, {57, 1}, {38, -2400}, {53, 0}};
    const sf2fix::Gens looped = {{43, range(64, 127)}, {54, 1}, {38, -600}, {37, 60}, {53, 0}};
    b.instruments.push_back({"inst", {once, cut, looped}});
    b.presets.push_back({"one", {{{41, 0}}}, 0, 0});
    auto r = read_sf2(sf2fix::build(b));
    return std::make_shared<const SoundFontBank>(std::get<SoundFontBank>(std::move(r)));
}

constexpr std::size_t kPieceSamples = 128;
constexpr std::size_t kPieces = 900;

// A fixed stream of note events, piece by piece: a steady part, bends, a
// burst of held looping notes past the 64 voices (so that voices must be
// stolen), their release, and the exclusive pair.
void piece_events(Instrument& p, std::size_t k) {
    const std::uint32_t h = static_cast<std::uint32_t>(k * 2654435761u);
    if (k % 3 == 0) p.note_on(static_cast<std::uint8_t>(20 + h % 40), 0.3f + static_cast<float>(h % 7) * 0.1f);
    if (k % 5 == 1) p.note_off(static_cast<std::uint8_t>(20 + (h >> 8) % 40));
    if (k % 11 == 4) p.note_on(static_cast<std::uint8_t>(70 + h % 30), 0.8f);
    if (k % 13 == 6) p.note_off(static_cast<std::uint8_t>(70 + (h >> 4) % 30));
    if (k % 17 == 2) p.note_bend(static_cast<std::uint8_t>(70 + h % 30), -1.5f);
    if (k % 23 == 9) p.note_pressure(static_cast<std::uint8_t>(70 + h % 30), 0.5f);
    if (k >= 300 && k < 380) p.note_on(static_cast<std::uint8_t>(64 + (k - 300) % 60), 0.9f);
    if (k == 420)
        for (int key = 64; key < 124; ++key) p.note_off(static_cast<std::uint8_t>(key));
    if (k % 50 == 10) p.note_on(40, 1.0f);
    if (k % 50 == 30) p.note_on(41, 1.0f);
    if (k == 700) p.all_notes_off();
}

std::vector<float> piece_by_piece(SoundFontPlayer& p) {
    std::vector<float> out(kPieces * kPieceSamples, 0.0f);
    for (std::size_t k = 0; k < kPieces; ++k) {
        piece_events(p, k);
        p.render(std::span<float>(out).subspan(k * kPieceSamples, kPieceSamples));
    }
    return out;
}

// The split render of the same events, the groups rendered in `order`.
std::vector<float> split(SoundFontPlayer& p, const std::vector<std::size_t>& order) {
    std::vector<float> scratch(kPieceSamples), out(kPieces * kPieceSamples, 0.0f);
    p.split_begin(out.size());
    for (std::size_t k = 0; k < kPieces; ++k) {
        piece_events(p, k);
        p.render(scratch);
    }
    for (std::size_t g : order) p.split_render(g);
    for (std::size_t k = 0; k < kPieces; ++k)
        for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g) {
            const std::span<const float> s = p.split_output(g, k);
            for (std::size_t i = 0; i < s.size(); ++i) out[k * kPieceSamples + i] += s[i];
        }
    p.split_end();
    return out;
}

// The sounding voices, oldest first, with all their state: which voice
// slot holds a note is not part of what is heard.
std::vector<std::tuple<std::uint64_t, int, int, double, float>> sounding(const SoundFontPlayer& p) {
    std::vector<std::tuple<std::uint64_t, int, int, double, float>> v;
    for (const SfVoice& x : p.voices())
        if (x.state != 6) v.emplace_back(x.age, x.key, x.state, x.position, x.level);
    std::sort(v.begin(), v.end());
    return v;
}

TEST(SoundFontVoiceSplit, VoicesComeFromTheEventsAloneInAnyRenderOrder) {
    const SoundFontPtr bank = split_bank();
    SoundFontPlayer plain(48000.0f, "fixture.sf2", bank);
    const std::vector<float> want = piece_by_piece(plain);
    double energy = 0.0;
    for (float x : want) energy += static_cast<double>(x) * x;
    ASSERT_GT(energy, 100.0);

    SoundFontPlayer forward(48000.0f, "fixture.sf2", bank), backward(48000.0f, "fixture.sf2", bank);
    const std::vector<float> a = split(forward, {0, 1, 2, 3, 4, 5, 6, 7});
    const std::vector<float> b = split(backward, {7, 5, 3, 1, 6, 4, 2, 0});
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    // The burst needs every voice: those notes wait for the pieces before
    // them to render and steal by the player's own rule.
    EXPECT_GT(forward.split_catch_ups(), 0u);
    EXPECT_EQ(forward.split_catch_ups(), backward.split_catch_ups());

    // The same voices with the same state as the player rendering piece by
    // piece, and the same sound but for the order the voices are added in.
    EXPECT_EQ(sounding(forward), sounding(plain));
    ASSERT_EQ(a.size(), want.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - want[i]));
    EXPECT_LT(worst, 1e-5f);

    // Rendering goes on piece by piece from where the split run ended.
    std::vector<float> after_split(512, 0.0f), after_plain(512, 0.0f);
    forward.note_on(90, 1.0f);
    plain.note_on(90, 1.0f);
    forward.render(after_split);
    plain.render(after_plain);
    for (std::size_t i = 0; i < after_split.size(); ++i) EXPECT_NEAR(after_split[i], after_plain[i], 1e-5f) << i;
}

// A note that finds every voice possibly sounding learns the voices' state
// from a copy stepped without its sound, not by rendering the pieces so far
// on the thread that takes the notes: the same voice, the same bounds after
// it, so the same bits, whatever the voices do meanwhile.
struct ForeseeCase {
    const char* what;
    std::vector<sf2fix::Gens> zones;  // keys 20-39 the first, 40-59 the second...
    bool bend = false, pressure = false, timbre = false;
    bool short_notes = false;  // the second note of a piece let go at once
};

SoundFontPtr foresee_bank(const ForeseeCase& c) {
    sf2fix::Bank b;
    std::vector<std::int16_t> pcm = sf2fix::sine(6000, 53.7, 12000);
    std::uint32_t h = 777;
    for (std::int16_t& x : pcm) {
        h = h * 1103515245u + 12345u;
        x = static_cast<std::int16_t>(x + static_cast<std::int16_t>((h >> 16) % 1601) - 800);
    }
    b.samples.push_back({"tone", pcm, 400, 5600, 44100, 60, 0});
    std::vector<sf2fix::Gens> zones;
    for (std::size_t z = 0; z < c.zones.size(); ++z) {
        sf2fix::Gens g = c.zones[z];
        g.push_back({43, range(static_cast<std::uint8_t>(20 + 20 * z), static_cast<std::uint8_t>(39 + 20 * z))});
        g.push_back({53, 0});
        zones.push_back(g);
    }
    b.instruments.push_back({"inst", zones});
    b.presets.push_back({"one", {{{41, 0}}}, 0, 0});
    auto r = read_sf2(sf2fix::build(b));
    return std::make_shared<const SoundFontBank>(std::get<SoundFontBank>(std::move(r)));
}

// Every field a render moves, bit for bit; the filter's memory only with
// `filter` (a voice stepped without its sound keeps none).
bool same_voice_bits(const SfVoice& a, const SfVoice& b, bool filter = true) {
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.state == b.state && a.age == b.age && a.key == b.key && a.released == b.released &&
           a.looping == b.looping && a.counter == b.counter && same(a.position, b.position) &&
           same(a.step, b.step) && same(a.level, b.level) && same(a.elapsed, b.elapsed) &&
           same(a.mod_lfo, b.mod_lfo) && same(a.vib_lfo, b.vib_lfo) && same(a.bend_now, b.bend_now) &&
           same(a.bend_target, b.bend_target) && same(a.pressure, b.pressure) && same(a.timbre, b.timbre) &&
           (!filter || same(a.filter_state, b.filter_state)) && same(a.delay_left, b.delay_left) &&
           same(a.hold_left, b.hold_left);
}

TEST(SoundFontVoiceSplit, ForeseenVoicesAreTheRenderedOnes) {
    const ForeseeCase cases[] = {
        {"loops released slowly", {{{54, 1}, {38, 600}}, {{54, 1}, {38, 1200}, {17, 300}}}},
        {"filter sweeps", {{{54, 1}, {8, 7000}, {9, 120}, {10, 1500}, {22, -600}, {38, 500}}, {{54, 1}, {8, 9000}, {38, 800}}},
         false, false, true},
        {"vibrato and bends", {{{54, 1}, {6, 50}, {24, -300}, {38, 700}}, {{54, 1}, {5, 30}, {21, -5000}, {13, 40}, {38, 400}}},
         true, true},
        {"envelope stages",
         {{{54, 1}, {33, -6000}, {34, -5000}, {35, -6000}, {36, -4000}, {37, 300}, {38, 500}},
          {{54, 1}, {34, -7000}, {36, -4500}, {37, 150}, {38, 900}}}},
        {"to the end mid-run, bent", {{{54, 0}, {51, 12}, {38, 900}}, {{54, 3}, {38, 600}, {52, 37}}, {{54, 0}, {51, -7}}},
         true},
        {"let go at once, bent, to the end", {{{54, 1}, {38, 1500}}, {{54, 0}, {51, 12}, {38, 2400}}}, true, false, false,
         true},
        {"exclusive cuts", {{{54, 1}, {57, 1}, {38, 900}}, {{54, 1}, {57, 1}, {38, 300}, {51, 5}}}, true},
        {"released to the end", {{{54, 1}, {38, 1500}}, {{54, 0}, {51, 12}, {38, 2400}}, {{54, 3}, {51, 7}, {38, 2000}}},
         false, false, false, true},
    };
    // Pieces of uneven lengths, an odd one among them.
    const std::size_t samples[] = {128, 128, 64, 37, 128, 2, 128, 96};
    constexpr std::size_t kRunPieces = 260, kRuns = 3;
    for (const ForeseeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SoundFontPtr bank = foresee_bank(c);
        SoundFontPlayer foresees(48000.0f, "fixture.sf2", bank), renders(48000.0f, "fixture.sf2", bank);
        renders.split_foresee(false);
        SoundFontPlayer* both[] = {&foresees, &renders};
        const std::size_t keys = 20 * c.zones.size();
        std::size_t sounded = 0, caught = 0;
        for (std::size_t run = 0; run < kRuns; ++run) {
            std::size_t total = 0;
            for (std::size_t k = 0; k < kRunPieces; ++k) total += samples[k % std::size(samples)];
            for (SoundFontPlayer* p : both) p->split_begin(total);
            for (std::size_t k = 0; k < kRunPieces; ++k) {
                const std::size_t at = run * kRunPieces + k;
                const std::uint32_t h = static_cast<std::uint32_t>((at + 3) * 2654435761u);
                const auto key = static_cast<std::uint8_t>(20 + h % keys);
                const auto other = static_cast<std::uint8_t>(20 + (h >> 11) % keys);
                std::vector<float> scratch(samples[k % std::size(samples)]);
                for (SoundFontPlayer* p : both) {
                    // About two notes a piece and long releases: every
                    // voice soon may sound, and notes steal.
                    p->note_on(key, 0.3f + static_cast<float>(h % 7) * 0.1f);
                    if (k % 2 == 0) p->note_on(other, 0.9f);
                    if (c.short_notes && k % 2 == 0) p->note_off(other);
                    if (k % 3 == 1) p->note_off(static_cast<std::uint8_t>(20 + (h >> 7) % keys));
                    if (k % 5 == 2) p->note_off(other);
                    if (c.bend && k % 7 == 3) p->note_bend(key, k % 2 ? -1.5f : 0.8f);
                    if (c.pressure && k % 4 == 1) p->note_pressure(key, 0.6f);
                    if (c.timbre && k % 6 == 4) p->note_timbre(other, 0.2f + static_cast<float>(k % 3) * 0.3f);
                    if (run == 1 && k == 90) p->all_notes_off();
                }
                // Where the notes had to know the voices, the stepped copy is
                // the voices as rendered up to here.
                if (renders.split_catch_ups() > caught) {
                    caught = renders.split_catch_ups();
                    for (std::size_t v = 0; v < SoundFontPlayer::kVoices; ++v)
                        ASSERT_TRUE(same_voice_bits(foresees.split_foreseen()[v], renders.voices()[v], false))
                            << "run " << run << ", piece " << k << ", voice " << v;
                }
                for (SoundFontPlayer* p : both) {
                    // A setting moved mid-run: both render their pieces so far.
                    if (run == 2 && k == 120) p->set_param("tune", 0.56f);
                    p->render(scratch);
                }
            }
            const std::vector<std::size_t> order = {3, 0, 7, 1, 5, 2, 6, 4};
            for (std::size_t g : order)
                for (SoundFontPlayer* p : both) p->split_render(g);
            for (std::size_t k = 0; k < kRunPieces; ++k)
                for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g) {
                    const std::span<const float> a = foresees.split_output(g, k), b = renders.split_output(g, k);
                    ASSERT_EQ(a.size(), b.size()) << "run " << run << ", piece " << k << ", group " << g;
                    ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size_bytes()))
                        << "run " << run << ", piece " << k << ", group " << g;
                    for (float x : a) sounded += std::fabs(x) > 1e-3f;
                }
            for (SoundFontPlayer* p : both) p->split_end();
            for (std::size_t v = 0; v < SoundFontPlayer::kVoices; ++v)
                ASSERT_TRUE(same_voice_bits(foresees.voices()[v], renders.voices()[v])) << "run " << run << ", voice " << v;
        }
        EXPECT_GT(sounded, 10000u);
        EXPECT_GT(renders.split_catch_ups(), 20u);
        EXPECT_EQ(foresees.split_catch_ups(), renders.split_catch_ups());
    }
}

// One note at a time, pieces of uneven lengths (an odd one among them) and
// long silences between the notes: each piece of the split run is, to the
// bit, what the player rendering piece by piece adds, and a group gives a
// piece exactly where one of its voices sounded as the piece began. Where
// a burst of notes sounds together the sound is the same but for the order
// of the sums.
TEST(SoundFontVoiceSplit, StretchesBetweenEventsRenderAsPieceByPiece) {
    const SoundFontPtr bank = split_bank();
    // One piece of an odd length ends a stretch where it lies.
    const std::size_t sizes[] = {128, 128, 34, 128, 128, 256, 96};
    auto size_of = [&](std::size_t k) { return k == 800 ? std::size_t{7} : sizes[k % std::size(sizes)]; };
    constexpr std::size_t kCount = 2600;
    auto events = [](Instrument& p, std::size_t k) {
        if (k % 130 == 3) p.note_on(static_cast<std::uint8_t>(60 + k / 130 % 4), 0.8f);
        if (k % 130 == 40) p.note_off(static_cast<std::uint8_t>(60 + k / 130 % 4));
        // In the second run a burst puts two voices in some groups, the
        // first of them short, the second long.
        if (k == 1350)
            for (int n = 0; n < 12; ++n) p.note_on(static_cast<std::uint8_t>(n < 8 ? 56 + n % 4 : 22 + n), 0.5f);
    };
    SoundFontPlayer plain(48000.0f, "fixture.sf2", bank), split_player(48000.0f, "fixture.sf2", bank);
    std::vector<std::vector<float>> want;
    std::vector<bool> sounding_at_start;
    std::vector<int> voices_at_start;
    std::size_t total = 0;
    for (std::size_t k = 0; k < kCount; ++k) {
        events(plain, k);
        int sounding_voices = 0;
        for (const SfVoice& v : plain.voices()) sounding_voices += v.state != 6;
        sounding_at_start.push_back(sounding_voices > 0);
        voices_at_start.push_back(sounding_voices);
        want.emplace_back(size_of(k), 0.0f);
        plain.render(want.back());
        total += want.back().size();
    }
    // Two runs, the second over the first one's buffers.
    std::size_t silent = 0, shared = 0;
    for (std::size_t from = 0; from < kCount; from += kCount / 2) {
        const std::size_t to = from + kCount / 2;
        std::size_t run_samples = 0;
        for (std::size_t k = from; k < to; ++k) run_samples += want[k].size();
        split_player.split_begin(run_samples);
        for (std::size_t k = from; k < to; ++k) {
            events(split_player, k);
            std::vector<float> scratch(size_of(k));
            split_player.render(scratch);
        }
        for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g) split_player.split_render(g);
        for (std::size_t k = from; k < to; ++k) {
            std::vector<float> got(want[k].size(), 0.0f);
            bool given = false;
            for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g) {
                const std::span<const float> s = split_player.split_output(g, k - from);
                if (s.empty()) continue;
                given = true;
                ASSERT_EQ(s.size(), got.size()) << k;
                for (std::size_t i = 0; i < s.size(); ++i) got[i] += s[i];
            }
            EXPECT_EQ(given, sounding_at_start[k]) << "piece " << k;
            silent += !given;
            if (voices_at_start[k] <= 1) {
                EXPECT_EQ(0, std::memcmp(got.data(), want[k].data(), got.size() * sizeof(float))) << "piece " << k;
            } else {
                // Voices of one group are added before those of the next:
                // the same sound but for the order of the sums.
                for (std::size_t i = 0; i < got.size(); ++i)
                    ASSERT_NEAR(got[i], want[k][i], 1e-5f) << "piece " << k << ", value " << i;
                ++shared;
            }
        }
        split_player.split_end();
    }
    EXPECT_GT(silent, kCount / 8);
    EXPECT_LT(silent, kCount * 3 / 4);
    EXPECT_GT(shared, 100u);
    EXPECT_EQ(sounding(split_player), sounding(plain));
}

// The split run of `events` over pieces [from, to), with the groups'
// buffers from `stock` (or the player's own, with none), the groups
// rendered in `order` and added one at a time in group order, each given
// back once added: what the renderer does when the groups finish in that
// order.
std::vector<float> split_run(SoundFontPlayer& p, SplitBuffers* stock, std::size_t from, std::size_t to,
                             const std::vector<std::size_t>& order, std::size_t shift) {
    std::vector<float> scratch(kPieceSamples), out((to - from) * kPieceSamples, 0.0f);
    p.split_begin(out.size());
    p.split_borrow(stock);
    for (std::size_t k = from; k < to; ++k) {
        piece_events(p, k + shift);
        p.render(scratch);
    }
    for (std::size_t g : order) p.split_render(g);
    for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g) {
        for (std::size_t k = 0; k < to - from; ++k)
            p.split_add_groups(k, std::span<float>(out).subspan(k * kPieceSamples, kPieceSamples), g, g + 1);
        p.split_give_back(g);
        if (stock) {
            for (std::size_t k = 0; k < to - from; ++k) EXPECT_TRUE(p.split_output(g, k).empty()) << g << ", " << k;
        }
    }
    p.split_end();
    return out;
}

// Two players borrowing their group buffers from one stock, run after run,
// each run finding the buffers the other player's groups left (stale
// sound of other voices; at first, loud values no voice made), sound to the
// bit as players keeping buffers of their own; and one player's groups'
// worth of buffers serves both.
TEST(SoundFontVoiceSplit, GroupBuffersSharedByPlayersGiveTheSameBits) {
    const SoundFontPtr bank = split_bank();
    SoundFontPlayer a(48000.0f, "fixture.sf2", bank), b(48000.0f, "fixture.sf2", bank);
    SoundFontPlayer own_a(48000.0f, "fixture.sf2", bank), own_b(48000.0f, "fixture.sf2", bank);
    // Before each run the stock's buffers, the blocks of eight groups over
    // the longest run, are filled with loud values no voice made, as
    // another track's sound would leave them.
    constexpr std::size_t kHeld = VoiceSplit::kGroups * (250 * kPieceSamples / SoundFontPlayer::kSplitBlockSamples + 1);
    SplitBuffers stock;
    auto dirty = [&](float level) {
        std::vector<std::vector<float>> held;
        for (std::size_t g = 0; g < kHeld; ++g) held.push_back(stock.take());
        for (std::vector<float>& h : held) {
            h.resize(SoundFontPlayer::kSplitBlockSamples + kMaxBlockSamples);
            for (std::size_t i = 0; i < h.size(); ++i) h[i] = level + static_cast<float>(i % 7);
            stock.give(std::move(h));
        }
    };
    for (std::size_t g = 0; g < kHeld; ++g) stock.give(std::vector<float>(1, 0.0f));
    const std::vector<std::size_t> forward = {0, 1, 2, 3, 4, 5, 6, 7}, scrambled = {5, 0, 7, 2, 4, 1, 6, 3};
    // Runs of different lengths; the second holds the burst that steals
    // voices (its groups render while the events are still taken).
    const std::size_t bounds[] = {0, 180, 430, 650, kPieces};
    double energy = 0.0;
    for (std::size_t r = 0; r + 1 < std::size(bounds); ++r) {
        SCOPED_TRACE(::testing::Message() << "run " << r);
        const auto& order = r % 2 ? scrambled : forward;
        dirty(1000.0f);
        const std::vector<float> got_a = split_run(a, &stock, bounds[r], bounds[r + 1], order, 0);
        dirty(-3000.0f);
        const std::vector<float> got_b = split_run(b, &stock, bounds[r], bounds[r + 1], forward, 37);
        const std::vector<float> want_a = split_run(own_a, nullptr, bounds[r], bounds[r + 1], forward, 0);
        const std::vector<float> want_b = split_run(own_b, nullptr, bounds[r], bounds[r + 1], order, 37);
        ASSERT_EQ(got_a.size(), want_a.size());
        EXPECT_EQ(0, std::memcmp(got_a.data(), want_a.data(), got_a.size() * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(got_b.data(), want_b.data(), got_b.size() * sizeof(float)));
        for (float x : got_b) energy += static_cast<double>(x) * x;
    }
    EXPECT_GT(energy, 10.0);
    EXPECT_GT(a.split_catch_ups(), 0u);
    EXPECT_EQ(sounding(a), sounding(own_a));
    EXPECT_EQ(sounding(b), sounding(own_b));
    EXPECT_EQ(stock.made(), 0u);
}

// A group keeps its sound in blocks of the run and takes a block only where
// it sounds in one of its pieces: runs that sound only late, in short notes
// across the blocks' edges (pieces of odd sizes lie across them), or not at
// all, borrowed from a stock full of loud stale values, give the plain
// render's pieces to the bit where one voice sounds, the bits of a player
// with blocks of its own everywhere, and the stock makes one block for each
// group and block that holds a written piece, no more.
TEST(SoundFontVoiceSplit, GroupsTakeBlocksOnlyWhereTheySound) {
    const SoundFontPtr bank = split_bank();
    struct Case {
        const char* name;
        std::size_t pieces;
        std::vector<std::size_t> sizes;  // the pieces' samples, in turn
        std::size_t note_from, note_every, note_long;
        bool burst;
        std::size_t most_blocks;  // of every group together, where the song says
        std::uint8_t key = 20;    // of the first note
    };
    const Case cases[] = {
        {"silent", 300, {128}, ~std::size_t{0}, 1, 1, false, 0},
        // One note in the last 40 pieces (5,120 samples): one group, three
        // blocks, or four where its pieces reach into one more.
        {"late only", 400, {128}, 360, 1000, 10, false, 4},
        {"short notes over the edges", 500, {128, 96, 34, 128, 7, 128}, 5, 37, 3, false, ~std::size_t{0}},
        {"a burst, then silence", 400, {128, 128, 60}, 20, 1000, 30, true, ~std::size_t{0}},
        // A note at its sample's own pitch plays it through once (about 100
        // pieces) and ends inside a stretch that runs to the run's end with
        // no event: no block past it.
        {"one note ending in a long stretch", 400, {128}, 10, 1000, 1000, false, 9, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto size_of = [&](std::size_t k) { return c.sizes[k % c.sizes.size()]; };
        auto events = [&](Instrument& p, std::size_t k) {
            if (k < c.note_from || (k - c.note_from) % c.note_every >= c.note_long + 1) return;
            const std::size_t at = (k - c.note_from) % c.note_every;
            const std::uint8_t key = static_cast<std::uint8_t>(c.key + (k - c.note_from) / c.note_every % 30);
            if (at == 0) {
                if (c.burst)
                    for (int n = 0; n < 12; ++n) p.note_on(static_cast<std::uint8_t>(key + n), 0.6f);
                else
                    p.note_on(key, 0.7f);
            }
            if (at == c.note_long) {
                if (c.burst)
                    for (int n = 0; n < 12; ++n) p.note_off(static_cast<std::uint8_t>(key + n));
                else
                    p.note_off(key);
            }
        };
        SoundFontPlayer plain(48000.0f, "fixture.sf2", bank), borrowing(48000.0f, "fixture.sf2", bank),
            own(48000.0f, "fixture.sf2", bank);
        std::vector<std::vector<float>> want;
        std::vector<int> voices_at_start;
        std::size_t run_samples = 0;
        for (std::size_t k = 0; k < c.pieces; ++k) {
            events(plain, k);
            int n = 0;
            for (const SfVoice& v : plain.voices()) n += v.state != 6;
            voices_at_start.push_back(n);
            want.emplace_back(size_of(k), 0.0f);
            plain.render(want.back());
            run_samples += size_of(k);
        }
        ASSERT_GT(run_samples, 4 * SoundFontPlayer::kSplitBlockSamples);
        SplitBuffers stock;
        for (int b = 0; b < 3; ++b) stock.give(std::vector<float>(SoundFontPlayer::kSplitBlockSamples * 2, 7000.0f));
        for (SoundFontPlayer* p : {&borrowing, &own}) {
            p->split_begin(run_samples);
            p->split_borrow(p == &borrowing ? &stock : nullptr);
            for (std::size_t k = 0; k < c.pieces; ++k) {
                events(*p, k);
                std::vector<float> scratch(size_of(k));
                p->render(scratch);
            }
            for (std::size_t g = VoiceSplit::kGroups; g-- > 0;) p->split_render(g);
        }
        // The blocks a group must hold: those where a piece of it is written.
        std::size_t needed = 0, heard = 0, groups_heard = 0;
        double energy = 0.0;
        for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g) {
            std::vector<std::size_t> blocks;
            std::size_t offset = 0;
            for (std::size_t k = 0; k < c.pieces; ++k) {
                if (!borrowing.split_output(g, k).empty())
                    blocks.push_back(offset / SoundFontPlayer::kSplitBlockSamples);
                offset += size_of(k);
            }
            blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
            needed += blocks.size();
            groups_heard += !blocks.empty();
        }
        for (std::size_t k = 0; k < c.pieces; ++k) {
            std::vector<float> got(size_of(k), 0.0f), mine(size_of(k), 0.0f);
            for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g) {
                const std::span<const float> a = borrowing.split_output(g, k), b = own.split_output(g, k);
                ASSERT_EQ(a.size(), b.size()) << "group " << g << ", piece " << k;
                for (std::size_t i = 0; i < a.size(); ++i) {
                    got[i] += a[i];
                    mine[i] += b[i];
                }
            }
            ASSERT_EQ(0, std::memcmp(got.data(), mine.data(), got.size() * sizeof(float))) << "piece " << k;
            if (voices_at_start[k] <= 1)
                ASSERT_EQ(0, std::memcmp(got.data(), want[k].data(), got.size() * sizeof(float))) << "piece " << k;
            else
                for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[k][i], 1e-5f) << "piece " << k;
            heard += voices_at_start[k] > 0;
            for (float x : got) energy += static_cast<double>(x) * x;
        }
        // The three stale buffers serve first; the rest are made.
        EXPECT_EQ(stock.made() + std::min<std::size_t>(needed, 3), needed);
        EXPECT_LE(needed, c.most_blocks);
        if (heard == 0) {
            EXPECT_EQ(needed, 0u);
        } else {
            EXPECT_GT(energy, 0.01);
            // At most a whole run for each group that sounds.
            const std::size_t run_blocks =
                (run_samples + SoundFontPlayer::kSplitBlockSamples - 1) / SoundFontPlayer::kSplitBlockSamples;
            EXPECT_LE(needed, groups_heard * run_blocks);
        }
        for (SoundFontPlayer* p : {&borrowing, &own}) {
            for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g) p->split_give_back(g);
            p->split_end();
        }
        EXPECT_EQ(sounding(borrowing), sounding(plain));
        EXPECT_EQ(sounding(own), sounding(plain));
    }
}

// The split run of split_run with group 0 rendering straight into the
// run's output, lent full of `stale` values as an earlier chunk's sound
// would leave it; the other groups are added to it in group order, without
// clearing it first. `taken` says whether the player took the output.
std::vector<float> split_run_in_place(SoundFontPlayer& p, SplitBuffers* stock, std::size_t from, std::size_t to,
                                      const std::vector<std::size_t>& order, std::size_t shift, float stale,
                                      bool& taken) {
    std::vector<float> scratch(kPieceSamples), out((to - from) * kPieceSamples, stale);
    p.split_begin(out.size());
    p.split_borrow(stock);
    for (std::size_t k = from; k < to; ++k) {
        piece_events(p, k + shift);
        p.render(scratch);
    }
    taken = p.split_first_into(out);
    if (!taken) std::fill(out.begin(), out.end(), 0.0f);
    for (std::size_t g : order) p.split_render(g);
    for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g) {
        if (taken && g == 0) {
            for (std::size_t k = 0; k < to - from; ++k) EXPECT_TRUE(p.split_output(0, k).empty()) << k;
        }
        for (std::size_t k = 0; k < to - from; ++k)
            p.split_add_groups(k, std::span<float>(out).subspan(k * kPieceSamples, kPieceSamples), g, g + 1);
        p.split_give_back(g);
    }
    p.split_end();
    return out;
}

// Group 0 rendering into the run's output in place of a buffer of its own
// sounds to the bit as its buffer added to silence: every piece, where the
// group sounds, where it rings out and where it is silent, over output left
// full of another chunk's sound, with the groups rendered in any order and
// the runs one after another; and the voices end as they would. A player
// that has rendered pieces of the run already (its notes waited for the
// voices' state, without the stepped copy) keeps its buffer.
TEST(SoundFontVoiceSplit, FirstGroupInPlaceIsItsBufferAddedToSilence) {
    struct Case {
        const char* what;
        bool foresee;
        std::vector<std::size_t> order;
        std::size_t shift;
        float stale;
        bool stock;
        // Whether the burst's run (the second) waits for rendered voices,
        // the others not: a player with buffers of its own then holds group
        // 0's buffer of that run in the runs after it.
        bool burst_waits = false;
    };
    const std::vector<Case> cases = {
        {"groups in order", true, {0, 1, 2, 3, 4, 5, 6, 7}, 0, 1000.0f, true},
        {"groups scrambled, the first last", true, {5, 3, 7, 2, 4, 1, 6, 0}, 37, -3000.0f, true},
        {"own buffers, events shifted", true, {7, 6, 5, 4, 3, 2, 1, 0}, 11, 0.5f, false},
        {"stale values that are not numbers", true, {0, 2, 4, 6, 1, 3, 5, 7}, 5, std::nanf(""), true},
        {"notes that wait for rendered voices", false, {0, 1, 2, 3, 4, 5, 6, 7}, 0, 77.0f, true},
        {"own buffers, the burst's notes waiting", true, {3, 0, 1, 2, 7, 6, 5, 4}, 0, -8.0f, false, true},
    };
    const SoundFontPtr bank = split_bank();
    const std::size_t bounds[] = {0, 180, 430, 650, kPieces};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundFontPlayer in_place(48000.0f, "fixture.sf2", bank), buffered(48000.0f, "fixture.sf2", bank);
        SplitBuffers stock_a, stock_b;
        std::size_t taken_runs = 0;
        double energy = 0.0;
        for (std::size_t r = 0; r + 1 < std::size(bounds); ++r) {
            SCOPED_TRACE(::testing::Message() << "run " << r);
            const bool foresee = c.foresee && !(c.burst_waits && r == 1);
            in_place.split_foresee(foresee);
            buffered.split_foresee(foresee);
            bool taken = false;
            const std::vector<float> got = split_run_in_place(in_place, c.stock ? &stock_a : nullptr, bounds[r],
                                                              bounds[r + 1], c.order, c.shift, c.stale, taken);
            const std::vector<float> want =
                split_run(buffered, c.stock ? &stock_b : nullptr, bounds[r], bounds[r + 1], c.order, c.shift);
            taken_runs += taken;
            // Without the stepped copy, the notes that find every voice
            // possibly sounding render the pieces before them first.
            EXPECT_EQ(taken, foresee);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)));
            for (float x : got) energy += static_cast<double>(x) * x;
            for (std::size_t i = 0; i < SoundFontPlayer::kVoices; ++i)
                ASSERT_TRUE(same_voice_bits(in_place.voices()[i], buffered.voices()[i])) << "voice " << i;
        }
        EXPECT_GT(energy, 10.0);
        EXPECT_EQ(taken_runs, c.foresee ? std::size(bounds) - 1 - (c.burst_waits ? 1 : 0) : 0u);
        EXPECT_GT(in_place.split_catch_ups(), 0u);
        EXPECT_EQ(in_place.split_catch_ups(), buffered.split_catch_ups());
    }
}

// Three SoundFont tracks bounced with no pool: each group is added as soon
// as it has rendered and its buffer serves the next group, of the same
// track or another, so the render holds one group buffer, not eight per
// track; the same bits as on the workers, where more are in flight.
TEST(SoundFontVoiceSplit, SerialRenderHoldsOneGroupBuffer) {
    const SoundFontPtr bank = split_bank();
    auto song = [&](DspPool* pool) {
        DawEngine e = engine_new(48000.0f);
        e.pool = pool;
        for (int t = 0; t < 3; ++t) {
            Track tr = track_new("t" + std::to_string(t), false, 0,
                                 std::make_unique<SoundFontPlayer>(48000.0f, "fixture.sf2", bank));
            std::vector<Note> notes;
            for (int k = 0; k < 60; ++k)
                notes.push_back(make_note(k * 0.1 + t * 0.02, 0.1 + (k % 7) * 0.3,
                                          static_cast<std::uint8_t>((k * 5 + t * 20) % 100 + 20), 0.6f));
            tr.clips.push_back(midi_clip(0.0, 8.0, notes));
            e.project.tracks.push_back(std::move(tr));
        }
        return e;
    };
    DawEngine serial = song(nullptr);
    const std::vector<float> want = render_offline(serial, 0.0, 8.0, 0.5);
    ASSERT_TRUE(serial.schedule.group_buffers);
    EXPECT_EQ(serial.schedule.group_buffers->made(), 1u);
    // Three split tracks keep the whole chunk (and their bits).
    EXPECT_EQ(serial.schedule.group_buffers->largest(), kOfflineChunkSamples);
    EXPECT_EQ(serial.schedule.group_buffers->longest_run(), kOfflineChunkSamples);
    // On the workers a group's sound is kept in blocks, each with room for
    // a piece past its end.
    constexpr std::size_t kBlocks = kOfflineChunkSamples / SoundFontPlayer::kSplitBlockSamples;
    // Pools of the test's own: the process's pool is none on a machine of
    // two processors or fewer.
    DspPool two(2), four(4);
    for (DspPool* pool : {&two, &four}) {
        SCOPED_TRACE(::testing::Message() << pool->thread_count() << " workers");
        DawEngine e = song(pool);
        const std::vector<float> got = render_offline(e, 0.0, 8.0, 0.5);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)));
        EXPECT_GE(e.schedule.group_buffers->made(), 1u);
        EXPECT_LE(e.schedule.group_buffers->made(), 3 * VoiceSplit::kGroups * kBlocks);
        EXPECT_LE(e.schedule.group_buffers->largest(), SoundFontPlayer::kSplitBlockSamples + kMaxBlockSamples);
        EXPECT_EQ(e.schedule.group_buffers->longest_run(), kOfflineChunkSamples);
    }
}

// A chunk with split tracks hands the workers one batch: the tracks' notes
// go first on the calling thread, then the groups, the other tracks and
// the last chunk's effects together; a batch of its own for the notes cost
// every chunk a wake-up and a sleep of the workers for a few hundredths of
// the work. The batch takes one worker a heard track, and no fewer than
// four: a pool of eight lends three tracks four. The same bits as without
// workers.
TEST(SoundFontVoiceSplit, AChunkOfSplitTracksIsOneBatchOfTheWorkers) {
    const SoundFontPtr bank = split_bank();
    constexpr double kBeats = 16.0;
    auto song = [&](DspPool* pool) {
        DawEngine e = engine_new(48000.0f);
        e.pool = pool;
        for (int t = 0; t < 3; ++t) {
            Track tr = track_new("t" + std::to_string(t), false, 0,
                                 std::make_unique<SoundFontPlayer>(48000.0f, "fixture.sf2", bank));
            std::vector<Note> notes;
            for (int k = 0; k < 200; ++k)
                notes.push_back(make_note(k * 0.08 + t * 0.01, 0.1 + (k % 9) * 0.2,
                                          static_cast<std::uint8_t>((k * 7 + t * 30) % 100 + 20), 0.7f));
            tr.clips.push_back(midi_clip(0.0, kBeats, notes));
            if (auto s = fx_slot_new("Reverb", 48000.0f)) tr.effects.push_back(std::move(*s));
            e.project.tracks.push_back(std::move(tr));
        }
        return e;
    };
    DawEngine plain = song(nullptr);
    const std::vector<float> want = render_offline(plain, 0.0, kBeats, 0.5);
    // The chunks: those of the song and the one the limiter holds back.
    const std::uint64_t chunks = (offline_frame_count(plain, 0.0, kBeats, 0.5) * 2 + kOfflineChunkSamples - 1) /
                                     kOfflineChunkSamples + 1;
    ASSERT_GE(chunks, 8u);
    for (const unsigned workers : {1u, 2u, 5u, 8u}) {
        SCOPED_TRACE(::testing::Message() << workers << " workers");
        DspPool pool(workers);
        DawEngine e = song(&pool);
        const std::vector<float> got = render_offline(e, 0.0, kBeats, 0.5);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)));
        // At most one a chunk, and one for the last chunk's effects; the
        // first chunks may be too light to hand over at all.
        EXPECT_GE(pool.batch_count(), chunks / 2);
        EXPECT_LE(pool.batch_count(), chunks + 1);
        EXPECT_LE(pool.widest_batch(), std::min(workers, 4u));
    }
}

// The groups' voices render on different threads at once: each group's
// voices start a cache line, so that no line holds voices of two groups.
TEST(SoundFontVoiceSplit, NoCacheLineHoldsVoicesOfTwoGroups) {
    const auto p = std::make_unique<SoundFontPlayer>(48000.0f, "fixture.sf2", split_bank());
    const auto& voices = p->voices();
    const std::size_t per_group = voices.size() / VoiceSplit::kGroups;
    for (std::size_t g = 0; g < VoiceSplit::kGroups; ++g)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&voices[g * per_group]) % 64, 0u) << "group " << g;
}

// A song on SoundFont tracks renders to the same bits on any number of
// workers: each track's voices are split into the same groups, added in
// the same order.
TEST(SoundFontVoiceSplit, SameBitsForAnyNumberOfWorkers) {
    const SoundFontPtr bank = split_bank();
    auto song = [&](DspPool* pool, int tracks) {
        DawEngine e = engine_new(48000.0f);
        e.pool = pool;
        for (int t = 0; t < tracks; ++t) {
            Track tr = track_new("t" + std::to_string(t), false, 0,
                                 std::make_unique<SoundFontPlayer>(48000.0f, "fixture.sf2", bank));
            std::vector<Note> notes;
            for (int k = 0; k < 120; ++k)
                notes.push_back(make_note(k * 0.05 + t * 0.01, 0.08 + (k % 9) * 0.15,
                                          static_cast<std::uint8_t>((k * 7 + t * 30) % 100 + 20), 0.7f));
            tr.clips.push_back(midi_clip(0.0, 8.0, notes));
            if (auto s = fx_slot_new("Compressor", 48000.0f)) tr.effects.push_back(std::move(*s));
            e.project.tracks.push_back(std::move(tr));
        }
        return e;
    };
    DspPool one(1), five(5);
    for (const int tracks : {1, 2}) {
        DawEngine plain = song(nullptr, tracks);
        const std::vector<float> want = render_offline(plain, 0.0, 8.0, 0.5);
        double energy = 0.0;
        for (float x : want) energy += static_cast<double>(x) * x;
        ASSERT_GT(energy, 5.0 * tracks);
        for (DspPool* pool : {&one, &five, dsp_pool()}) {
            SCOPED_TRACE(::testing::Message() << tracks << " tracks, " << (pool ? pool->thread_count() : 0) << " workers");
            DawEngine e = song(pool, tracks);
            const std::vector<float> got = render_offline(e, 0.0, 8.0, 0.5);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)));
            for (std::size_t i = 0; i < e.project.tracks.size(); ++i)
                EXPECT_EQ(e.project.tracks[i].meter, plain.project.tracks[i].meter) << i;
        }
    }
}

// A song of six SoundFont tracks, more than half a track's groups: the four
// with the most notes split, the two others render whole, and the bounce
// has the same bits with no pool and on 1, 2, 5 and 8 workers. The group
// buffers come from the render's stock: with no pool, each group of a
// split track is added as soon as it has rendered, so the render holds
// exactly one; on the workers, at most the four split tracks' groups. The
// chunks, and so the buffers, are a quarter of a render's that splits at
// most four tracks, so that all the groups waiting to be added hold less
// than the two chunks' track outputs an unsplit render keeps.
TEST(SoundFontVoiceSplit, TheDearestOfManyTracksSplitWithTheSameBitsForAnyNumberOfWorkers) {
    const SoundFontPtr bank = split_bank();
    const int note_counts[] = {30, 150, 60, 200, 20, 90};
    auto song = [&](DspPool* pool) {
        DawEngine e = engine_new(48000.0f);
        e.pool = pool;
        for (std::size_t t = 0; t < std::size(note_counts); ++t) {
            Track tr = track_new("t" + std::to_string(t), false, 0,
                                 std::make_unique<SoundFontPlayer>(48000.0f, "fixture.sf2", bank));
            std::vector<Note> notes;
            const double step = 7.5 / note_counts[t];
            for (int k = 0; k < note_counts[t]; ++k)
                notes.push_back(make_note(k * step + static_cast<double>(t) * 0.01, 0.08 + (k % 9) * 0.15,
                                          static_cast<std::uint8_t>((k * 7 + static_cast<int>(t) * 30) % 100 + 20),
                                          0.5f));
            tr.clips.push_back(midi_clip(0.0, 8.0, notes));
            if (auto s = fx_slot_new("Compressor", 48000.0f)) tr.effects.push_back(std::move(*s));
            e.project.tracks.push_back(std::move(tr));
        }
        return e;
    };
    DawEngine serial = song(nullptr);
    const std::vector<float> want = render_offline(serial, 0.0, 8.0, 0.5);
    double energy = 0.0;
    for (float x : want) energy += static_cast<double>(x) * x;
    ASSERT_GT(energy, 5.0);
    ASSERT_TRUE(serial.schedule.group_buffers);
    EXPECT_EQ(serial.schedule.group_buffers->made(), 1u);
    EXPECT_GT(serial.schedule.group_buffers->largest(), 0u);
    EXPECT_LE(serial.schedule.group_buffers->largest(), kOfflineChunkSamples / 4);
    // On the workers, blocks of a quarter chunk's groups.
    constexpr std::size_t kBlocks = kOfflineChunkSamples / 4 / SoundFontPlayer::kSplitBlockSamples;
    DspPool one(1), two(2), five(5), eight(8);
    for (DspPool* pool : {&one, &two, &five, &eight}) {
        SCOPED_TRACE(::testing::Message() << pool->thread_count() << " workers");
        DawEngine e = song(pool);
        const std::vector<float> got = render_offline(e, 0.0, 8.0, 0.5);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)));
        for (std::size_t i = 0; i < e.project.tracks.size(); ++i)
            EXPECT_EQ(e.project.tracks[i].meter, serial.project.tracks[i].meter) << i;
        // At most the four split tracks' groups hold buffers at once.
        EXPECT_GE(e.schedule.group_buffers->made(), 1u);
        EXPECT_LE(e.schedule.group_buffers->made(), 4 * VoiceSplit::kGroups * kBlocks);
        EXPECT_LE(e.schedule.group_buffers->largest(), SoundFontPlayer::kSplitBlockSamples + kMaxBlockSamples);
        EXPECT_GT(e.schedule.group_buffers->longest_run(), 0u);
        EXPECT_LE(e.schedule.group_buffers->longest_run(), kOfflineChunkSamples / 4);
    }
}


// The run's ledger every split instrument keeps, on a probe whose pieces
// sound as their number plus one where they render as they come.
class LedgerProbe final : public VoiceSplit {
public:
    struct Piece {
        std::size_t offset = 0, samples = 0;
    };
    struct Event {
        std::size_t piece = 0;
        int id = 0;
    };
    void split_begin(std::size_t) override {}
    void split_render(std::size_t g) override { rendered_ |= 1u << g; }
    std::span<const float> split_output(std::size_t g, std::size_t piece) const override {
        return split_plain_output(out, pieces, g, piece);
    }
    void split_end() override {}
    // A piece of `samples` rendered as it comes.
    void note_plain(std::size_t samples) {
        const std::size_t k = pieces.size();
        pieces.push_back({split_next_offset(pieces), samples});
        split_render_as_it_comes(out, pieces.back().offset, samples, run_samples, splitting, [&](std::span<float> to) {
            EXPECT_FALSE(splitting);
            for (float& x : to) x += static_cast<float>(k + 1);
        });
    }
    std::vector<int> after(std::size_t from) const {
        std::vector<int> ids;
        split_each_event_after(events, pieces, from, [&](const Event& e) { ids.push_back(e.id); });
        return ids;
    }
    void give_up(int& calls) {
        split_give_up_run(pieces, events, run_samples, finished, apart, [&] { ++calls; });
    }
    void close(int& calls) { split_close_run(pieces, events, apart, [&] { ++calls; }); }

    std::vector<Piece> pieces;
    std::vector<Event> events;
    std::vector<float> out, finished;
    std::size_t run_samples = 16;
    bool splitting = true, apart = true;
    std::uint32_t rendered_ = 0;
};

TEST(VoiceSplitLedger, PlacesPiecesGivesUpAndTakesTheEventsAfterThem) {
    LedgerProbe p;
    p.out.assign(4, 7.0f);  // stale samples from an earlier run
    for (const std::size_t samples : {6, 0, 4}) p.note_plain(samples);
    EXPECT_TRUE(p.splitting);
    ASSERT_EQ(p.pieces.size(), 3u);
    const std::size_t offsets[] = {0, 6, 6};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(p.pieces[k].offset, offsets[k]) << k;
    // Grown to the whole run at once, each piece zeroed before it renders.
    const std::vector<float> want = {1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(p.out, want);
    // Only group 0 and the run's pieces have sound.
    EXPECT_EQ(p.split_output(0, 2).size(), 4u);
    EXPECT_EQ(p.split_output(0, 2).data(), p.out.data() + 6);
    EXPECT_TRUE(p.split_output(1, 0).empty());
    EXPECT_TRUE(p.split_output(0, 3).empty());
    p.out.resize(8);  // a buffer too short for a piece gives nothing of it
    EXPECT_TRUE(p.split_output(0, 2).empty());
    p.out = want;

    // From the `from`-th event on, those after the last of the three pieces.
    p.events = {{0, 1}, {3, 2}, {1, 3}, {3, 4}, {5, 5}};
    const struct {
        std::size_t from;
        std::vector<int> ids;
    } afters[] = {{0, {2, 4, 5}}, {1, {2, 4, 5}}, {2, {4, 5}}, {4, {5}}, {5, {}}};
    for (const auto& a : afters) EXPECT_EQ(p.after(a.from), a.ids) << a.from;

    // Giving up renders every group and finishes the pieces in order, then
    // the events after them go to the voices once and are gone.
    int calls = 0;
    p.give_up(calls);
    EXPECT_EQ(p.rendered_, 0xFFu);
    EXPECT_EQ(p.finished, want);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(p.events.empty());
    EXPECT_FALSE(p.apart);

    // The run's end takes the events after the last piece only where it
    // rendered apart.
    for (const bool apart : {false, true}) {
        p.apart = apart;
        p.pieces = {{0, 2}};
        p.events = {{1, 6}};
        calls = 0;
        p.close(calls);
        EXPECT_EQ(calls, apart ? 1 : 0) << apart;
        EXPECT_TRUE(p.pieces.empty());
        EXPECT_TRUE(p.events.empty());
    }
}

}  // namespace
}  // namespace tovu::daw
