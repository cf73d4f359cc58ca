// The tracker export planner: which sounds become samples, how notes reach
// them, where they land on rows and channels, and the compromises it reports.
#include "tracker/tracker_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tracker/tracker_import.h"
#include "daw/project/audio_source.h"
#include "daw/project/model.h"
#include "daw/test_files.h"
#include "daw/engine_fixtures.h"

namespace tovu::daw::tracker {
namespace {

using test::make_note;
using test::midi_clip;

Track sine_track(std::string name, float rate, std::vector<Clip> clips) {
    Track t = track_new(std::move(name), false, 0, std::make_unique<test::SineInstrument>(rate));
    t.instrument_kind = "synth";
    t.level = 1.0f;
    t.clips = std::move(clips);
    return t;
}

Track dc_kit(std::string name, std::vector<Clip> clips) {
    Track t = test::dc_track(nullptr, 0.5f);
    t.name = std::move(name);
    t.instrument_kind = "drums";
    t.clips = std::move(clips);
    return t;
}

TrackerExport plan(DawEngine& e, TrackerFormat f, const std::string& options = "") {
    TrackerExportEngine ex{e, {}, {}};
    return export_tracker(ex, f, parse_tracker_export_options(options));
}

std::size_t note_cells(const TrackerExport& e) {
    std::size_t n = 0;
    for (const TrackerRow& r : e.rows)
        for (const TrackerCell& c : r) n += c.note < 120;
    return n;
}

bool has_line(const TrackerExport& e, const std::string& prefix) {
    return std::any_of(e.report.begin(), e.report.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST(TrackerPlan, SampledPitches) {
    struct Case {
        std::vector<std::uint8_t> keys;
        std::uint8_t step;
        std::vector<std::uint8_t> want;
    };
    const Case cases[] = {
        {{60}, 6, {60}},
        {{60}, 255, {60}},
        {{40, 41, 52}, 12, {46, 58}},
        {{40, 45}, 6, {45}},  // span below the step: the median
        {{40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52}, 6, {43, 49, 55}},
        {{10, 90}, 48, {90}},  // steps of 48 and more always give the median
        {{116, 119}, 1, {116, 117, 118, 119}},
    };
    for (const Case& c : cases) EXPECT_EQ(choose_sampled_pitches(c.keys, c.step), c.want);
}

TEST(TrackerPlan, OptionsAndFormats) {
    TrackerExportOptions o = parse_tracker_export_options("");
    EXPECT_EQ(o.title, "");
    EXPECT_EQ(o.root_step, 6);
    EXPECT_EQ(o.rows_per_beat, 4u);
    EXPECT_EQ(o.segment_beats, 4.0);
    o = parse_tracker_export_options(" title = My Song ; roots=12;rpb=8; seg=100; colour=red");
    EXPECT_EQ(o.title, "My Song");
    EXPECT_EQ(o.root_step, 12);
    EXPECT_EQ(o.rows_per_beat, 8u);
    EXPECT_EQ(o.segment_beats, 64.0);
    o = parse_tracker_export_options("roots=0;rpb=5;seg=0.2");
    EXPECT_EQ(o.root_step, 6);
    EXPECT_EQ(o.rows_per_beat, 4u);
    EXPECT_EQ(o.segment_beats, 4.0);
    o = parse_tracker_export_options("rpb=2;rpb=3;seg=abc;roots=24");
    EXPECT_EQ(o.rows_per_beat, 3u);
    EXPECT_EQ(o.segment_beats, 4.0);
    EXPECT_EQ(o.root_step, 24);

    EXPECT_EQ(parse_tracker_formats("IT, .xm, foo, xm"),
              (std::vector<TrackerFormat>{TrackerFormat::It, TrackerFormat::Xm, TrackerFormat::Xm}));
    EXPECT_TRUE(parse_tracker_formats("wav").empty());
    EXPECT_EQ(tracker_key_name(60), "C4");
    EXPECT_EQ(tracker_key_name(1), "C#-1");
}

std::vector<float> sine(double hz, float rate, std::size_t n, double decay_per_s = 0.0) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        v[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * t + 0.3) * std::exp(-decay_per_s * t));
    }
    return v;
}

TEST(TrackerPlan, SustainLoopOnSteadySoundsOnly) {
    const std::vector<float> steady = sine(440.0, 44100.0f, 44100);
    const auto loop = find_sustain_loop(steady, 44100, 44100.0f, 69);
    ASSERT_TRUE(loop.has_value());
    const auto [s, e] = *loop;
    EXPECT_LE(e, 40572u + 202u);
    EXPECT_GE(e, 40572u - 202u);
    EXPECT_GE(s, e - 10384);
    EXPECT_LE(s, e - 10262);
    EXPECT_LE(steady[e - 1], 0.0f);
    EXPECT_GT(steady[e], 0.0f);
    // The jump from the end back to the start continues the waveform.
    EXPECT_NEAR(steady[s], steady[e], 0.05f);

    EXPECT_FALSE(find_sustain_loop(sine(440.0, 44100.0f, 44100, 12.0), 44100, 44100.0f, 69));  // a pluck
    EXPECT_FALSE(find_sustain_loop(sine(440.0, 44100.0f, 8379), 8379, 44100.0f, 69));            // 0.19 s
    EXPECT_FALSE(find_sustain_loop(std::vector<float>(44100, 0.0f), 44100, 44100.0f, 69));        // silence
    EXPECT_FALSE(find_sustain_loop(steady, 50000, 44100.0f, 69));  // held part longer than the data
    // A key far above the rate's range gives a two-frame period and still
    // answers without reading outside the data.
    (void)find_sustain_loop(steady, 44100, 44100.0f, 127);
}

TEST(TrackerPlan, EmptyProjectStillMakesAModule) {
    DawEngine e = test::serial_engine();
    for (TrackerFormat f : {TrackerFormat::Mod, TrackerFormat::S3m, TrackerFormat::Xm, TrackerFormat::It,
                            TrackerFormat::Mptm}) {
        const TrackerExport x = plan(e, f);
        EXPECT_EQ(x.rows.size(), 1u);
        EXPECT_EQ(x.channels, f == TrackerFormat::Mod ? 4u : 1u);
        EXPECT_TRUE(x.samples.empty());
        EXPECT_TRUE(x.instruments.empty());
        EXPECT_EQ(x.title, "Untitled");
        EXPECT_FALSE(write_tracker_module(x, f).bytes.empty());
    }
}

TEST(TrackerPlan, LoopedClipPassesAndShortNotes) {
    DawEngine e = test::serial_engine();
    Clip c = midi_clip(0, 8, {make_note(2.5, 0.5, 60), make_note(0, 0.001, 64)});
    c.loop_len = 3;
    e.project.tracks.push_back(sine_track("lead", e.sample_rate, {c}));
    const TrackerExport x = plan(e, TrackerFormat::It, "rpb=4");
    // Passes at 0, 3 and 6; the third is cut to 2 beats and loses the note
    // at 2.5; the tiny note still sounds in each pass.
    EXPECT_EQ(note_cells(x), 5u);
    EXPECT_EQ(x.rows[0][0].note, 64);
    EXPECT_EQ(x.rows[10][0].note, 60);
    EXPECT_EQ(x.rows[22][0].note, 60);
    EXPECT_EQ(x.rows[24][0].note, 64);
    EXPECT_EQ(x.speed, 6);
    EXPECT_EQ(x.tempo, 120);
    EXPECT_TRUE(x.report.empty()) << x.report.front();
}

TEST(TrackerPlan, SoloAndMuteChooseTracks) {
    DawEngine e = test::serial_engine();
    e.project.tracks.push_back(sine_track("a", e.sample_rate, {midi_clip(0, 4, {make_note(0, 1, 60)})}));
    e.project.tracks.push_back(sine_track("b", e.sample_rate, {midi_clip(0, 4, {make_note(1, 1, 62)})}));
    e.project.tracks.push_back(sine_track("c", e.sample_rate, {midi_clip(0, 4, {make_note(2, 1, 64)})}));
    e.project.tracks[1].solo = true;
    e.project.tracks[2].solo = true;
    e.project.tracks[2].muted = true;
    const TrackerExport x = plan(e, TrackerFormat::Xm);
    ASSERT_EQ(x.instruments.size(), 1u);
    EXPECT_EQ(x.instruments[0].name, "b");
    ASSERT_EQ(x.samples.size(), 1u);
    EXPECT_EQ(x.samples[0].name, "b D4");
    EXPECT_EQ(note_cells(x), 1u);
}

TEST(TrackerPlan, PitchedKeyMapPicksNearestSample) {
    DawEngine e = test::serial_engine();
    std::vector<Note> notes;
    for (int k = 40; k <= 52; ++k) notes.push_back(make_note(k - 40, 1, static_cast<std::uint8_t>(k)));
    e.project.tracks.push_back(sine_track("keys", e.sample_rate, {midi_clip(0, 16, notes)}));
    const TrackerExport x = plan(e, TrackerFormat::Xm);
    ASSERT_EQ(x.samples.size(), 3u);
    EXPECT_EQ(x.samples[0].root, 43);
    EXPECT_EQ(x.samples[1].root, 49);
    EXPECT_EQ(x.samples[2].root, 55);
    ASSERT_EQ(x.instruments.size(), 1u);
    const auto& map = x.instruments[0].key_map;
    EXPECT_EQ(map[0], 0u);
    EXPECT_EQ(map[46], 0u);  // 3 from 43 and from 49: the lower wins
    EXPECT_EQ(map[47], 1u);
    EXPECT_EQ(map[52], 1u);
    EXPECT_EQ(map[53], 2u);
    EXPECT_EQ(map[119], 2u);
    // A steady tone gets a sustain loop and every note a note-off in XM;
    // these notes touch, so only the last one's shows, on the row after the
    // song's last beat.
    EXPECT_EQ(x.samples[0].loop_mode, 1);
    std::size_t offs = 0;
    for (const TrackerRow& r : x.rows) offs += r[0].note == 200;
    EXPECT_EQ(offs, 1u);
    ASSERT_EQ(x.rows.size(), 13u * 4 + 1);
    EXPECT_EQ(x.rows[52][0].note, 200);
    // All samples share one gain: the loudest reaches 98 % of full scale.
    int peak = 0;
    for (const TrackerSample& s : x.samples)
        for (std::int16_t v : s.pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_NEAR(peak, 32112, 2);
}

TEST(TrackerPlan, LanesChannelsAndTempo) {
    DawEngine e = test::serial_engine();
    std::vector<Note> nine;
    for (int i = 0; i < 9; ++i) nine.push_back(make_note(i * 0.25, 4, static_cast<std::uint8_t>(60 + i)));
    e.project.tracks.push_back(sine_track("pad", e.sample_rate, {midi_clip(0, 8, nine)}));
    e.project.tempo_bpm = 300;
    e.project.tempo_map = {{16.0, 90.0}};
    e.project.tracks.push_back(sine_track("tail", e.sample_rate, {midi_clip(0, 20, {make_note(17, 1, 70)})}));
    const TrackerExport x = plan(e, TrackerFormat::It);
    EXPECT_EQ(x.channels, 9u);  // eight lanes and the second track's one
    // At 24 ticks a beat 300 BPM would need tempo 300, which the answer
    // says; five ticks a row play both of the song's tempos exactly (250
    // and 75).
    EXPECT_EQ(x.speed, 5);
    EXPECT_EQ(x.tempo, 250);
    EXPECT_TRUE(has_line(x, "300 BPM is outside the tracker tempo range at 4 rows per beat"));
    EXPECT_TRUE(has_line(x, "1 tempo change(s) as tempo commands"));
    ASSERT_GT(x.rows.size(), 64u);
    EXPECT_EQ(x.rows[64][0].effect, 1);
    EXPECT_EQ(x.rows[64][0].param, 75);
    // The ninth note reused the lane that ends first and cut its note.
    EXPECT_EQ(x.rows[8][0].note, 68);
    EXPECT_EQ(x.rows.size(), 73u);  // the last note ends at beat 18: rows 0 to 72

    // Speed and tempo: 24 ticks a beat and the tempo as near as a byte
    // holds; a tempo the byte cannot hold at 24 ticks a beat (said in the
    // answer) gets the speed that plays it, and where none does (900 BPM at
    // one tick a row would need tempo 300) the module plays at 255.
    struct Case {
        double bpm;
        std::string options;
        int speed, tempo;
        bool outside;
    };
    for (const Case& c : {Case{120, "rpb=4", 6, 120, false}, Case{264, "rpb=4", 5, 220, true},
                          Case{264, "rpb=8", 2, 176, true}, Case{25, "rpb=4", 12, 50, true},
                          Case{99.6, "rpb=2", 12, 100, false}, Case{900, "rpb=8", 1, 255, true}}) {
        SCOPED_TRACE(c.bpm);
        DawEngine one = test::serial_engine();
        one.project.tempo_bpm = c.bpm;
        one.project.tracks.push_back(sine_track("pad", one.sample_rate, {midi_clip(0, 8, {make_note(0, 1, 60)})}));
        const TrackerExport t = plan(one, TrackerFormat::Xm, c.options);
        EXPECT_EQ(t.speed, c.speed);
        EXPECT_EQ(t.tempo, c.tempo);
        EXPECT_EQ(has_line(t, std::to_string(static_cast<int>(std::lround(c.bpm))) + " BPM is outside"), c.outside);
    }
}

TEST(TrackerPlan, KitLimitAndLeftOutTracksInMod) {
    DawEngine e = test::serial_engine();
    std::vector<Note> hits;
    for (int k = 0; k < 40; ++k) hits.push_back(make_note(k * 0.5, 0.25, static_cast<std::uint8_t>(30 + k)));
    for (int i = 0; i < 5; ++i) hits.push_back(make_note(20 + i, 0.25, 36));
    e.project.tracks.push_back(dc_kit("Kit", {midi_clip(0, 32, hits)}));
    const TrackerExport x = plan(e, TrackerFormat::Mod);
    EXPECT_LE(x.samples.size(), 31u);
    EXPECT_TRUE(has_line(x, "drum kits keep their 31 most used sounds; the others play the nearest"));
    // Dropped keys play the nearest kept sound: every hit is still written.
    EXPECT_EQ(note_cells(x), hits.size());
    EXPECT_EQ(x.channels % 2, 0u);
    EXPECT_GE(x.channels, 4u);
    // Drum kits never get note cuts.
    for (const TrackerRow& r : x.rows)
        for (const TrackerCell& c : r) EXPECT_NE(c.note, 201);

    // Forty tracks of forty sounds (their levels differ).
    DawEngine many = test::serial_engine();
    for (int t = 0; t < 40; ++t) {
        many.project.tracks.push_back(
            sine_track("t" + std::to_string(t), many.sample_rate, {midi_clip(0, 4, {make_note(0, 1, 60)})}));
        many.project.tracks.back().level = 0.5f + 0.01f * static_cast<float>(t);
    }
    const TrackerExport y = plan(many, TrackerFormat::Mod);
    EXPECT_EQ(y.samples.size(), 31u);
    EXPECT_TRUE(has_line(y, "left out \"t39\" (MOD has no room for more samples)"));
    EXPECT_FALSE(has_line(y, "left out \"t8\""));
    EXPECT_EQ(y.channels, 32u);
}

// Every tempo point becomes a tempo command on its row, the first one on
// row 0 too, in the first cell without a command. While every tempo fits
// the tempo byte at 24 ticks a beat the speed never changes, even where a
// byte plays a slow tempo 1 % off (32.4 BPM as 32).
TEST(TrackerPlan, TempoPointsBecomeTempoCommands) {
    DawEngine e = test::serial_engine();
    e.project.tempo_bpm = 120;
    e.project.tempo_map = {{0.0, 150.0}, {4.0, 90.0}, {4.05, 100.0}, {8.0, 32.4}, {10.0, 120.0}};
    e.project.tracks.push_back(sine_track("pad", e.sample_rate, {midi_clip(0, 12, {make_note(0, 1, 60), make_note(0, 1, 64), make_note(11, 1, 60)})}));
    const TrackerExport x = plan(e, TrackerFormat::Xm);
    EXPECT_EQ(x.speed, 6);
    EXPECT_EQ(x.tempo, 120);
    EXPECT_TRUE(has_line(x, "5 tempo change(s) as tempo commands"));
    ASSERT_EQ(x.channels, 2u);
    struct Want {
        std::size_t row, channel;
        int tempo;
    };
    for (const Want& w : {Want{0, 0, 150}, Want{16, 0, 90}, Want{16, 1, 100}, Want{32, 0, 32}, Want{40, 0, 120}}) {
        SCOPED_TRACE(w.row);
        ASSERT_GT(x.rows.size(), w.row);
        EXPECT_EQ(x.rows[w.row][w.channel].effect, 1);
        EXPECT_EQ(x.rows[w.row][w.channel].param, w.tempo);
    }
    std::size_t commands = 0;
    for (const TrackerRow& r : x.rows)
        for (const TrackerCell& c : r) {
            EXPECT_LE(c.effect, 1);
            commands += c.effect == 1;
        }
    EXPECT_EQ(commands, 5u);
}

// The seconds a written module plays, as its own player reads the file.
double played_seconds(const TrackerExport& x, TrackerFormat f) {
    const ParseOutcome o = parse_tracker_module(write_tracker_module(x, f).bytes);
    if (const auto* err = std::get_if<std::string>(&o)) {
        ADD_FAILURE() << *err;
        return 0;
    }
    const PlayedModule p = module_to_project(std::get<TrackerModule>(o));
    double seconds = 0;
    for (std::size_t i = 0; i < p.tempo_map.size(); ++i) {
        const double to = i + 1 < p.tempo_map.size() ? p.tempo_map[i + 1].beat : p.length_beats;
        seconds += std::max(to - p.tempo_map[i].beat, 0.0) * 60.0 / p.tempo_map[i].bpm;
    }
    return seconds;
}

// A tempo, first or mid-song, that the tempo byte cannot hold at 24 ticks a
// beat: the speed changes (with speed commands where no one speed plays the
// song's tempos) so that the module in every format plays as long as the
// project. A tempo no speed plays is said in the answer.
TEST(TrackerPlan, TempoOutsideTheByteChangesTheSpeed) {
    struct Case {
        const char* what;
        double bpm;
        std::vector<TempoPoint> map;
        std::uint32_t rpb;
        std::vector<std::string> outside;  // the answer's out-of-range lines
        bool plays = true;                 // the module keeps the project's length
    };
    const Case cases[] = {
        {"first tempo", 300, {}, 4, {"300 BPM is outside the tracker tempo range at 4 rows per beat"}},
        {"first row's point", 120, {{0.0, 300.0}, {8.0, 120.0}}, 4, {}},
        {"mid-song, both ends", 120, {{0.0, 120.0}, {4.0, 22.0}, {8.0, 290.0}, {10.0, 120.0}}, 4, {}},
        {"slow start", 25, {{6.0, 250.0}}, 2, {"25 BPM is outside the tracker tempo range at 2 rows per beat"}},
        {"none plays it", 120, {{4.0, 900.0}, {8.0, 120.0}}, 8,
         {"900 BPM is outside the tracker tempo range at 8 rows per beat"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DawEngine e = test::serial_engine();
        e.project.tempo_bpm = c.bpm;
        e.project.tempo_map = c.map;
        e.project.tracks.push_back(sine_track(
            "pad", e.sample_rate, {midi_clip(0, 12, {make_note(0, 1, 60), make_note(5, 1, 64), make_note(11, 1, 60)})}));
        // The module ends one row after the last note.
        const double last_bpm = c.map.empty() ? c.bpm : c.map.back().bpm;
        const double want = tempo_map_seconds(e.project, 0, 12) + 60.0 / (last_bpm * c.rpb);
        for (TrackerFormat f : {TrackerFormat::Mod, TrackerFormat::S3m, TrackerFormat::Xm, TrackerFormat::It}) {
            SCOPED_TRACE(std::string(tracker_format_ext(f)));
            const TrackerExport x = plan(e, f, "rpb=" + std::to_string(c.rpb));
            std::vector<std::string> outside;
            for (const std::string& l : x.report)
                if (l.find("BPM is outside") != std::string::npos) outside.push_back(l);
            EXPECT_EQ(outside, c.outside);
            EXPECT_EQ(note_cells(x), 3u);
            if (c.plays) { EXPECT_NEAR(played_seconds(x, f), want, want * 0.01); }
        }
    }
}

// Notes of one track closer together than a row each keep a cell of their
// own: a cell holds one note, and a second note there would replace it.
TEST(TrackerPlan, NotesFinerThanARowKeepTheirCells) {
    DawEngine e = test::serial_engine();
    e.project.tracks.push_back(sine_track(
        "roll", e.sample_rate, {midi_clip(0, 8, {make_note(1.0, 0.04, 60), make_note(1.05, 0.04, 62), make_note(6, 1, 64)})}));
    for (TrackerFormat f : {TrackerFormat::Mod, TrackerFormat::Xm}) {
        SCOPED_TRACE(std::string(tracker_format_ext(f)));
        const TrackerExport x = plan(e, f);
        EXPECT_EQ(note_cells(x), 3u);
        ASSERT_GT(x.rows.size(), 4u);
        EXPECT_EQ(x.rows[4][0].note, 60);
        EXPECT_EQ(x.rows[4][1].note, 62);
    }
}

// An imported module's instrument arrives as several tracks (one per
// channel that slides or bends); in MOD they fit only as one instrument,
// and channels of tracks that never play at once are shared.
TEST(TrackerPlan, TracksOfOneSoundShareSamplesAndChannels) {
    DawEngine e = test::serial_engine();
    for (int t = 0; t < 40; ++t)
        e.project.tracks.push_back(sine_track("t" + std::to_string(t), e.sample_rate,
                                              {midi_clip(0, 48, {make_note(t, 1, static_cast<std::uint8_t>(50 + t % 12))})}));
    const TrackerExport x = plan(e, TrackerFormat::Mod);
    EXPECT_EQ(x.samples.size(), 1u);
    EXPECT_TRUE(x.report.empty()) << x.report.front();
    EXPECT_EQ(note_cells(x), 40u);

    // Folding loses no note but comes after the cuts that lose none either:
    // twenty tracks of one sound over 30 keys need 120 samples in IT at a
    // sample every 6 semitones, and 60 (they fit) at one every 12.
    DawEngine wide = test::serial_engine();
    for (int t = 0; t < 20; ++t)
        wide.project.tracks.push_back(sine_track("w" + std::to_string(t), wide.sample_rate,
                                                 {midi_clip(0, 48, {make_note(t, 1, 40), make_note(t + 0.5, 0.5, 70)})}));
    const TrackerExport it = plan(wide, TrackerFormat::It);
    EXPECT_EQ(it.samples.size(), 60u);
    EXPECT_EQ(it.report, std::vector<std::string>{"a sample every 12 semitones (the format's limits)"});
    EXPECT_EQ(note_cells(it), 40u);

    // Forty sounds, one note each, one after another: more lanes (40) than
    // XM has channels (32), yet every note is written.
    DawEngine d = test::serial_engine();
    for (int t = 0; t < 40; ++t) {
        d.project.tracks.push_back(sine_track("t" + std::to_string(t), d.sample_rate,
                                              {midi_clip(0, 48, {make_note(t, 1, 60)})}));
        d.project.tracks.back().level = 0.5f + 0.01f * static_cast<float>(t);
    }
    const TrackerExport y = plan(d, TrackerFormat::Xm);
    EXPECT_EQ(note_cells(y), 40u);
    EXPECT_LE(y.channels, 32u);
    EXPECT_FALSE(has_line(y, "left out"));
    EXPECT_FALSE(has_line(y, "40 overlapping"));
}

TEST(TrackerPlan, ClipFarOutDoesNotAskForBillionsOfRows) {
    DawEngine e = test::serial_engine();
    e.project.tracks.push_back(sine_track("far", e.sample_rate, {midi_clip(1e12, 4, {make_note(0, 1, 60)})}));
    const TrackerExport x = plan(e, TrackerFormat::It);
    EXPECT_LE(x.rows.size(), tracker_pattern_limit(TrackerFormat::It) * 64 + 64);
    EXPECT_FALSE(write_tracker_module(x, TrackerFormat::It).bytes.empty());
}

// A project written in each format and read back gives the same notes, at
// the format's resolution of a sixteenth at four rows a beat.
TEST(TrackerPlan, RoundTripThroughEachFormat) {
    DawEngine e = test::serial_engine();
    const std::vector<Note> notes = {make_note(0, 1, 60), make_note(1, 0.5, 64), make_note(1.5, 0.5, 67),
                                     make_note(2, 2, 72), make_note(2, 2, 48)};
    e.project.tracks.push_back(sine_track("lead", e.sample_rate, {midi_clip(0, 4, notes)}));
    test::TempDir dir;
    for (TrackerFormat f : {TrackerFormat::It, TrackerFormat::Xm, TrackerFormat::S3m, TrackerFormat::Mod,
                            TrackerFormat::Mptm}) {
        SCOPED_TRACE(std::string(tracker_format_ext(f)));
        const TrackerExport x = plan(e, f);
        const WrittenModule w = write_tracker_module(x, f);
        const std::string path = (dir.path / ("song." + std::string(tracker_format_ext(f)))).string();
        const ImportOutcome o = read_tracker_module(w.bytes, path, dir.path.string());
        ASSERT_TRUE(import_ok(o)) << std::get<std::string>(o);
        std::vector<std::pair<double, int>> got, want;
        for (const ImportedTrack& t : std::get<ImportResult>(o).tracks)
            for (const Note& n : t.notes) got.push_back({n.start, n.key});
        for (const Note& n : notes) want.push_back({n.start, n.key});
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        // MOD periods span keys 48 to 83: the notes (48 to 72) keep their
        // keys in every format.
        EXPECT_EQ(got, want);
    }
}

// Fitting keeps cutting until the plan fits, even when that takes more
// rounds than there are cuts of one kind.
TEST(TrackerPlan, FittingAlwaysEndsWithinTheLimits) {
    DawEngine e = test::serial_engine();
    for (int t = 0; t < 3; ++t) {
        std::vector<Note> hits;
        for (int k = 0; k < 110; ++k) hits.push_back(make_note(k * 0.25, 0.25, static_cast<std::uint8_t>(5 + k)));
        e.project.tracks.push_back(dc_kit("Kit " + std::to_string(t), {midi_clip(0, 32, hits)}));
    }
    for (TrackerFormat f : {TrackerFormat::Mod, TrackerFormat::It}) {
        const TrackerExport x = plan(e, f);
        EXPECT_LE(x.samples.size(), f == TrackerFormat::Mod ? 31u : 99u);
        EXPECT_LE(x.instruments.size(), f == TrackerFormat::Mod ? 31u : 99u);
    }
}

// A slicer as the planner sees it: it maps notes to slices ("tracker"),
// says how many slices it has ("count") and bakes one slice ("bake").
class FakeSlicer : public Instrument {
public:
    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    void render(std::span<float>) override {}
    ParamViews params() const override { return {{"root", 48.0f / 127.0f}}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "Slicer"; }
    std::vector<double> command(std::string_view name, std::span<const double> numbers, std::string_view) override {
        std::vector<double> out;
        if (name == "count") return {16};
        if (name == "tracker") {
            // Note i plays slice i % 4, the fourth note detuned +50 cents;
            // a note on key 99 has no slice.
            for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
                const std::size_t n = i / 2;
                const bool none = numbers[i + 1] == 99;
                out.insert(out.end(), {none ? -1.0 : static_cast<double>(n % 4), n == 3 ? 50.0 : 0.0, 1.0, 0.0, 0.0});
            }
            return out;
        }
        if (name == "bake") {
            out = {44100, -1, 0};
            for (int k = 0; k < 100; ++k) out.push_back(0.1 * (numbers[0] + 1) * (k % 2 ? 1 : -1));
            return out;
        }
        return out;
    }
};

TEST(TrackerPlan, SlicerNotesPlayTheirSlices) {
    DawEngine e = test::serial_engine();
    std::vector<Note> notes;
    for (int i = 0; i < 5; ++i) notes.push_back(make_note(i, 0.5, static_cast<std::uint8_t>(60 + i)));
    notes.push_back(make_note(6, 0.5, 99));
    Track t = track_new("loop", false, 0, std::make_unique<FakeSlicer>());
    t.instrument_kind = "slicer";
    t.level = 1.0f;
    t.clips = {midi_clip(0, 8, notes)};
    e.project.tracks.push_back(std::move(t));
    const TrackerExport x = plan(e, TrackerFormat::It);
    // Slices 0..3 at root + slice, the detuned slice after the 16 plain ones.
    std::vector<std::string> names;
    for (const TrackerSample& s : x.samples) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"loop slice 1", "loop slice 2", "loop slice 3", "loop slice 4 +50c"}));
    EXPECT_EQ(x.samples[3].root, 48 + 16);
    EXPECT_EQ(x.samples[0].rate, 44100.0);
    EXPECT_EQ(note_cells(x), 5u);  // the note without a slice is dropped
    EXPECT_EQ(x.rows[0][0].note, 48);
    EXPECT_EQ(x.rows[16][0].note, 48);  // the fifth note plays slice 1 again
    // Gated slicer notes end with a note-off.
    EXPECT_EQ(x.rows[2][0].note, 200);
}

// An audio track is rendered alone and cut into segments; equal segments
// share one sample, and every segment plays at its own pitch.
TEST(TrackerPlan, AudioTrackBecomesSegments) {
    DawEngine e = test::serial_engine();
    const std::size_t frames = 96000;  // two seconds: four beats at 120 BPM
    std::vector<float> st(2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
        st[2 * i] = st[2 * i + 1] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * i / 48000.0));
    AudioSourcePtr src = audio_source_new("tone", "mem:tone", 48000, std::move(st));
    Track t = track_new("vox", true, 0, nullptr);
    t.level = 1.0f;
    for (double start : {0.0, 8.0}) {
        Clip c = clip_new("tone", start, 4);
        c.audio = AudioClipContent{src};
        t.clips.push_back(std::move(c));
    }
    e.project.tracks.push_back(std::move(t));
    // Two-beat segments: the tone repeats every second, so every segment
    // sounds the same but for its last frame where a clip ends; the
    // planner keeps one sample per distinct sound.
    const TrackerExport it = plan(e, TrackerFormat::It, "seg=2");
    ASSERT_EQ(it.samples.size(), 2u);
    EXPECT_EQ(it.samples[0].name, "vox 120bpm 01");
    EXPECT_EQ(it.samples[1].name, "vox 120bpm 02");
    EXPECT_EQ(it.samples[0].root, 24);
    EXPECT_EQ(it.samples[1].root, 25);
    ASSERT_EQ(it.instruments.size(), 1u);
    EXPECT_EQ(it.instruments[0].key_map[24], 0u);
    EXPECT_EQ(it.instruments[0].key_map[25], 1u);
    EXPECT_EQ(it.rows[0][0].note, 24);
    EXPECT_EQ(it.rows[8][0].note, 25);
    EXPECT_EQ(it.rows[32][0].note, 24);
    EXPECT_TRUE(it.rows[40][0].note == 24 || it.rows[40][0].note == 25);
    // The gap between the clips is silence: no sample, no note.
    EXPECT_EQ(note_cells(it), 4u);
    // Without instruments every segment sample is its own, played at 60.
    const TrackerExport s3m = plan(e, TrackerFormat::S3m, "seg=2");
    ASSERT_EQ(s3m.samples.size(), 2u);
    EXPECT_EQ(s3m.samples[1].root, 60);
    EXPECT_EQ(s3m.instruments.size(), 2u);
    EXPECT_EQ(s3m.rows[8][0].note, 60);
    EXPECT_EQ(s3m.rows[8][0].instrument, 2);
}

}  // namespace
}  // namespace tovu::daw::tracker
