#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "songfile/import_file.h"
#include "tracker/tracker_import.h"
#include "tracker/tracker_playback.h"
#include "daw/project/audio_load.h"
#include "daw/sampler/sampler.h"
#include "daw/sampler/sampler_config.h"
#include "daw/test_files.h"
#include "tracker_fixture.h"

namespace tovu::daw::tracker {
namespace {

using test_data::trk_fixture;
using test_data::trk_span;

// A module of one pattern whose instrument 1 plays a one-second sample.
TrackerModule imp_module(std::uint32_t channels, std::size_t rows) {
    TrackerModule m;
    m.channels = channels;
    m.orders = {0};
    m.patterns.push_back(repeat_module_row(ModuleRow(channels), rows));
    ModuleSample s;
    s.name = "tone";
    s.pcm.assign(100, 1000);
    m.instruments.push_back(module_instrument_from_header(s));
    m.channel_pan.assign(channels, 0.0f);
    return m;
}

ModuleCell imp_note(int key, ModuleEffect e = {}) {
    ModuleCell c;
    c.note = static_cast<std::int16_t>(key);
    c.instrument = 1;
    c.effect = e;
    return c;
}

ModuleEffect imp_fx(EffectKind k, int x = 0, int y = 0) {
    ModuleEffect e;
    e.kind = k;
    e.x = static_cast<std::uint8_t>(x);
    e.y = static_cast<std::int16_t>(y);
    return e;
}

std::vector<std::uint8_t> imp_keys(const NoteGroup& g) {
    std::vector<std::uint8_t> k;
    for (const Note& n : g.notes) k.push_back(n.key);
    return k;
}

// The seconds from the song's start to `beat` by the tempo map.
double imp_seconds(const PlayedModule& p, double beat) {
    double seconds = 0;
    for (std::size_t i = 0; i < p.tempo_map.size() && p.tempo_map[i].beat < beat; ++i) {
        const double to = i + 1 < p.tempo_map.size() ? std::min(p.tempo_map[i + 1].beat, beat) : beat;
        seconds += (to - p.tempo_map[i].beat) * 60.0 / p.tempo_map[i].bpm;
    }
    return seconds;
}

// Impulse Tracker's tempo slides change the tempo on every tick but the
// first, and T00 slides again by the channel's last amount.
TEST(TrackerPlayback, TempoSlidesEveryTick) {
    TrackerModule m = imp_module(2, 4);
    m.patterns[0][1][1].effect = imp_fx(EffectKind::TempoSlide, 0, -2);
    m.patterns[0][2][1].effect = imp_fx(EffectKind::TempoSlide, 0, 0);
    m.patterns[0][3][0].effect = imp_fx(EffectKind::TempoSlide, 0, 3);
    const PlayedModule p = module_to_project(m);
    double want = 6 * 2.5 / 125;
    int tempo = 125;
    for (int slide : {-2, -2, 3})
        for (int t = 0; t < 6; ++t) {
            if (t != 0) tempo += slide;
            want += 2.5 / tempo;
        }
    EXPECT_EQ(tempo, 120);
    EXPECT_NEAR(imp_seconds(p, p.length_beats), want, 1e-9);
    EXPECT_EQ(p.tempo_map.size(), 16u);  // the start and five ticks of each row
    EXPECT_DOUBLE_EQ(p.tempo_map.back().bpm, 120.0);
    EXPECT_DOUBLE_EQ(p.tempo_map.back().beat, 0.75 + 5 * 0.25 / 6);
}

TEST(TrackerPlayback, TempoMapFromSpeedAndTempo) {
    struct Case {
        int speed, tempo;
        double bpm, rows_per_beat;
    };
    // Songs faster than 300 BPM at four rows a beat get a longer beat (and
    // songs slower than 20 a shorter one), so that they keep their speed.
    for (Case c : {Case{6, 125, 125.0, 4}, Case{3, 125, 250.0, 4}, Case{2, 176, 264.0, 8},
                   Case{31, 32, 6.0 * 32 / 31 * 4, 1}, Case{1, 255, 1530.0 / 8, 32}}) {
        TrackerModule m = imp_module(1, 4);
        m.initial_speed = static_cast<std::uint8_t>(c.speed);
        m.initial_tempo = static_cast<std::uint8_t>(c.tempo);
        m.patterns[0][2][0] = imp_note(60);
        PlayedModule p = module_to_project(m);
        ASSERT_EQ(p.tempo_map.size(), 1u);
        EXPECT_DOUBLE_EQ(p.tempo_map[0].bpm, c.bpm);
        EXPECT_DOUBLE_EQ(p.rows_per_beat, c.rows_per_beat);
        EXPECT_DOUBLE_EQ(p.length_beats, 4.0 / c.rows_per_beat);
        // The same seconds: four rows of 2.5 x speed / tempo seconds.
        EXPECT_NEAR(p.length_beats * 60.0 / p.tempo_map[0].bpm, 4 * 2.5 * c.speed / c.tempo, 1e-9);
        ASSERT_EQ(p.groups.size(), 1u);
        EXPECT_DOUBLE_EQ(p.groups[0].notes.at(0).start, 2.0 / c.rows_per_beat);
    }
    {
        // A song spanning more than the range: four rows at 1,530 BPM, then
        // sixty at 6.2. The beat that keeps most of its length is the one
        // that keeps the long slow part; the fast rows are squeezed into
        // fewer beats at 300, so that they still last 0.04 s.
        TrackerModule m = imp_module(1, 64);
        m.initial_speed = 1;
        m.initial_tempo = 255;
        m.patterns[0][4][0].effect = imp_fx(EffectKind::SetSpeed, 31);
        m.patterns[0][5][0].effect = imp_fx(EffectKind::SetTempo, 32);
        m.patterns[0][2][0] = imp_note(60);
        m.patterns[0][6][0] = imp_note(62);
        PlayedModule p = module_to_project(m);
        const double want = 4 * 2.5 / 255 + 2.5 * 31 / 255 + 59 * 2.5 * 31 / 32;
        EXPECT_NEAR(imp_seconds(p, p.length_beats), want, 1e-9);
        EXPECT_DOUBLE_EQ(p.rows_per_beat, 1.0);
        for (const TempoPoint& t : p.tempo_map) EXPECT_GE(t.bpm, kModuleMinBpm);
        // Notes start at their own times too.
        ASSERT_EQ(p.groups.size(), 1u);
        ASSERT_EQ(p.groups[0].notes.size(), 2u);
        EXPECT_NEAR(imp_seconds(p, p.groups[0].notes[0].start), 2 * 2.5 / 255, 1e-9);
        EXPECT_NEAR(imp_seconds(p, p.groups[0].notes[1].start), 4 * 2.5 / 255 + 2.5 * 31 / 255 + 2.5 * 31 / 32, 1e-9);
    }
    TrackerModule m = imp_module(1, 4);
    m.patterns[0][0][0].effect = imp_fx(EffectKind::SetSpeed, 3);
    PlayedModule p = module_to_project(m);
    ASSERT_EQ(p.tempo_map.size(), 2u);
    EXPECT_EQ(p.tempo_map[1], (TempoPoint{0.0, 250.0}));
}

TEST(TrackerPlayback, NotesDelaysCutsAndArpeggio) {
    {
        // Pattern delay 3 makes the row one beat; note delay 3 at speed 6
        // starts an eighth of a beat late; delay 6 never plays.
        TrackerModule m = imp_module(2, 4);
        m.patterns[0][0][0] = imp_note(60, imp_fx(EffectKind::PatternDelay, 3));
        m.patterns[0][1][0] = imp_note(62, imp_fx(EffectKind::NoteDelay, 3));
        m.patterns[0][2][1] = imp_note(64, imp_fx(EffectKind::NoteDelay, 6));
        m.patterns[0][3][0].note = kNoteOff;
        PlayedModule p = module_to_project(m);
        ASSERT_EQ(p.groups.size(), 1u);
        const auto& n = p.groups[0].notes;
        ASSERT_EQ(n.size(), 2u);
        EXPECT_DOUBLE_EQ(n[0].start, 0.0);
        EXPECT_DOUBLE_EQ(n[0].len, 1.125);
        EXPECT_DOUBLE_EQ(n[0].reso, 0.0f);  // cut by the next note
        EXPECT_DOUBLE_EQ(n[1].start, 1.125);
        EXPECT_DOUBLE_EQ(n[1].len, 1.5 - 1.125);
        EXPECT_FLOAT_EQ(n[1].reso, 0.5f);  // released by the note off
        EXPECT_DOUBLE_EQ(p.length_beats, 1.75);
    }
    {
        TrackerModule m = imp_module(1, 2);
        m.patterns[0][0][0] = imp_note(60, imp_fx(EffectKind::NoteCut, 0));
        PlayedModule p = module_to_project(m);
        ASSERT_EQ(p.groups.size(), 1u);
        EXPECT_DOUBLE_EQ(p.groups[0].notes.at(0).len, 0.03);
    }
    {
        TrackerModule m = imp_module(1, 1);
        m.patterns[0][0][0] = imp_note(60, imp_fx(EffectKind::Arpeggio, 4, 7));
        PlayedModule p = module_to_project(m);
        ASSERT_EQ(p.groups.size(), 1u);
        EXPECT_EQ(imp_keys(p.groups[0]), (std::vector<std::uint8_t>{60, 64, 67, 60, 64, 67}));
        EXPECT_NEAR(p.groups[0].notes[1].start, 1.0 / 24, 1e-12);
    }
}

TEST(TrackerPlayback, GroupsAndCurves) {
    {
        // Two plain channels share a group; an expressive channel gets its
        // own, with a volume curve falling four per tick.
        TrackerModule m = imp_module(3, 2);
        m.patterns[0][0][0] = imp_note(60);
        m.patterns[0][0][1] = imp_note(64);
        m.patterns[0][0][2] = imp_note(67, imp_fx(EffectKind::VolumeSlide, static_cast<std::uint8_t>(-4)));
        PlayedModule p = module_to_project(m);
        ASSERT_EQ(p.groups.size(), 2u);
        // The expressive group is made when its note starts, the plain one
        // when its first note is filed.
        const NoteGroup& expressive = p.groups[0];
        const NoteGroup& plain = p.groups[1];
        EXPECT_FALSE(plain.has_channel);
        EXPECT_EQ(plain.notes.size(), 2u);
        EXPECT_TRUE(expressive.has_channel);
        EXPECT_EQ(expressive.channel, 2u);
        EXPECT_EQ(expressive.bend_range, 1.0f);
        EXPECT_TRUE(expressive.bend_points.empty());
        ASSERT_GE(expressive.volume_points.size(), 6u);
        EXPECT_NEAR(expressive.volume_points[5].second, 44 * 0.9f / 64, 1e-6);
    }
    {
        TrackerModule m = imp_module(1, 4);
        m.patterns[0][0][0] = imp_note(60, imp_fx(EffectKind::Vibrato, 8, 8));
        for (int r = 1; r < 4; ++r) m.patterns[0][r][0].effect = imp_fx(EffectKind::Vibrato, 0, 0);
        PlayedModule p = module_to_project(m);
        ASSERT_EQ(p.groups.size(), 1u);
        EXPECT_EQ(p.groups[0].bend_range, 1.0f);
        ASSERT_FALSE(p.groups[0].bend_points.empty());
        for (const auto& [b, v] : p.groups[0].bend_points) EXPECT_NEAR(v, 0.5f, 0.25f + 1e-6);
    }
}

TEST(TrackerPlayback, WalkStopsOnRepeats) {
    {
        // The last row jumps back to the start: the song plays once.
        TrackerModule m = imp_module(1, 4);
        m.patterns[0][0][0] = imp_note(60);
        m.patterns[0][3][0].effect = imp_fx(EffectKind::PositionJump, 0);
        PlayedModule p = module_to_project(m);
        EXPECT_DOUBLE_EQ(p.length_beats, 1.0);
    }
    {
        // A pattern loop played twice, then a jump back to the start: the
        // loop repeats its rows, and the jump ends the song instead of
        // playing it again until the step limit.
        TrackerModule m = imp_module(1, 4);
        m.patterns[0][0][0] = imp_note(60, imp_fx(EffectKind::PatternLoop, 0));
        m.patterns[0][1][0].effect = imp_fx(EffectKind::PatternLoop, 1);
        m.patterns[0][3][0].effect = imp_fx(EffectKind::PositionJump, 0);
        PlayedModule p = module_to_project(m);
        EXPECT_DOUBLE_EQ(p.length_beats, 1.5);
        ASSERT_EQ(p.groups.size(), 1u);
        EXPECT_EQ(p.groups[0].notes.size(), 2u);
    }
    {
        // 2,000 orders of a 256-row pattern on 128 channels at 255 ticks a
        // row: the step limit alone would leave some 13 billion channel
        // ticks to walk (minutes of import for a few bytes of file); the
        // walk stops once it has played 2^24 of them.
        TrackerModule m = imp_module(128, 256);
        m.orders.assign(2000, 0);
        m.initial_speed = 255;
        m.initial_tempo = 32;
        const PlayedModule p = module_to_project(m);
        EXPECT_LE(p.length_beats * p.rows_per_beat, (1u << 24) / (255.0 * 128) + 1);
        EXPECT_GT(p.length_beats, 0.0);
    }
}

TEST(TrackerImport, NamesFoldersAndDrums) {
    struct Named {
        const char* path;
        const char* stem;
    };
    for (Named n : {Named{"/x/Song (final).it", "Song__final_"}, Named{"my-song.xm", "my-song"},
                    Named{"/x/", "module"}}) {
        std::string name = module_sample_folder_name({}, n.path);
        EXPECT_EQ(name, std::string(n.stem) + "_811c9dc5") << n.path;
    }
    // Every second byte of a 10,000-byte file is hashed.
    std::string a(10000, '\0'), b(10000, '\0');
    b[1] = 1;
    EXPECT_EQ(module_sample_folder_name(trk_span(a), "s.xm"), module_sample_folder_name(trk_span(b), "s.xm"));
    b[2] = 1;
    EXPECT_NE(module_sample_folder_name(trk_span(a), "s.xm"), module_sample_folder_name(trk_span(b), "s.xm"));

    for (const char* yes : {"Kick 01", "SNARE", "Closed HiHat", "Perc Loop", "Ride Cymbal", "Tom Hi", "Woodblock",
                            "Triangle"})
        EXPECT_TRUE(classify_drum_name(yes)) << yes;
    for (const char* no : {"Bass", "Pad", "Lead", "Strings", ""}) EXPECT_FALSE(classify_drum_name(no)) << no;
    std::string out;
    sanitize_name_strict("a/b:cé", out);
    EXPECT_EQ(out, "a_b_cé");
    EXPECT_NEAR(it_cutoff_to_unit(0), 0.1907f, 1e-4);
    EXPECT_NEAR(it_cutoff_to_unit(64), 0.4881f, 1e-4);
    EXPECT_NEAR(it_cutoff_to_unit(126), 0.7762f, 1e-4);
    EXPECT_EQ(it_cutoff_to_unit(127), 1.0f);
}

TEST(TrackerImport, InstrumentPatches) {
    test::TempDir dir;
    auto patch = [&](const ModuleInstrument& in) {
        ModulePatchOutcome o = decode_module_samples(in, 2, dir.path.string(), 0.02f);
        if (auto* p = std::get_if<ModulePatch>(&o)) {
            SamplerConfigResult r = parse_sampler_config(p->json);
            EXPECT_TRUE(r.ok) << r.error;
            return std::optional<SamplerConfig>(r.config);
        }
        EXPECT_FALSE(std::holds_alternative<std::string>(o));
        return std::optional<SamplerConfig>();
    };
    ModuleSample s;
    s.name = "Kick 1";
    s.pcm.assign(200, 100);
    s.relative_note = 5;
    s.c5_speed = 500;
    s.looped = true;
    s.loop_start = 100;
    s.loop_end = 102;
    ModuleInstrument one = module_instrument_from_header(s);
    one.vol_env = {{0, 64}, {10, 32}};
    auto c = patch(one);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->zones.size(), 1u);
    EXPECT_EQ(c->zones[0].lo, 0);
    EXPECT_EQ(c->zones[0].hi, 127);
    EXPECT_EQ(c->zones[0].root, 55);
    EXPECT_EQ(c->zones[0].loop_mode, 0);
    EXPECT_EQ(c->zones[0].file, (dir.path / "03_00_Kick_1.wav").string());
    EXPECT_NEAR(c->sustain, 0.5f, 1e-6);
    EXPECT_NEAR(c->attack, 0.0f, 1e-6);
    EXPECT_NEAR(c->decay, 0.2208f, 1e-3);
    EXPECT_NEAR(c->release, 0.0365f, 1e-3);
    const std::string wav = test::slurp(dir.path / "03_00_Kick_1.wav");
    ASSERT_EQ(wav.size(), 44u + 400u);
    EXPECT_EQ(static_cast<unsigned char>(wav[24]) | static_cast<unsigned char>(wav[25]) << 8, 1000);

    // Alternating samples: 128 one-key zones over two files; a keyboard of
    // transposes: a zone per key.
    ModuleInstrument alt = module_instrument_from_header(s);
    ModuleSample s2 = s;
    s2.name = "   ";
    alt.name = "Alt";
    alt.samples.push_back(s2);
    for (int k = 0; k < 128; ++k) alt.sample_map[k] = static_cast<std::uint8_t>(k % 2);
    s.loop_end = 103;
    alt.samples[0] = s;
    auto ca = patch(alt);
    ASSERT_TRUE(ca);
    EXPECT_EQ(ca->zones.size(), 128u);
    EXPECT_EQ(ca->zones[1].name, "Alt");
    EXPECT_EQ(ca->zones[0].loop_mode, 1);
    // Nothing playable: no patch.
    ModuleInstrument silent = module_instrument_from_header(ModuleSample{});
    EXPECT_FALSE(patch(silent));
    EXPECT_FALSE(patch(empty_module_instrument()));
}

TEST(TrackerImport, FixturesImportAsSongs) {
    test::TempDir dir;
    struct Case {
        const char* file;
        std::size_t tracks;
    };
    for (Case c : {Case{"fixture.xm", 2}, Case{"fixture.mod", 2}, Case{"fixture.s3m", 2},
                   Case{"fixture_samples.it", 2}, Case{"fixture_instruments.it", 2}}) {
        SCOPED_TRACE(c.file);
        const std::string bytes = trk_fixture(c.file);
        ImportOutcome o = read_tracker_module(trk_span(bytes), c.file, dir.path.string());
        ASSERT_TRUE(import_ok(o)) << std::get<std::string>(o);
        const ImportResult& r = std::get<ImportResult>(o);
        ASSERT_EQ(r.tracks.size(), c.tracks);
        std::vector<std::uint8_t> melody;
        for (const Note& n : r.tracks[0].notes) melody.push_back(n.key);
        EXPECT_EQ(melody, (std::vector<std::uint8_t>{60, 64, 67}));
        EXPECT_DOUBLE_EQ(r.tracks[0].notes[1].start, 1.0);
        ASSERT_EQ(r.tracks[1].notes.size(), 1u);
        EXPECT_EQ(r.tracks[1].notes[0].key, 48);
        ASSERT_TRUE(r.tracks[0].patch_ref.has_value());
        SamplerConfigResult cfg = parse_sampler_config(*r.tracks[0].patch_ref);
        ASSERT_TRUE(cfg.ok) << cfg.error;
        ASSERT_FALSE(cfg.config.zones.empty());
        EXPECT_TRUE(std::filesystem::exists(cfg.config.zones[0].file));
        ASSERT_TRUE(r.tempo_bpm.has_value());
    }
    // The XM's second instrument is named like a drum.
    const std::string xm = trk_fixture("fixture.xm");
    ImportResult r = std::get<ImportResult>(read_tracker_module(trk_span(xm), "a.xm", dir.path.string()));
    EXPECT_EQ(r.tracks[1].name, "Kick drum");
    EXPECT_FALSE(r.tracks[1].melodic);
    EXPECT_NEAR(r.tracks[0].level, 0.38f * 0.8f, 1e-6);
    EXPECT_DOUBLE_EQ(r.length_beats, 4.25);
}

// Everything of an import but the folder its sample files sit in, as text.
std::string imp_result_text(const ImportResult& r) {
    std::ostringstream o;
    o.precision(17);
    o << r.title << '|' << r.tempo_bpm.value_or(-1) << '|' << r.length_beats << '\n';
    for (const TempoPoint& t : r.tempo_map) o << t.beat << ':' << t.bpm << ' ';
    for (const ImportedTrack& t : r.tracks) {
        o << '\n' << t.name << '|' << t.level << '|' << t.pan << '|' << t.bend_range << '|' << t.melodic << '|'
          << t.named << '|' << int{t.channel} << '|' << t.patch_ref.value_or("no patch") << '\n';
        for (const Note& n : t.notes) o << n.start << ',' << n.len << ',' << int{n.key} << ',' << n.vel << ',' << n.pan << ' ';
        for (const auto* pts : {&t.volume_points, &t.pan_points, &t.bend_points}) {
            o << "\n-";
            for (const auto& [b, v] : *pts) o << b << ':' << v << ' ';
        }
        for (const auto& [name, pts] : t.extra_lanes) {
            o << '\n' << name;
            for (const auto& [b, v] : pts) o << b << ':' << v << ' ';
        }
    }
    return o.str();
}

// The bytes a module sample's file must hold, put together byte by byte:
// a mono 16-bit PCM RIFF WAVE at the sample's rate (clamped to 1,000 to
// 384,000 Hz) with its codes little-endian.
std::string imp_expected_wav(const ModuleSample& smp) {
    std::string b;
    auto u16 = [&b](std::uint32_t v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const std::uint32_t rate = std::clamp<std::uint32_t>(smp.c5_speed, 1000, 384000);
    const auto data = static_cast<std::uint32_t>(smp.pcm.size() * 2);
    b += "RIFF";
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(data);
    for (std::int16_t v : smp.pcm) u16(static_cast<std::uint16_t>(v));
    return b;
}

// Every file of a folder with its bytes and its inode.
struct ImpFile {
    std::string bytes;
    std::uintmax_t inode = 0;
};
std::map<std::string, ImpFile> imp_files(const std::filesystem::path& dir) {
    std::map<std::string, ImpFile> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        struct stat st {};
        EXPECT_EQ(::stat(e.path().c_str(), &st), 0);
        out[std::filesystem::relative(e.path(), dir).string()] = {test::slurp(e.path()), st.st_ino};
    }
    return out;
}

// An import into a cache that already holds the module's sample files
// gives the same project as one into an empty cache: the same tracks,
// notes, lanes and patches. Files already holding their bytes are kept as
// they are; a file cut short, altered in one byte, grown or missing is made
// again; every file holds the bytes of one of the module's samples.
TEST(TrackerImport, ImportsIntoAFilledCacheAreThoseIntoAnEmptyOne) {
    for (const char* file : {"fixture.xm", "fixture.mod", "fixture.s3m", "fixture_samples.it", "fixture_instruments.it"}) {
        SCOPED_TRACE(file);
        const std::string bytes = trk_fixture(file);
        ParseOutcome parsed = parse_tracker_module(trk_span(bytes));
        ASSERT_TRUE(std::holds_alternative<TrackerModule>(parsed));
        std::vector<std::string> wanted;
        for (const ModuleInstrument& in : std::get<TrackerModule>(parsed).instruments)
            for (const ModuleSample& smp : in.samples)
                if (!smp.pcm.empty()) wanted.push_back(imp_expected_wav(smp));

        test::TempDir dir;
        auto import = [&] {
            ImportOutcome o = read_tracker_module(trk_span(bytes), file, dir.path.string());
            EXPECT_TRUE(import_ok(o));
            return import_ok(o) ? imp_result_text(std::get<ImportResult>(o)) : std::get<std::string>(o);
        };
        const std::string first = import();
        const std::map<std::string, ImpFile> made = imp_files(dir.path);
        ASSERT_GE(made.size(), 2u);
        for (const auto& [name, f] : made) {
            EXPECT_NE(std::find(wanted.begin(), wanted.end(), f.bytes), wanted.end()) << name;
            EXPECT_NE(first.find(name.substr(name.find('/') + 1)), std::string::npos) << name;
        }

        EXPECT_EQ(import(), first);
        const std::map<std::string, ImpFile> kept = imp_files(dir.path);
        ASSERT_EQ(kept.size(), made.size());
        for (const auto& [name, f] : made) {
            EXPECT_EQ(kept.at(name).bytes, f.bytes) << name;
            EXPECT_EQ(kept.at(name).inode, f.inode) << name << " was written again";
        }

        // Spoil the files four ways, one file each (round the list).
        std::vector<std::string> names;
        for (const auto& [name, f] : made) names.push_back(name);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::filesystem::path at = dir.path / names[i];
            std::string b = made.at(names[i]).bytes;
            switch (i % 4) {
                case 0: b.resize(b.size() - 1); break;
                case 1: b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 1); break;
                case 2: b += '\0'; break;
                default: b.clear(); break;
            }
            if (i % 4 == 3) {
                std::filesystem::remove(at);
                continue;
            }
            std::ofstream(at, std::ios::binary | std::ios::trunc) << b;
        }
        EXPECT_EQ(import(), first);
        const std::map<std::string, ImpFile> mended = imp_files(dir.path);
        ASSERT_EQ(mended.size(), made.size());
        for (const auto& [name, f] : made) EXPECT_EQ(mended.at(name).bytes, f.bytes) << name;
    }
}

// The samplers of an import's patches play the values of their files as
// the reader decodes them; patches loaded again (as a bounce's engine
// loads them) share those samples while the files hold their bytes, and a
// file spoiled after the import gives what it then holds, or fails when it
// is gone, until the next import makes it again.
TEST(TrackerImport, PatchesPlayTheirFilesAsTheyAreWhenLoadedAgain) {
    // Each zone's file and its sample, of every patch of an import.
    using Zones = std::vector<std::pair<std::string, SamplePtr>>;
    auto load_zones = [](const std::vector<std::string>& patches) {
        Zones out;
        for (const std::string& p : patches) {
            auto loaded = Sampler::load_patch(p, 48000, std::nullopt);
            EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Sampler>>(loaded));
            if (!std::holds_alternative<std::unique_ptr<Sampler>>(loaded)) continue;
            const Sampler& s = *std::get<std::unique_ptr<Sampler>>(loaded);
            for (std::size_t i = 0; i < s.config().zones.size(); ++i)
                out.emplace_back(s.config().zones[i].file, s.samples()[i]);
        }
        return out;
    };
    // Whether a zone holds what its file now decodes to, to the bit.
    auto plain = [](const std::string& file, const SamplePtr& got) {
        auto d = decode_wav_bytes(test::slurp(file));
        if (!std::holds_alternative<DecodedAudio>(d)) return !got;
        const DecodedAudio& want = std::get<DecodedAudio>(d);
        return got && got->rate == want.rate && got->values.size() == want.stereo.size() &&
               std::memcmp(got->values.data(), want.stereo.data(), want.stereo.size() * sizeof(float)) == 0;
    };
    for (const char* file : {"fixture.xm", "fixture.mod", "fixture.s3m", "fixture_samples.it", "fixture_instruments.it"}) {
        SCOPED_TRACE(file);
        const std::string bytes = trk_fixture(file);
        test::TempDir dir;
        std::vector<std::string> patches;
        auto import = [&] {
            ImportOutcome o = read_tracker_module(trk_span(bytes), file, dir.path.string());
            ASSERT_TRUE(import_ok(o));
            patches.clear();
            for (const ImportedTrack& t : std::get<ImportResult>(o).tracks)
                if (t.patch_ref) patches.push_back(*t.patch_ref);
        };
        import();
        ASSERT_FALSE(patches.empty());
        const Zones first = load_zones(patches);
        ASSERT_FALSE(first.empty());
        for (const auto& [f, smp] : first) EXPECT_TRUE(plain(f, smp)) << f;
        const Zones again = load_zones(patches);
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i].second, first[i].second) << first[i].first;

        // Spoil the files three ways, one file each (round the list), with
        // the first samples still held.
        std::vector<std::string> names;
        for (const auto& [f, smp] : first)
            if (std::find(names.begin(), names.end(), f) == names.end()) names.push_back(f);
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string b = test::slurp(names[i]);
            if (i % 3 == 2) {
                std::filesystem::remove(names[i]);
                continue;
            }
            if (i % 3 == 0) b[b.size() - 1] = static_cast<char>(b[b.size() - 1] ^ 0x40);
            if (i % 3 == 1) b.resize(b.size() - 2);
            std::ofstream(names[i], std::ios::binary | std::ios::trunc) << b;
        }
        const Zones spoiled = load_zones(patches);
        ASSERT_EQ(spoiled.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_TRUE(plain(spoiled[i].first, spoiled[i].second)) << first[i].first;
            EXPECT_NE(spoiled[i].second, first[i].second) << first[i].first;
        }
        import();
        const Zones mended = load_zones(patches);
        ASSERT_EQ(mended.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_TRUE(plain(mended[i].first, mended[i].second)) << first[i].first;
            ASSERT_TRUE(mended[i].second);
            EXPECT_EQ(mended[i].second->values, first[i].second->values) << first[i].first;
        }
    }
}

// A sample's codes reach its file as they are, the extremes and odd
// lengths too, and a file already holding them is kept.
TEST(TrackerImport, SampleFilesHoldTheCodesAsTheyAre) {
    test::TempDir dir;
    const std::vector<std::vector<std::int16_t>> codes = {
        {0}, {-32768, 32767}, {1, -1, 255, -256, 256, 0x7F00, -0x0101}, std::vector<std::int16_t>(4097, -12345)};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(i);
        ModuleSample s;
        s.name = "s" + std::to_string(i);
        s.pcm = codes[i];
        s.c5_speed = i == 0 ? 10 : 22050 * static_cast<std::uint32_t>(i);
        const ModuleInstrument in = module_instrument_from_header(s);
        for (int round = 0; round < 2; ++round) {
            ModulePatchOutcome o = decode_module_samples(in, i, dir.path.string(), 0.02f);
            ASSERT_TRUE(std::holds_alternative<ModulePatch>(o));
            const std::string name = (dir.path / ("0" + std::to_string(i + 1) + "_00_s" + std::to_string(i) + ".wav")).string();
            EXPECT_EQ(test::slurp(name), imp_expected_wav(s));
        }
    }
}

TEST(TrackerImport, ImportEntryRoutesModules) {
    // MO3 is no module the entry knows: it goes to the MIDI reader, which
    // refuses it.
    std::string mo3 = "MO3" + std::string(10, '\x01');
    EXPECT_EQ(detect_import_kind(trk_span(mo3)), ImportKind::Midi);
    EXPECT_EQ(std::get<std::string>(import_file("a.mo3", trk_span(mo3))).rfind("midi parse: ", 0), 0u);
    const std::string xm17 = "Extended Module: ";
    EXPECT_EQ(std::get<std::string>(import_file("a.xm", trk_span(xm17))), kBadXmChannels);
}

}  // namespace
}  // namespace tovu::daw::tracker
