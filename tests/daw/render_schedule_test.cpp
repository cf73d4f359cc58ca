// How the renderer schedules its work must never change what it renders:
// notes found through their start order, spans of pieces rendered track by
// track, the pool's batches and the block-by-block file writers all give
// the bytes of the plain piece-by-piece render and the whole-buffer writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "daw/audio_io/audio_writer.h"
#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/engine/routes.h"
#include "daw/engine/split_weigh.h"
#include "daw/engine/track_render.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/voice_split.h"
#include "engine_fixtures.h"
#include "test_files.h"

namespace tovu::daw {
namespace {

using test::DcInstrument;
using test::Event;
using test::make_note;
using test::midi_clip;

struct Scheduled {
    std::vector<Event> log;
    std::vector<PendingOff> offs;
    std::vector<ExprNote> exprs;
    double last_position = 0.0;
};

Scheduled schedule_with(std::span<const Note> notes, double rep_start, double rep_len, double ws, double we,
                        bool indexed) {
    Scheduled s;
    DcInstrument inst(&s.log);
    const std::vector<std::uint32_t> order = note_start_order(notes);
    schedule_clip_notes(&inst, s.offs, s.exprs, false, notes, rep_start, rep_len, ws, we, ws, 0.001, 1000,
                        indexed ? &order : nullptr);
    s.last_position = inst.last_position;
    return s;
}

TEST(ScheduleByStart, SameNotesInListOrderAsTheFullScan) {
    std::vector<Note> notes = {make_note(2.0, 1.0, 60), make_note(0.5, 0.25, 61), make_note(1.0, 0.5, 62),
                               make_note(1.0, 0.5, 63), make_note(NAN, 1.0, 64),  make_note(0.999999, 1.0, 65),
                               make_note(-0.5, 1.0, 66), make_note(3.5, 1.0, 67), make_note(1.0, 8.0, 68),
                               make_note(INFINITY, 1.0, 69)};
    notes[2].bend = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    struct Case {
        double rep_start, rep_len, ws, we;
    };
    for (const Case c : {Case{0.0, 4.0, 0.0, 4.0}, Case{0.0, 4.0, 1.0, 1.0000001}, Case{0.0, 4.0, 0.999999, 1.0},
                         Case{0.0, 3.0, 0.0, 8.0}, Case{10.0, 4.0, 10.9, 11.5}, Case{10.0, 4.0, 9.0, 10.0},
                         Case{0.1, 0.6, 0.0, 2.0}, Case{0.0, 4.0, 5.0, 6.0}, Case{-1.0, 4.0, -2.0, 0.0},
                         Case{0.0, 4.0, 1.0, 0.5}}) {
        const Scheduled a = schedule_with(notes, c.rep_start, c.rep_len, c.ws, c.we, false);
        const Scheduled b = schedule_with(notes, c.rep_start, c.rep_len, c.ws, c.we, true);
        ASSERT_EQ(a.log.size(), b.log.size()) << c.rep_start << " " << c.ws << " " << c.we;
        for (std::size_t k = 0; k < a.log.size(); ++k) {
            EXPECT_EQ(a.log[k].what, b.log[k].what);
            EXPECT_EQ(a.log[k].key, b.log[k].key);
            EXPECT_EQ(a.log[k].value, b.log[k].value);
        }
        ASSERT_EQ(a.offs.size(), b.offs.size());
        for (std::size_t k = 0; k < a.offs.size(); ++k) {
            EXPECT_EQ(a.offs[k].key, b.offs[k].key);
            EXPECT_EQ(a.offs[k].due, b.offs[k].due);
        }
        EXPECT_EQ(a.exprs.size(), b.exprs.size());
        EXPECT_EQ(a.last_position, b.last_position);
    }
    // The order leaves out NaN starts and keeps equal starts in list order.
    const std::vector<std::uint32_t> order = note_start_order(notes);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{6, 1, 5, 2, 3, 8, 0, 7, 9}));
}

// Windows one after another, as a track's pieces ask for their notes, find
// through the start order what the full scan finds: pieces across two
// clips' notes (ties, a crowd of notes closer together than a piece, a note
// on a window's edge), windows that jump back and that jump far ahead over
// many notes, two clips asked in turn, a clip's repetitions, notes moved
// to other memory, an order of other notes, and a window of no length.
TEST(ScheduleByStart, WindowsOneAfterAnotherFindWhatTheScanFinds) {
    std::vector<Note> first, second;
    for (int k = 0; k < 40; ++k) first.push_back(make_note(0.013 * k * k, 0.2, 30 + k % 50));
    for (int k = 0; k < 30; ++k) first.push_back(make_note(6.0 + 0.0001 * k, 0.1, 80 + k % 20));
    first.push_back(make_note(0.0, 1.0, 20));
    first.push_back(make_note(2.5, 1.0, 21));
    first.push_back(make_note(2.5, 1.0, 22));
    for (int k = 0; k < 25; ++k) second.push_back(make_note(9.0 - 0.3 * k, 0.5, 40 + k));
    struct Window {
        int clip;  // 0 or 1
        double rep_start, ws, we;
    };
    std::vector<Window> windows;
    for (double b = -0.5; b < 12.0; b += 0.0371) windows.push_back({0, 0.0, b, b + 0.0371});
    windows.push_back({0, 0.0, 1.0, 1.2});     // back
    windows.push_back({0, 0.0, 1.2, 1.25});
    windows.push_back({0, 0.0, 5.9, 6.5});     // far ahead, over a crowd
    windows.push_back({0, 0.0, 0.0, 0.0});     // no length
    windows.push_back({0, 0.0, 0.0, 3.0});
    for (double b = 0.0; b < 10.0; b += 0.25) {
        windows.push_back({0, 0.0, b, b + 0.25});
        windows.push_back({1, 0.0, b, b + 0.25});
    }
    for (double b = 8.0; b < 30.0; b += 0.5) windows.push_back({0, 8.0 * std::floor(b / 8.0), b, b + 0.5});
    const std::vector<Note> moved = first;  // the same notes in other memory
    Scheduled scan, ordered;
    DcInstrument scan_inst(&scan.log), ordered_inst(&ordered.log);
    const std::vector<std::uint32_t> orders[] = {note_start_order(first), note_start_order(second)};
    const std::vector<std::uint32_t> moved_order = note_start_order(moved);
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const Window& x = windows[w];
        // Every 97th window reads the moved copy through its own order.
        const bool other = w % 97 == 5 && x.clip == 0;
        const std::vector<Note>& notes = other ? moved : x.clip == 0 ? first : second;
        const std::vector<std::uint32_t>& order = other ? moved_order : orders[x.clip];
        const std::size_t before = scan.log.size();
        schedule_clip_notes(&scan_inst, scan.offs, scan.exprs, false, notes, x.rep_start, 8.0, x.ws, x.we, x.ws, 0.001,
                            1000 + w, nullptr);
        schedule_clip_notes(&ordered_inst, ordered.offs, ordered.exprs, false, notes, x.rep_start, 8.0, x.ws, x.we,
                            x.ws, 0.001, 1000 + w, &order);
        ASSERT_EQ(scan.log.size(), ordered.log.size()) << w << " " << x.ws;
        for (std::size_t k = before; k < scan.log.size(); ++k) {
            ASSERT_EQ(scan.log[k].what, ordered.log[k].what) << w;
            ASSERT_EQ(scan.log[k].key, ordered.log[k].key) << w;
        }
    }
    ASSERT_EQ(scan.offs.size(), ordered.offs.size());
    for (std::size_t k = 0; k < scan.offs.size(); ++k) {
        EXPECT_EQ(scan.offs[k].key, ordered.offs[k].key);
        EXPECT_EQ(scan.offs[k].due, ordered.offs[k].due);
    }
    // The notes of both clips started, some of them more than once.
    EXPECT_GT(scan.offs.size(), 100u);
}

// A project without routes, so offline renders go span by span: real and
// test instruments, effects, track, instrument and master automation, a
// tempo change, a looped clip, notes out of order with a bend, a muted
// track, and a master chain with the limiter working.
DawEngine span_engine(DspPool* pool, int track_count = 6) {
    DawEngine e = engine_new(48000.0f);
    e.pool = pool;
    Project& p = e.project;
    p.tempo_map = {{0.0, 120.0}, {2.0, 97.0}};
    const char* kinds[] = {"synth", "", "drums", "", "synth", ""};
    const char* fx[] = {"Reverb", "Chorus", "Compressor", "Delay", "Drive", "EQ"};
    for (int i = 0; i < std::min(track_count, 6); ++i) {
        std::unique_ptr<Instrument> inst = kinds[i][0] ? make_instrument(kinds[i], 48000.0f) : nullptr;
        if (!inst) inst = std::make_unique<test::SineInstrument>(48000.0f);
        Track t = track_new("t" + std::to_string(i), false, 0, std::move(inst));
        std::vector<Note> notes;
        for (int k = 7; k >= 0; --k) notes.push_back(make_note(k * 0.375 + i * 0.01, 0.4, 40 + (i * 7 + k * 5) % 40, 0.9f));
        notes.push_back(make_note(1.0 + i * 0.01, 0.7, 70, 1.0f));
        notes.back().bend = {{0.0f, 0.0f}, {1.0f, 2.0f}};
        t.clips.push_back(midi_clip(0.0, 4.0, notes));
        if (i % 2 == 1) t.clips.back().loop_len = 2.0;
        if (auto s = fx_slot_new(fx[i], 48000.0f)) t.effects.push_back(std::move(*s));
        t.pan = -0.6f + 0.2f * i;
        t.level = 1.4f;
        t.auto_lanes.push_back(AutoLane{"vol", {{0.0, 0.8f}, {3.0, 1.6f}}});
        t.auto_lanes.push_back(AutoLane{"pan", {{0.0, -0.5f}, {4.0, 0.5f}}});
        t.muted = i == 3;
        p.tracks.push_back(std::move(t));
    }
    p.master_auto.push_back(AutoLane{"vol", {{0.0, 1.0f}, {3.0, 2.0f}}});
    if (auto s = fx_slot_new("EQ", 48000.0f)) p.master_effects.push_back(std::move(*s));
    return e;
}

// The plain render: every piece on its own, every note found by the scan.
std::vector<float> piece_by_piece(DawEngine& e, double start, double end, double tail) {
    engine_all_notes_off(e.project.tracks);
    e.offline = true;
    e.position = start;
    e.playing = true;
    std::vector<float> out(offline_frame_count(e, start, end, tail) * 2, 0.0f);
    // The frames the limiter's look-ahead holds back are rendered and dropped.
    std::vector<float> held(start_offline_limiter(e) * 2, 0.0f);
    for (std::size_t at = 0; at < held.size(); at += kMaxBlockSamples)
        render_project(e, std::span<float>(held).subspan(at, std::min(kMaxBlockSamples, held.size() - at)));
    for (std::size_t at = 0; at < out.size(); at += kMaxBlockSamples)
        render_project(e, std::span<float>(out).subspan(at, std::min(kMaxBlockSamples, out.size() - at)));
    return out;
}

void expect_same_bits(const std::vector<float>& a, const std::vector<float>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << what;
}

// Each chunk's master stage runs beside the next chunk's tracks, on the
// pool or one after the other; with one or two tracks the tracks go to the
// pool as well, since the caller is busy with the master stage.
TEST(SpanRender, SameBitsAsPieceByPieceForAnyPool) {
    DspPool one(1), five(5);
    struct Case {
        DspPool* pool;
        const char* what;
    };
    for (const int tracks : {6, 2, 1}) {
        DawEngine plain = span_engine(nullptr, tracks);
        const std::vector<float> want = piece_by_piece(plain, 0.0, 4.0, 0.4);
        double energy = 0.0;
        for (float x : want) energy += static_cast<double>(x) * x;
        ASSERT_GT(energy, tracks == 6 ? 10.0 : 0.1) << tracks;
        for (const Case c : {Case{nullptr, "serial"}, Case{&one, "one worker"}, Case{&five, "five workers"},
                             Case{dsp_pool(), "the process pool"}}) {
            SCOPED_TRACE(::testing::Message() << tracks << " tracks, " << c.what);
            DawEngine e = span_engine(c.pool, tracks);
            const std::vector<float> got = render_offline(e, 0.0, 4.0, 0.4);
            expect_same_bits(want, got, c.what);
            EXPECT_EQ(e.limiter_min_gain, plain.limiter_min_gain);
            EXPECT_EQ(e.project.master_meter, plain.project.master_meter);
            EXPECT_EQ(e.project.master_level, plain.project.master_level);
            EXPECT_EQ(e.sample_clock, plain.sample_clock);
            for (std::size_t i = 0; i < e.project.tracks.size(); ++i) {
                EXPECT_EQ(e.project.tracks[i].meter, plain.project.tracks[i].meter) << "track " << i;
                EXPECT_EQ(e.track_peaks[i], plain.track_peaks[i]) << "track " << i;
            }
            EXPECT_TRUE(e.schedule.note_order.empty());
        }
    }
}

// The live render thread finds each piece's notes through orders it keeps
// between blocks: edits between blocks (a moved note, with the edit count
// moved on as every command does; notes added, removed or swapped) must
// sound exactly as the scan of every note hears them.
TEST(LiveBlocks, NoteOrdersFollowEditsBetweenBlocks) {
    auto make = [] {
        auto shared = std::make_unique<SharedEngine>();
        DawEngine& e = shared->engine;
        e = engine_new(48000.0f);
        e.pool = nullptr;
        for (int t = 0; t < 2; ++t) {
            Track tr = test::dc_track();
            std::vector<Note> notes;
            for (int k = 0; k < 40; ++k)
                notes.push_back(make_note(0.3 - 0.007 * k, 0.02, static_cast<std::uint8_t>(50 + k), 0.01f * (k + 1)));
            tr.clips.push_back(midi_clip(0.0, 4.0, notes));
            e.project.tracks.push_back(std::move(tr));
        }
        e.playing = true;
        return shared;
    };
    auto live = make(), plain = make();
    // Between the blocks: each edit is done to both engines.
    auto edit = [&](auto&& change) {
        change(live->engine.project);
        change(plain->engine.project);
    };
    std::vector<float> scratch, got, want(512);
    std::vector<float> expected;
    for (int block = 0; block < 60; ++block) {
        if (block == 5) {
            edit([](Project& p) { p.tracks[0].clips[0].notes[3].start = 0.09; });
            live->edits.fetch_add(1);
        }
        if (block == 12) edit([](Project& p) { p.tracks[1].clips[0].notes.push_back(make_note(0.2, 0.05, 90, 0.7f)); });
        if (block == 20) edit([](Project& p) {
            auto& n = p.tracks[0].clips[0].notes;
            n.erase(n.begin() + 10);
        });
        if (block == 25) {
            edit([](Project& p) { std::swap(p.tracks[1].clips[0].notes[0], p.tracks[1].clips[0].notes[39]); });
            live->edits.fetch_add(1);
        }
        engine_mix_block(*live, scratch, got);
        std::fill(want.begin(), want.end(), 0.0f);
        for (std::size_t k = 0; k < 4; ++k)
            render_project(plain->engine, std::span<float>(want).subspan(k * kMaxBlockSamples, kMaxBlockSamples));
        expected.insert(expected.end(), want.begin(), want.end());
    }
    double energy = 0.0;
    for (float x : expected) energy += static_cast<double>(x) * x;
    ASSERT_GT(energy, 1.0);
    expect_same_bits(expected, got, "live blocks");
    EXPECT_FALSE(live->engine.schedule.live_orders);
}

// Live pieces go to the pool only while their work takes a large share of
// the time they last, with a gap between turning on and off.
TEST(LiveBlocks, PoolOnlyForHeavyPieces) {
    struct Case {
        std::uint64_t work_ns, piece_ns;
        bool on, want;
    };
    const Case cases[] = {
        {100000, 1333333, false, false}, {666666, 1333333, false, false}, {666667, 1333333, false, true},
        {500000, 1333333, true, true},   {444444, 1333333, true, false},  {444445, 1333333, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(live_pieces_on_pool(c.work_ns, c.piece_ns, c.on), c.want) << c.work_ns << " " << c.on;
}

// The master stage of a span leaves out the tracks silent in every one of
// its pieces: tracks whose only sound in a chunk is in its last piece, its
// last frame, a few pieces before its end or in the next chunk's first
// piece, after seconds of silence (before which a track's pieces are not
// passed as silent), beside a track silent throughout, give the
// piece-by-piece render's bits and meters.
TEST(SpanRender, TracksSoundingOnlyAtAChunksEdgesAreMixed) {
    const double frames_per_beat = 48000.0 * 60.0 / 120.0;
    std::uint64_t lead = 0;
    {
        DawEngine probe = engine_new(48000.0f);
        lead = start_offline_limiter(probe);
    }
    ASSERT_GT(lead, 0u);
    const std::uint64_t chunk_frames = kOfflineChunkSamples / 2, piece = kMaxBlockSamples / 2;
    // Transport frames of the notes: the sixth chunk after the held frames
    // ends at lead + 6 chunk_frames, 4.1 s in.
    const std::uint64_t edge = lead + 6 * chunk_frames;
    const struct {
        const char* what;
        std::int64_t at;  // from the first chunk's end; none: a silent track
        bool sounds;
    } tracks[] = {
        {"the chunk's last piece", -static_cast<std::int64_t>(piece) + 7, true},
        {"the chunk's last frame", -1, true},
        {"three pieces before the chunk's end", -3 * static_cast<std::int64_t>(piece) + 20, true},
        {"the next chunk's first piece", 3, true},
        {"silent throughout", 0, false},
    };
    const auto song = [&](DspPool* pool) {
        DawEngine e = engine_new(48000.0f);
        e.pool = pool;
        for (const auto& t : tracks) {
            Track track = track_new(t.what, false, 0, std::make_unique<test::SineInstrument>(48000.0f));
            if (t.sounds) {
                const double frame = static_cast<double>(edge) + static_cast<double>(t.at);
                track.clips.push_back(midi_clip(0.0, 12.0, {make_note(frame / frames_per_beat, 0.001, 64, 1.0f)}));
            }
            e.project.tracks.push_back(std::move(track));
        }
        return e;
    };
    const double end = static_cast<double>(edge + 4 * piece) / frames_per_beat;
    DawEngine plain = song(nullptr);
    const std::vector<float> want = piece_by_piece(plain, 0.0, end, 0.3);
    double energy = 0.0;
    for (float x : want) energy += static_cast<double>(x) * x;
    ASSERT_GT(energy, 1.0);
    DspPool five(5);
    for (DspPool* pool : {static_cast<DspPool*>(nullptr), &five}) {
        SCOPED_TRACE(pool ? "five workers" : "serial");
        DawEngine e = song(pool);
        expect_same_bits(want, render_offline(e, 0.0, end, 0.3), "spans");
        EXPECT_EQ(e.project.master_meter, plain.project.master_meter);
        EXPECT_EQ(e.limiter_min_gain, plain.limiter_min_gain);
    }
}

// The tracks are summed in groups of kMixGroupTracks by their index, a
// span's tasks summing a group as they render it. For any count of tracks
// (none, one, a group's, one past it, many), with silent and muted tracks,
// a whole group silent, and sends into a bus track, every way of rendering
// (piece by piece; spans serial, on one worker or on five, with the groups'
// tasks or each track a task of its own; streamed with the tracks' outputs
// kept or not) gives the same bits, and where spans apply those bits are the
// groups' sum of the tracks' own outputs over each chunk: each group's
// tracks in index order onto silence, then the groups in order.
TEST(SpanRender, TracksSumInGroupsByIndexForAnyCountAndPool) {
    constexpr std::size_t G = kMixGroupTracks;
    struct Case {
        const char* what;
        std::size_t tracks;
        std::vector<std::size_t> silent, muted;
        bool sends;
        // Two groups or more of several sounding tracks: the sum is not the
        // track-by-track one somewhere, so the test tells the two apart.
        bool regrouped;
    };
    std::vector<std::size_t> second_group;
    for (std::size_t i = G; i < 2 * G; ++i) second_group.push_back(i);
    const Case cases[] = {
        {"no track", 0, {}, {}, false, false},
        {"one track", 1, {}, {}, false, false},
        {"a group's tracks", G, {}, {}, false, false},
        {"one past a group", G + 1, {}, {}, false, false},
        {"many tracks, some silent and muted", 3 * G + 5, {2, G + 1, G + 2}, {5, 2 * G + 1}, false, true},
        {"a whole group silent", 3 * G + 2, second_group, {}, false, true},
        {"sends into a bus", 2 * G + 3, {4}, {6}, true, false},
    };
    const double end = 6.0;
    const auto song = [&](const Case& c, DspPool* pool) {
        DawEngine e = engine_new(48000.0f);
        e.pool = pool;
        e.project.tempo_bpm = 120.0;
        // No limiter and a level of 1: a chunk is its mix, clamped (and
        // the mix stays under full scale).
        e.project.limiter = false;
        e.project.master_level = 1.0f;
        for (std::size_t i = 0; i < c.tracks; ++i) {
            Track t = track_new("t" + std::to_string(i), false, 0, std::make_unique<test::SineInstrument>(48000.0f));
            if (std::find(c.silent.begin(), c.silent.end(), i) == c.silent.end()) {
                std::vector<Note> notes;
                for (int k = 0; k < 3; ++k)
                    notes.push_back(make_note(std::fmod(static_cast<double>(i) * 0.37 + k * 1.9, 5.0), 0.6 + 0.1 * k,
                                              static_cast<std::uint8_t>(45 + (i * 5 + k * 7) % 36),
                                              0.3f + 0.05f * static_cast<float>(i % 9)));
                t.clips.push_back(midi_clip(0.0, end, notes));
            }
            t.level = 0.45f;
            t.pan = -0.7f + 1.4f * static_cast<float>(i % 5) / 4.0f;
            t.muted = std::find(c.muted.begin(), c.muted.end(), i) != c.muted.end();
            e.project.tracks.push_back(std::move(t));
        }
        if (c.sends) {
            e.project.routes.push_back(Route{RouteKind::Send, 0, c.tracks - 1, 0.5f, {}});
            e.project.routes.push_back(Route{RouteKind::Send, G + 1, c.tracks - 1, 0.7f, {}});
        }
        return e;
    };
    DspPool one(1), five(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DawEngine plain = song(c, nullptr);
        const std::vector<float> want = piece_by_piece(plain, 0.0, end, 0.2);
        double energy = 0.0;
        float loudest = 0.0f;
        for (float x : want) {
            energy += static_cast<double>(x) * x;
            loudest = std::max(loudest, std::fabs(x));
        }
        if (c.tracks > 0) { ASSERT_GT(energy, 1.0); }
        ASSERT_LT(loudest, 1.0f);
        // Each group a task, each track a task, and groups a task or their
        // tracks tasks by their times (a group's task allowed no time of
        // its own).
        enum class Tasks { Groups, Tracks, ByTimes };
        for (DspPool* pool : {static_cast<DspPool*>(nullptr), &one, &five})
            for (const Tasks tasks : {Tasks::Groups, Tasks::Tracks, Tasks::ByTimes}) {
                SCOPED_TRACE(::testing::Message() << (pool ? pool->thread_count() : 0) << " workers, tasks "
                                                  << static_cast<int>(tasks));
                DawEngine e = song(c, pool);
                e.schedule.group_sums = tasks != Tasks::Tracks;
                if (tasks == Tasks::ByTimes) e.schedule.group_task_ns = 0;
                expect_same_bits(want, render_offline(e, 0.0, end, 0.2), "offline");
                EXPECT_EQ(e.project.master_meter, plain.project.master_meter);
                for (std::size_t i = 0; i < c.tracks; ++i)
                    EXPECT_EQ(e.project.tracks[i].meter, plain.project.tracks[i].meter) << "track " << i;
            }
        // Streamed, with and without the tracks' outputs; where they are
        // kept, each chunk is the groups' sum of them.
        for (DspPool* pool : {static_cast<DspPool*>(nullptr), &five})
            for (const bool keep : {true, false}) {
                SCOPED_TRACE(::testing::Message() << (pool ? "five workers" : "serial")
                                                  << (keep ? ", outputs kept" : ", no outputs"));
                DawEngine e = song(c, pool);
                e.schedule.keep_track_outputs = keep;
                std::vector<float> joined;
                std::size_t summed_chunks = 0, regrouped = 0;
                const SpanEnd how = render_span_to(e, 0.0, end, 0.2, nullptr, nullptr, 0, 0, [&](std::span<const float> chunk) {
                    joined.insert(joined.end(), chunk.begin(), chunk.end());
                    const auto& out = e.schedule.span_out;
                    if (!keep || out.size() != c.tracks || c.tracks == 0) return true;
                    ++summed_chunks;
                    for (std::size_t s = 0; s < chunk.size(); ++s) {
                        float mix = 0.0f, in_order = 0.0f;
                        for (std::size_t from = 0; from < c.tracks; from += G) {
                            float group = 0.0f;
                            for (std::size_t i = from; i < std::min(c.tracks, from + G); ++i) {
                                if (e.project.tracks[i].muted) continue;
                                group += out[i].at(s);
                                in_order += out[i][s];
                            }
                            mix += group;
                        }
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(mix), std::bit_cast<std::uint32_t>(chunk[s]))
                            << "sample " << s;
                        regrouped += mix != in_order;
                    }
                    return true;
                });
                EXPECT_EQ(how, SpanEnd::Done);
                expect_same_bits(want, joined, "streamed");
                if (keep && !c.sends && c.tracks > 0) { EXPECT_GT(summed_chunks, 1u); }
                if (keep && c.regrouped) { EXPECT_GT(regrouped, 0u); }
            }
    }
}

TEST(SpanRender, StreamedChunksAreTheWholeRender) {
    DawEngine a = span_engine(nullptr);
    const std::optional<std::vector<float>> whole = render_span(a, 0.5, 3.5, 0.2, nullptr, nullptr, 0, 1000);
    ASSERT_TRUE(whole);
    DspPool pool(3);
    DawEngine b = span_engine(&pool);
    std::vector<float> joined;
    std::size_t chunks = 0;
    std::atomic<std::uint32_t> progress{0};
    const SpanEnd how = render_span_to(b, 0.5, 3.5, 0.2, &progress, nullptr, 0, 1000, [&](std::span<const float> c) {
        EXPECT_LE(c.size(), kOfflineChunkSamples);
        joined.insert(joined.end(), c.begin(), c.end());
        ++chunks;
        return true;
    });
    EXPECT_EQ(how, SpanEnd::Done);
    EXPECT_GT(chunks, 1u);
    EXPECT_EQ(progress.load(), 1000u);
    expect_same_bits(*whole, joined, "streamed");

    std::atomic<bool> cancel{true};
    DawEngine c = span_engine(nullptr);
    EXPECT_EQ(render_span_to(c, 0.0, 4.0, 0.0, nullptr, &cancel, 0, 1000, [](std::span<const float>) { return true; }),
              SpanEnd::Cancelled);
    DawEngine d = span_engine(nullptr);
    std::size_t taken = 0;
    EXPECT_EQ(render_span_to(d, 0.0, 2.0, 0.0, nullptr, nullptr, 0, 1000,
                             [&](std::span<const float>) { return ++taken < 2; }),
              SpanEnd::Stopped);
    EXPECT_EQ(taken, 2u);
}

// An instrument whose voices render apart (VoiceSplit) and that sounds the
// same either way: sixteen voices in the eight groups, each piece's events
// applied before the piece renders, a voice free a fixed number of frames
// after its note ends (known from the events alone), and each piece the sum
// of the groups in group order, as the renderer adds them. So a split
// render must give the piece-by-piece render's bits, and any difference is
// the renderer's. With `sums`, the renderer may add its groups one at a
// time as they finish.
class GroupedTones final : public Instrument, public VoiceSplit {
public:
    explicit GroupedTones(bool sums = false) : sums_(sums) {}
    bool split_sums_groups() const override { return sums_; }
    void note_on(std::uint8_t key, float v) override {
        std::size_t pick = kVoices;
        for (std::size_t n = 0; n < kVoices && pick == kVoices; ++n)
            if (busy_until_[n] <= clock_) pick = n;
        if (pick == kVoices) return;
        busy_until_[pick] = kHeld;
        keys_[pick] = key;
        events_.push_back({pick, key, v});
    }
    void note_off(std::uint8_t key) override {
        for (std::size_t n = 0; n < kVoices; ++n)
            if (busy_until_[n] == kHeld && keys_[n] == key) {
                busy_until_[n] = clock_ + kRelease;
                events_.push_back({n, key, -1.0f});
            }
    }
    void all_notes_off() override {
        for (std::uint8_t k = 0; k < 128; ++k) note_off(k);
    }
    void skip_frames(std::uint64_t f) override { clock_ += f; }
    bool quiet_hint() const override { return idle(); }
    bool idle() const override {
        for (std::uint64_t b : busy_until_)
            if (b > clock_) return false;
        return events_.empty();
    }
    void render(std::span<float> block) override {
        clock_ += block.size() / 2;
        if (split_) {
            pieces_.push_back({block.size(), std::move(events_)});
            events_.clear();
            return;
        }
        scratch_.resize(block.size());
        for (std::size_t g = 0; g < kGroups; ++g) {
            std::fill(scratch_.begin(), scratch_.end(), 0.0f);
            play_group(g, events_, scratch_);
            for (std::size_t s = 0; s < block.size(); ++s) block[s] += scratch_[s];
        }
        events_.clear();
    }
    void split_begin(std::size_t run_samples) override {
        ++split_runs_;
        longest_run_ = std::max(longest_run_, run_samples);
        split_ = true;
        pieces_.clear();
        for (auto& o : out_) o.assign(run_samples, 0.0f);
    }
    void split_render(std::size_t g) override {
        std::size_t at = 0;
        for (const Piece& p : pieces_) {
            std::fill(out_[g].begin() + at, out_[g].begin() + at + p.samples, 0.0f);
            play_group(g, p.events, std::span<float>(out_[g]).subspan(at, p.samples));
            at += p.samples;
        }
    }
    std::span<const float> split_output(std::size_t g, std::size_t piece) const override {
        std::size_t at = 0;
        for (std::size_t k = 0; k < piece; ++k) at += pieces_[k].samples;
        return std::span<const float>(out_[g]).subspan(at, pieces_[piece].samples);
    }
    void split_end() override { split_ = false; }
    ParamViews params() const override { return {}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "Grouped tones"; }
    // How many runs the renderer has split so far, and the most samples
    // one of them held.
    std::size_t split_runs() const { return split_runs_; }
    std::size_t longest_run() const { return longest_run_; }

private:
    static constexpr std::size_t kVoices = 16;
    static constexpr std::uint64_t kRelease = 3000;
    static constexpr std::uint64_t kHeld = ~std::uint64_t{0};
    struct Event {
        std::size_t voice;
        std::uint8_t key;
        float velocity;  // below zero: the note ends
    };
    struct Piece {
        std::size_t samples;
        std::vector<Event> events;
    };
    struct Voice {
        float phase = 0.0f, step = 0.0f, level = 0.0f, fall = 0.0f;
    };

    void play_group(std::size_t g, const std::vector<Event>& events, std::span<float> out) {
        for (const Event& ev : events) {
            if (ev.voice % kGroups != g) continue;
            Voice& v = voices_[ev.voice];
            if (ev.velocity >= 0.0f) {
                v = Voice{0.0f, 0.001f * static_cast<float>(ev.key), ev.velocity, 0.0f};
            } else {
                v.fall = v.level / static_cast<float>(kRelease);
            }
        }
        for (std::size_t n = g; n < kVoices; n += kGroups) {
            Voice& v = voices_[n];
            for (std::size_t f = 0; f + 1 < out.size(); f += 2) {
                if (v.level <= 0.0f) break;
                v.phase += v.step;
                if (v.phase >= 1.0f) v.phase -= 1.0f;
                const float x = (v.phase - 0.5f) * v.level;
                out[f] += x;
                out[f + 1] += 0.5f * x;
                v.level = v.fall > 0.0f ? std::max(v.level - v.fall, 0.0f) : v.level;
            }
        }
    }

    std::uint64_t clock_ = 0;
    std::array<std::uint64_t, kVoices> busy_until_{};
    std::array<std::uint8_t, kVoices> keys_{};
    std::array<Voice, kVoices> voices_{};
    std::vector<Event> events_;
    std::vector<Piece> pieces_;
    bool split_ = false, sums_ = false;
    std::size_t split_runs_ = 0, longest_run_ = 0;
    std::array<std::vector<float>, kGroups> out_;
    std::vector<float> scratch_;
};

// Split tracks whose effects run beside the next chunk's voice groups: one
// playing throughout, one that falls silent long enough for its reverb's
// tail to drop below the quiet level and its pieces to be skipped (a split
// chosen on the quiet count before its effects ran would render them, and
// the tail would differ), then plays again, and one track with automation
// that never splits. The chunked render, whole and streamed, gives the
// piece-by-piece render's bits, meters and quiet counts for any pool, with
// the groups added all at once or one by one as they finish.
TEST(SpanRender, SplitTracksEffectsBesideTheNextGroupsAreThePieceByPieceRender) {
    auto song = [](DspPool* pool, bool sums = false) {
        DawEngine e = engine_new(48000.0f);
        e.pool = pool;
        for (int t = 0; t < 3; ++t) {
            Track tr = track_new("t" + std::to_string(t), false, 0, std::make_unique<GroupedTones>(sums));
            std::vector<Note> notes;
            for (int k = 0; k < 40; ++k) {
                const double at = k * 0.11 + t * 0.013;
                // The second track rests from beat 2 to beat 11.
                if (t == 1 && at > 2.0) continue;
                notes.push_back(make_note(at, 0.05 + (k % 5) * 0.2, static_cast<std::uint8_t>(30 + (k * 11 + t) % 60),
                                          0.3f + 0.1f * (k % 4)));
            }
            for (int k = 0; k < 6; ++k) notes.push_back(make_note(11.0 + k * 0.2, 0.3, 50 + k, 0.8f));
            tr.clips.push_back(midi_clip(0.0, 12.5, notes));
            if (t == 0)
                if (auto s = fx_slot_new("Compressor", 48000.0f)) tr.effects.push_back(std::move(*s));
            if (auto s = fx_slot_new("Reverb", 48000.0f)) {
                s->effect->set_param("size", 0.3f);
                tr.effects.push_back(std::move(*s));
            }
            if (t == 2) tr.auto_lanes.push_back(AutoLane{"vol", {{0.0, 0.6f}, {12.5, 1.2f}}});
            e.project.tracks.push_back(std::move(tr));
        }
        return e;
    };
    constexpr double kEnd = 12.5;
    // The plain render, piece by piece, counting the pieces the resting
    // track skips.
    DawEngine plain = song(nullptr);
    engine_all_notes_off(plain.project.tracks);
    plain.offline = true;
    plain.position = 0.0;
    plain.playing = true;
    std::vector<float> want(offline_frame_count(plain, 0.0, kEnd, 0.0) * 2, 0.0f);
    std::vector<float> held(start_offline_limiter(plain) * 2, 0.0f);
    std::size_t skipped = 0;
    for (std::span<float> all : {std::span<float>(held), std::span<float>(want)})
        for (std::size_t at = 0; at < all.size(); at += kMaxBlockSamples) {
            render_project(plain, all.subspan(at, std::min(kMaxBlockSamples, all.size() - at)));
            skipped += plain.track_quiet_frames[1] >= kQuietSkipFrames;
        }
    ASSERT_GT(skipped, 300u);
    DspPool one(1), two(2);
    struct Case {
        DspPool* pool;
        bool sums;
    };
    const Case cases[] = {{nullptr, false}, {&one, false}, {&two, false}, {dsp_pool(), false},
                          {nullptr, true},  {&one, true},  {&two, true},  {dsp_pool(), true}};
    for (const auto& [pool, sums] : cases) {
        SCOPED_TRACE(::testing::Message() << (pool ? pool->thread_count() : 0) << " workers"
                                          << (sums ? ", groups added one by one" : ""));
        DawEngine e = song(pool, sums);
        const std::vector<float> got = render_offline(e, 0.0, kEnd, 0.0);
        expect_same_bits(want, got, "whole");
        EXPECT_EQ(e.project.master_meter, plain.project.master_meter);
        for (std::size_t i = 0; i < e.project.tracks.size(); ++i) {
            EXPECT_EQ(e.project.tracks[i].meter, plain.project.tracks[i].meter) << "track " << i;
            EXPECT_EQ(e.track_peaks[i], plain.track_peaks[i]) << "track " << i;
            EXPECT_EQ(e.track_quiet_frames[i], plain.track_quiet_frames[i]) << "track " << i;
        }
        if (pool != &two) continue;
        DawEngine s = song(pool, sums);
        std::vector<float> joined;
        EXPECT_EQ(render_span_to(s, 0.0, kEnd, 0.0, nullptr, nullptr, 0, 1000,
                                 [&](std::span<const float> c) {
                                     joined.insert(joined.end(), c.begin(), c.end());
                                     return true;
                                 }),
                  SpanEnd::Done);
        expect_same_bits(want, joined, "streamed");
    }
}

// Whole tracks beside split ones, whose effects run a chunk behind their
// instrument, beside the next chunk's instrument: the drum kit with its
// compressor, reverb and fader and pan lanes, resting long enough for its
// tail to fall quiet and its pieces to be skipped, then playing again (a
// chunk must not take its effects a chunk late while the quiet count they
// leave could skip a piece), a test tone with an EQ, and a track without
// effects. The render gives the piece-by-piece render's bits, meters, peaks
// and quiet counts with no pool and with 1, 2, 5 and 8 workers, whole and
// streamed.
// The kit rests long enough for its pieces to be skipped as quiet while
// the split tracks play; or (`splits_rest`) the split tracks rest as long,
// so that no track splits in those chunks and the whole tracks' effects
// still wait for the next chunk, while the kit plays on.
void expect_piped_effects_render_piece_by_piece(bool splits_rest) {
    auto song = [splits_rest](DspPool* pool) {
        DawEngine e = engine_new(48000.0f);
        e.pool = pool;
        for (int t = 0; t < 2; ++t) {
            Track tr = track_new("split" + std::to_string(t), false, 0, std::make_unique<GroupedTones>(t == 1));
            std::vector<Note> notes;
            for (int k = 0; k < 60; ++k) {
                const double at = k * 0.27 + t * 0.03;
                if (splits_rest && at >= 2.0 && at < 14.0) continue;
                notes.push_back(make_note(at, 0.15, static_cast<std::uint8_t>(40 + (k * 7 + t) % 40),
                                          0.4f + 0.1f * (k % 3)));
            }
            tr.clips.push_back(midi_clip(0.0, 16.5, notes));
            if (auto s = fx_slot_new("Compressor", 48000.0f)) tr.effects.push_back(std::move(*s));
            e.project.tracks.push_back(std::move(tr));
        }
        Track kit = track_new("kit", false, 0, make_instrument("drums", 48000.0f));
        std::vector<Note> hits;
        const std::uint8_t keys[] = {36, 38, 42, 46, 49, 45, 51, 56};
        for (int k = 0; k < 128; ++k) {
            const double at = k * 0.125;
            // Rests from beat 2 to beat 14 where the split tracks play.
            if (!splits_rest && at >= 2.0 && at < 14.0) continue;
            hits.push_back(make_note(at, 0.1, keys[(k * 3) % 8], 0.5f + 0.05f * (k % 9)));
        }
        kit.clips.push_back(midi_clip(0.0, 16.5, hits));
        for (const char* fx : {"Compressor", "Chorus", "Reverb"})
            if (auto s = fx_slot_new(fx, 48000.0f)) kit.effects.push_back(std::move(*s));
        kit.auto_lanes.push_back(AutoLane{"vol", {{0.0, 0.7f}, {16.5, 1.3f}}});
        kit.auto_lanes.push_back(AutoLane{"pan", {{0.0, -0.4f}, {8.0, 0.6f}}});
        e.project.tracks.push_back(std::move(kit));
        Track tone = track_new("tone", false, 0, std::make_unique<test::SineInstrument>(48000.0f));
        std::vector<Note> notes;
        for (int k = 0; k < 30; ++k)
            notes.push_back(make_note(k * 0.55, 0.3, static_cast<std::uint8_t>(50 + k % 12), 0.6f));
        tone.clips.push_back(midi_clip(0.0, 16.5, notes));
        if (auto s = fx_slot_new("EQ", 48000.0f)) tone.effects.push_back(std::move(*s));
        e.project.tracks.push_back(std::move(tone));
        Track bare = track_new("bare", false, 0, std::make_unique<test::SineInstrument>(48000.0f));
        bare.clips.push_back(midi_clip(0.0, 16.5, {make_note(1.0, 3.0, 62, 0.5f)}));
        e.project.tracks.push_back(std::move(bare));
        return e;
    };
    constexpr double kEnd = 16.5;
    DawEngine plain = song(nullptr);
    engine_all_notes_off(plain.project.tracks);
    plain.offline = true;
    plain.position = 0.0;
    plain.playing = true;
    std::vector<float> want(offline_frame_count(plain, 0.0, kEnd, 0.0) * 2, 0.0f);
    std::vector<float> held(start_offline_limiter(plain) * 2, 0.0f);
    std::size_t skipped = 0, split_quiet = 0;
    for (std::span<float> all : {std::span<float>(held), std::span<float>(want)})
        for (std::size_t at = 0; at < all.size(); at += kMaxBlockSamples) {
            render_project(plain, all.subspan(at, std::min(kMaxBlockSamples, all.size() - at)));
            skipped += plain.track_quiet_frames[2] >= kQuietSkipFrames;
            split_quiet += plain.track_quiet_frames[0] >= kQuietSkipFrames;
        }
    ASSERT_GT(splits_rest ? split_quiet : skipped, 100u);
    double kit_energy = 0.0;
    for (float x : want) kit_energy += static_cast<double>(x) * x;
    ASSERT_GT(kit_energy, 10.0);
    DspPool one(1), two(2), five(5), eight(8);
    for (DspPool* pool : {static_cast<DspPool*>(nullptr), &one, &two, &five, &eight}) {
        SCOPED_TRACE(::testing::Message() << (pool ? pool->thread_count() : 0) << " workers");
        DawEngine e = song(pool);
        const std::vector<float> got = render_offline(e, 0.0, kEnd, 0.0);
        expect_same_bits(want, got, "whole");
        EXPECT_EQ(e.project.master_meter, plain.project.master_meter);
        EXPECT_EQ(e.limiter_min_gain, plain.limiter_min_gain);
        for (std::size_t i = 0; i < e.project.tracks.size(); ++i) {
            EXPECT_EQ(e.project.tracks[i].meter, plain.project.tracks[i].meter) << "track " << i;
            EXPECT_EQ(e.track_peaks[i], plain.track_peaks[i]) << "track " << i;
            EXPECT_EQ(e.track_quiet_frames[i], plain.track_quiet_frames[i]) << "track " << i;
        }
        if (pool != &two) continue;
        DawEngine s = song(pool);
        std::vector<float> joined;
        EXPECT_EQ(render_span_to(s, 0.0, kEnd, 0.0, nullptr, nullptr, 0, 1000,
                                 [&](std::span<const float> c) {
                                     joined.insert(joined.end(), c.begin(), c.end());
                                     return true;
                                 }),
                  SpanEnd::Done);
        expect_same_bits(want, joined, "streamed");
    }
}

TEST(SpanRender, WholeTracksEffectsBesideTheNextChunkAreThePieceByPieceRender) {
    for (const bool splits_rest : {false, true}) {
        SCOPED_TRACE(splits_rest ? "the split tracks rest" : "the kit rests");
        expect_piped_effects_render_piece_by_piece(splits_rest);
    }
}

// More heard split tracks than half a track's groups: the dearest half
// groups' worth by their notes split (tracks of 60, 50, 40 and 30 notes,
// not in track order), the others render whole, and the bits are the
// piece-by-piece render's for any pool. Splitting none of them leaves the
// dearest track one long line that sets the chunk's time. Such a render
// works in quarter chunks (the split runs are a quarter as long) where a
// heard split track adds its groups one by one from the render's stock;
// four split tracks, or six that add their groups at once, keep whole ones.
TEST(SpanRender, TheDearestOfManySplitTracksSplitAndTheRestRenderWhole) {
    constexpr double kEnd = 8.0;
    std::vector<std::size_t> note_counts = {10, 50, 30, 60, 20, 40};
    bool stock_sums = true;
    auto song = [&](DspPool* pool) {
        DawEngine e = engine_new(48000.0f);
        e.pool = pool;
        for (std::size_t t = 0; t < note_counts.size(); ++t) {
            Track tr = track_new("t" + std::to_string(t), false, 0, std::make_unique<GroupedTones>(stock_sums && t % 2 == 1));
            std::vector<Note> notes;
            const double step = 7.5 / static_cast<double>(note_counts[t]);
            for (std::size_t k = 0; k < note_counts[t]; ++k)
                notes.push_back(make_note(static_cast<double>(k) * step + static_cast<double>(t) * 0.01,
                                          0.05 + static_cast<double>(k % 5) * 0.15,
                                          static_cast<std::uint8_t>(30 + (k * 11 + t * 7) % 60), 0.2f + 0.1f * (k % 4)));
            tr.clips.push_back(midi_clip(0.0, kEnd, notes));
            if (auto s = fx_slot_new("Compressor", 48000.0f)) tr.effects.push_back(std::move(*s));
            e.project.tracks.push_back(std::move(tr));
        }
        return e;
    };
    DawEngine plain = song(nullptr);
    engine_all_notes_off(plain.project.tracks);
    plain.offline = true;
    plain.position = 0.0;
    plain.playing = true;
    std::vector<float> want(offline_frame_count(plain, 0.0, kEnd, 0.0) * 2, 0.0f);
    std::vector<float> held(start_offline_limiter(plain) * 2, 0.0f);
    for (std::span<float> all : {std::span<float>(held), std::span<float>(want)})
        for (std::size_t at = 0; at < all.size(); at += kMaxBlockSamples)
            render_project(plain, all.subspan(at, std::min(kMaxBlockSamples, all.size() - at)));
    double energy = 0.0;
    for (float x : want) energy += static_cast<double>(x) * x;
    ASSERT_GT(energy, 1.0);
    DspPool one(1), two(2), five(5), eight(8);
    for (DspPool* pool : {static_cast<DspPool*>(nullptr), &one, &two, &five, &eight}) {
        SCOPED_TRACE(::testing::Message() << (pool ? pool->thread_count() : 0) << " workers");
        DawEngine e = song(pool);
        const std::vector<float> got = render_offline(e, 0.0, kEnd, 0.0);
        expect_same_bits(want, got, "whole");
        std::vector<std::size_t> split_tracks;
        for (std::size_t i = 0; i < e.project.tracks.size(); ++i) {
            EXPECT_EQ(e.project.tracks[i].meter, plain.project.tracks[i].meter) << "track " << i;
            const auto* g = dynamic_cast<const GroupedTones*>(e.project.tracks[i].instrument.get());
            ASSERT_NE(g, nullptr);
            if (g->split_runs() > 0) split_tracks.push_back(i);
            EXPECT_LE(g->longest_run(), kOfflineChunkSamples / 4) << "track " << i;
        }
        EXPECT_EQ(split_tracks, (std::vector<std::size_t>{1, 2, 3, 5}));
    }
    auto longest_runs = [&] {
        DawEngine e = song(nullptr);
        (void)render_offline(e, 0.0, kEnd, 0.0);
        std::vector<std::size_t> runs;
        for (const Track& t : e.project.tracks)
            if (const auto* g = dynamic_cast<const GroupedTones*>(t.instrument.get())) runs.push_back(g->longest_run());
        return runs;
    };
    const std::size_t whole = kOfflineChunkSamples;
    stock_sums = false;
    EXPECT_EQ(longest_runs(), (std::vector<std::size_t>{0, whole, whole, whole, 0, whole}));
    stock_sums = true;
    note_counts.resize(4);
    EXPECT_EQ(longest_runs(), (std::vector<std::size_t>{whole, whole, whole, whole}));
}

// The fields the master stage on the calling thread writes every piece of
// an offline render, and those the tracks' tasks read every piece meanwhile
// on the workers, lie on different cache lines: one line shared, every
// piece of every track waits for it to come back from the caller's core.
// A track's voices split only where the wall the chunk saves is more than
// the CPU the split adds. The cases are chunks of the judged songs, in
// microseconds as a probe timed them on the pool: the track whole, the
// split's notes, groups summed and longest, its effects, and the batch's
// longest other line.
TEST(SpanRender, AVoiceSplitPaysOnlyWhereItSavesMoreWallThanItCosts) {
    struct Case {
        const char* name;
        SplitTimes us;
        bool pays;
    };
    const std::vector<Case> cases = {
        {"untimed: the first chunk", {0, 0, 0, 0, 0, 0}, false},
        {"not yet split: the longest line by far", {9000, 0, 0, 0, 0, 4000}, true},
        {"a piano twice the next line", {10056, 1104, 10845, 3577, 79, 4589}, true},
        {"a harp beside a longer pad", {1450, 250, 1557, 678, 95, 1713}, false},
        {"a guitar beside a longer choir", {1267, 186, 1124, 1107, 81, 2599}, false},
        {"the longest line, but the notes eat the saving", {1500, 450, 1500, 400, 50, 1100}, false},
        {"a saving smaller than the CPU it adds", {7630, 1089, 15050, 5750, 91, 6000}, false},
        {"a saving larger than the CPU it adds", {7630, 400, 9000, 2300, 91, 3000}, true},
        {"one group holds every voice", {3000, 200, 2900, 2850, 80, 1000}, false},
    };
    for (const Case& c : cases) {
        SplitTimes t = c.us;
        for (std::uint64_t* ns : {&t.whole_ns, &t.notes_ns, &t.groups_ns, &t.line_ns, &t.effects_ns, &t.others_ns})
            *ns *= 1000;
        EXPECT_EQ(split_pays(t), c.pays) << c.name;
    }
}

TEST(SpanRender, TheMasterStagesWritesShareNoCacheLineWithTheTasksReads) {
    struct Field {
        const char* what;
        const void* at;
        std::size_t size;
    };
    auto e = std::make_unique<DawEngine>(engine_new(48000.0f));
    auto field = [](const char* what, const auto& f) { return Field{what, &f, sizeof(f)}; };
    const Field written[] = {
        field("position", e->position),
        field("launch_clock", e->launch_clock),
        field("sample_clock", e->sample_clock),
        field("limiter_gain", e->limiter_gain),
        field("limiter_min_gain", e->limiter_min_gain),
        field("test_tone_left", e->test_tone_left),
        field("test_tone_phase", e->test_tone_phase),
        field("project.master_meter", e->project.master_meter),
        field("project.master_level", e->project.master_level),
    };
    const Field read[] = {
        field("project.tracks", e->project.tracks),
        field("playing_slots", e->playing_slots),
        field("track_buffers", e->track_buffers),
        field("track_spares", e->track_spares),
        field("track_peaks", e->track_peaks),
        field("track_quiet_frames", e->track_quiet_frames),
        field("pool", e->pool),
        field("schedule.track_ns", e->schedule.track_ns),
        field("schedule.fx_ns", e->schedule.fx_ns),
        field("schedule.note_order", e->schedule.note_order),
        field("schedule.lanes_ordered", e->schedule.lanes_ordered),
        field("schedule.quiet_runs", e->schedule.quiet_runs),
        field("schedule.group_buffers", e->schedule.group_buffers),
    };
    // Wherever an engine may start: at any multiple of its alignment.
    constexpr std::uintptr_t kLine = 64;
    const auto base = reinterpret_cast<std::uintptr_t>(e.get());
    for (std::uintptr_t start = 0; start < kLine; start += alignof(DawEngine)) {
        auto first = [&](const Field& f) { return (start + reinterpret_cast<std::uintptr_t>(f.at) - base) / kLine; };
        auto last = [&](const Field& f) {
            return (start + reinterpret_cast<std::uintptr_t>(f.at) - base + f.size - 1) / kLine;
        };
        for (const Field& w : written)
            for (const Field& r : read)
                EXPECT_TRUE(last(w) < first(r) || last(r) < first(w))
                    << w.what << " and " << r.what << ", the engine " << start << " bytes into a line";
    }
}

TEST(DspPoolBatches, EveryTaskRunsOnceInEveryBatch) {
    DspPool pool(4);
    std::vector<int> hits(64, 0);
    for (int batch = 0; batch < 3000; ++batch) {
        const std::size_t n = 2 + static_cast<std::size_t>(batch * 7 % 60);
        std::fill(hits.begin(), hits.end(), 0);
        pool.run(n, [&](std::size_t i) { ++hits[i]; });
        for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i], i < n ? 1 : 0) << batch;
        // Now and then let the workers fall asleep between batches.
        if (batch % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Two callers take turns on one pool.
    std::atomic<long> sum{0};
    auto caller = [&] {
        for (int k = 0; k < 300; ++k) pool.run(9, [&](std::size_t i) { sum += static_cast<long>(i); });
    };
    std::thread other(caller);
    caller();
    other.join();
    EXPECT_EQ(sum.load(), 2L * 300 * 36);
}

// Batches that follow each other closely while the caller's work alongside
// keeps the workers idle for longer than a poll, as an offline render's
// master stage does: their polls find nothing, and after a run of misses
// they poll only now and then (a hit lets a few more polls through), while
// every task still runs once.
TEST(DspPoolBatches, IdleWorkersStopPollingWhilePollsFindNothing) {
    DspPool pool(3);
    std::vector<int> hits(6, 0);
    for (int batch = 0; batch < 400; ++batch) {
        std::fill(hits.begin(), hits.end(), 0);
        pool.run(
            hits.size(), [&](std::size_t i) { ++hits[i]; },
            [] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(150);
                while (std::chrono::steady_clock::now() < until) {
                }
            });
        for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i], 1) << batch;
    }
    const DspPool::PollCounts c = pool.poll_counts();
    EXPECT_GT(c.idle, 0u);
    // Every run of misses is at most sixteen polls long (and those the other
    // workers began as it reached sixteen), and a resting worker polls one
    // idle time in sixteen. (On a loaded machine the workers may idle less
    // often, or batches come too far apart to poll at all: the bound holds
    // either way.)
    const std::uint64_t run = 16 + pool.thread_count();
    EXPECT_LE(c.polled, run * (c.found + 1) + c.idle / 16 + pool.thread_count())
        << c.idle << " idle, " << c.found << " found";
}

// A batch that lets only some of the workers take part runs on those and
// the caller alone, batch after batch the same ones (the first workers), and
// every task still runs once; a batch that lets none runs on the caller. The
// tasks take long enough that every worker let in would join.
TEST(DspPoolBatches, ABatchRunsOnTheWorkersItLetsIn) {
    DspPool pool(6);
    const std::thread::id caller = std::this_thread::get_id();
    for (const unsigned most : {2u, 1u, 0u, 4u}) {
        SCOPED_TRACE(::testing::Message() << most << " workers let in");
        std::set<std::thread::id> ran_on;
        for (int batch = 0; batch < 6; ++batch) {
            std::vector<int> hits(12, 0);
            std::vector<std::thread::id> on(hits.size());
            pool.run(
                hits.size(),
                [&](std::size_t i) {
                    ++hits[i];
                    on[i] = std::this_thread::get_id();
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                },
                nullptr, most);
            for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i], 1) << batch;
            ran_on.insert(on.begin(), on.end());
            ran_on.insert(caller);
        }
        EXPECT_LE(ran_on.size(), most + 1u);
        if (most == 0) {
            EXPECT_EQ(ran_on.size(), 1u);
        }
    }
    EXPECT_LE(pool.widest_batch(), 4u);
    EXPECT_GE(pool.batch_count(), 3u * 6u);
}

TEST(DspPoolBatches, WorkAlongsideRunsOnTheCallerBesideTheTasks) {
    // With workers, the tasks start while the caller is still busy: here
    // the work alongside waits until every task is done.
    DspPool pool(3);
    for (int batch = 0; batch < 200; ++batch) {
        const std::size_t n = 1 + static_cast<std::size_t>(batch % 7);
        std::vector<int> hits(n, 0);
        std::atomic<std::size_t> finished{0};
        std::thread::id alongside_on;
        bool done_beside = false;
        pool.run(
            n,
            [&](std::size_t i) {
                ++hits[i];
                finished.fetch_add(1);
            },
            [&] {
                alongside_on = std::this_thread::get_id();
                // A bound only so that a pool that leaves the tasks to the
                // caller fails instead of hanging.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (finished.load() < n && std::chrono::steady_clock::now() < until) std::this_thread::yield();
                done_beside = finished.load() == n;
            });
        ASSERT_TRUE(done_beside) << batch;
        EXPECT_EQ(alongside_on, std::this_thread::get_id());
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(hits[i], 1) << batch;
        if (batch % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Without workers the caller does the work alongside first, then the tasks.
    DspPool none(0);
    std::vector<std::string> order;
    none.run(3, [&](std::size_t i) { order.push_back(std::to_string(i)); }, [&] { order.push_back("alongside"); });
    EXPECT_EQ(order, (std::vector<std::string>{"alongside", "0", "1", "2"}));
    // Work alongside that throws still lets every task finish before the
    // throw leaves the pool, which then takes the next batch.
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.run(
                     12, [&](std::size_t) { ran.fetch_add(1); }, [] { throw std::runtime_error("alongside"); }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 12);
    pool.run(5, [&](std::size_t) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 17);
}

TEST(AudioFileStreams, BlocksGiveTheWholeBufferBytes) {
    test::TempDir dir;
    std::vector<float> sig(2 * 20000);
    for (std::size_t i = 0; i < sig.size(); ++i)
        sig[i] = 1.2f * std::sin(0.0031f * static_cast<float>(i)) * (i % 2 ? 0.5f : 1.0f);
    struct Case {
        const char* format;
        std::uint16_t bits;
    };
    for (const Case c : {Case{"wav", 16}, Case{"wav", 24}, Case{"wav", 32}, Case{"flac", 16}, Case{"flac", 24}}) {
        const std::string whole = dir.file((std::string("whole.") + c.format).c_str());
        const std::string blocks = dir.file((std::string("blocks.") + c.format).c_str());
        const auto err = write_audio_file(whole, sig, 48000, c.format, c.bits, 0.5f);
        if (err && err->starts_with("no FLAC encoder")) continue;
        ASSERT_EQ(err, std::nullopt) << c.format;
        std::string open_error;
        auto s = open_audio_stream(blocks, 48000, c.format, c.bits, 0.5f, sig.size() / 2, open_error);
        ASSERT_TRUE(s) << open_error;
        // Uneven blocks, each of whole frames.
        for (std::size_t at = 0, k = 0; at < sig.size(); ++k) {
            const std::size_t n = std::min<std::size_t>(sig.size() - at, 2 * (100 + 977 * k % 5000));
            ASSERT_EQ(s->write(std::span<const float>(sig).subspan(at, n)), std::nullopt);
            at += n;
        }
        ASSERT_EQ(s->finish(), std::nullopt);
        EXPECT_EQ(test::slurp(whole), test::slurp(blocks)) << c.format << " " << c.bits;
    }
}

TEST(AudioFileStreams, WavOfTheWrongLengthIsNotPutInPlace) {
    test::TempDir dir;
    const std::string path = dir.file("short.wav");
    std::string error;
    auto s = open_wav_stream(path, 48000, 16, WavContainer::Auto, 100, error);
    ASSERT_TRUE(s);
    const std::vector<float> half(100, 0.25f);
    ASSERT_EQ(s->write(half), std::nullopt);
    EXPECT_EQ(s->finish(), "the audio ended after 50 of 100 frames");
    s.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 0);
    EXPECT_FALSE(open_wav_stream(dir.file("no/such/folder/x.wav"), 48000, 16, WavContainer::Auto, 1, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tovu::daw
