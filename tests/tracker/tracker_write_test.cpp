#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tracker/tracker_export.h"
#include "tracker/tracker_module.h"
#include "tracker/tracker_playback.h"
#include "platform/atomic_file.h"
#include "platform/process_runner.h"
#include "daw/test_files.h"

namespace tovu::daw::tracker {
namespace {

// Three channels, 70 rows (a full pattern and a short one), two samples
// and two instruments: instrument 1 plays sample 0 everywhere, instrument
// 2 sample 0 below key 60 and sample 1 from there up.
TrackerExport wr_record() {
    TrackerExport e;
    e.title = "Round trip";
    e.channels = 3;
    e.channel_pans = {-0.5f, 0.0f, 0.5f};
    e.rows.assign(70, TrackerRow(3));
    auto note = [&](std::size_t row, std::size_t ch, int key, int inst, int vol = -1) {
        TrackerCell& c = e.rows[row][ch];
        c.note = static_cast<std::uint16_t>(key);
        c.instrument = static_cast<std::uint16_t>(inst);
        if (vol >= 0) c.volume = static_cast<std::uint16_t>(vol);
    };
    note(0, 0, 60, 1, 48);
    note(4, 0, 64, 1, 48);
    note(8, 0, 67, 1, 48);
    e.rows[12][0].note = 200;
    note(16, 0, 83, 1);
    note(0, 1, 48, 2);
    note(20, 2, 72, 2);
    e.rows[32][2].effect = 1;
    e.rows[32][2].param = 140;
    TrackerSample a;
    a.name = "Sine";
    a.rate = 22050;
    for (int i = 0; i < 2000; ++i) a.pcm.push_back(static_cast<std::int16_t>(std::lround(12000 * std::sin(i * 0.0627))));
    TrackerSample b = a;
    b.name = "Loop";
    b.rate = 8363;
    b.root = 72;
    b.loop_mode = 1;
    b.loop_start = 1000;
    b.loop_end = 2000;
    e.samples = {a, b};
    TrackerInstrument one;
    one.name = "One";
    std::fill(one.key_map.begin(), one.key_map.end(), 0);
    TrackerInstrument two;
    two.name = "Two";
    for (std::size_t k = 0; k < 120; ++k) two.key_map[k] = k < 60 ? 0 : 1;
    two.pan = 0.25f;
    two.release = 0.5f;
    e.instruments = {one, two};
    return e;
}

std::vector<std::pair<double, int>> wr_notes(const TrackerModule& m) {
    std::vector<std::pair<double, int>> out;
    for (const NoteGroup& g : module_to_project(m).groups)
        for (const Note& n : g.notes) out.push_back({n.start, n.key});
    std::sort(out.begin(), out.end());
    return out;
}

TrackerModule wr_parse(const std::vector<std::uint8_t>& bytes) {
    ParseOutcome o = parse_tracker_module(bytes);
    if (auto* e = std::get_if<std::string>(&o)) {
        ADD_FAILURE() << *e;
        return {};
    }
    return std::get<TrackerModule>(o);
}

const TrackerFormat kWrFormats[] = {TrackerFormat::It, TrackerFormat::Mptm, TrackerFormat::Xm, TrackerFormat::Mod,
                                    TrackerFormat::S3m};

TEST(TrackerWrite, RoundTripsGiveTheSameNotes) {
    const TrackerExport e = wr_record();
    const std::vector<std::pair<double, int>> expected = {{0.0, 48}, {0.0, 60}, {1.0, 64}, {2.0, 67},
                                                          {4.0, 83}, {5.0, 72}};
    for (TrackerFormat f : kWrFormats) {
        SCOPED_TRACE(std::string(tracker_format_ext(f)));
        WrittenModule w = write_tracker_module(e, f);
        EXPECT_FALSE(w.cut);
        TrackerModule m = wr_parse(w.bytes);
        EXPECT_EQ(wr_notes(m), expected);
        PlayedModule p = module_to_project(m);
        EXPECT_DOUBLE_EQ(p.length_beats, 70 / 4.0);
        ASSERT_FALSE(p.tempo_map.empty());
        EXPECT_DOUBLE_EQ(p.tempo_map.front().bpm, 125.0);
        EXPECT_DOUBLE_EQ(p.tempo_map.back().bpm, 140.0);
        EXPECT_DOUBLE_EQ(p.tempo_map.back().beat, 8.0);
        EXPECT_EQ(m.title, "Round trip");
    }
}

TEST(TrackerWrite, LayoutDetails) {
    TrackerExport e = wr_record();
    e.title = "Caf\xC3\xA9";
    WrittenModule it = write_it(e, false), mptm = write_it(e, true);
    ASSERT_EQ(it.bytes.size(), mptm.bytes.size());
    std::vector<std::size_t> differ;
    for (std::size_t i = 0; i < it.bytes.size(); ++i)
        if (it.bytes[i] != mptm.bytes[i]) differ.push_back(i);
    EXPECT_EQ(differ, (std::vector<std::size_t>{40, 41}));
    EXPECT_EQ(std::string(it.bytes.begin() + 4, it.bytes.begin() + 9), std::string("Caf_\0", 5));
    EXPECT_EQ(it.bytes[49], 96);  // mix volume for 3 channels
    EXPECT_EQ(wr_parse(mptm.bytes).format_name, "OpenMPT module (MPTM / IT)");
    // Instrument 2: release 0.5 s at tempo 125 fades over 55.
    const TrackerModule m = wr_parse(it.bytes);
    EXPECT_NEAR(m.instruments[1].release_s, std::min(0.02f * 4096 / 55, 5.0f), 1e-5);
    EXPECT_NEAR(m.instruments[1].samples[1].loop_start, 1000, 0);
    // C5 speed of a 8363 Hz sample rooted at 72.
    EXPECT_EQ(m.instruments[1].samples[1].c5_speed, static_cast<std::uint32_t>(std::lround(8363 * 0.5)));

    const std::vector<std::uint8_t> xm = write_xm(e).bytes;
    EXPECT_EQ(xm[64], 2);  // two patterns
    EXPECT_EQ(xm[68], 4);  // three channels padded to four
    const std::vector<std::uint8_t> mod = write_mod(e).bytes;
    EXPECT_EQ(std::string(mod.begin() + 1080, mod.begin() + 1084), "M.K.");
    const std::vector<std::uint8_t> s3m = write_s3m(e).bytes;
    EXPECT_EQ(s3m[32], 4);  // two patterns: four orders
    EXPECT_EQ(s3m[64 + 3], 8 + 3);  // the break channel
    EXPECT_EQ(s3m[51], 0xD0);

    struct Ext {
        const char* text;
        std::optional<TrackerFormat> f;
    };
    for (Ext x : {Ext{"IT", TrackerFormat::It}, Ext{" .xm", TrackerFormat::Xm}, Ext{"foo", std::nullopt},
                  Ext{"MpTm ", TrackerFormat::Mptm}})
        EXPECT_EQ(tracker_format_from_ext(x.text), x.f) << x.text;
    EXPECT_EQ(tracker_export_summary(e), "3 channels, 2 samples, 2 instruments, 6 notes, 70 rows");
}

// MOD and S3M patterns always have 64 rows: a song ends on the last row of
// its short last pattern through a pattern break, which must find a
// channel even when the last one carries a command on that row (and, in
// S3M, when all 32 channels are in use).
TEST(TrackerWrite, ModAndS3mEndOnTheLastRowOfTheSong) {
    struct Case {
        TrackerFormat f;
        std::uint32_t channels;
    };
    for (Case c : {Case{TrackerFormat::Mod, 4}, Case{TrackerFormat::S3m, 32}}) {
        SCOPED_TRACE(std::string(tracker_format_ext(c.f)));
        TrackerExport e = wr_record();
        e.channels = c.channels;
        for (TrackerRow& r : e.rows) r.resize(c.channels);
        e.channel_pans.resize(c.channels, 0.0f);
        for (std::size_t ch : {0u, 2u, 3u}) e.rows[69][ch].volume = 32;
        e.rows[69][c.channels - 1].effect = 1;
        e.rows[69][c.channels - 1].param = 125;
        const TrackerModule m = wr_parse(write_tracker_module(e, c.f).bytes);
        EXPECT_DOUBLE_EQ(module_to_project(m).length_beats, 70 / 4.0);
    }
}

// A speed command plays in every format. MOD holds one command a cell: a
// speed change in a cell that already has one (here the note's volume) is
// dropped, while a tempo change waits for a free cell of its row.
TEST(TrackerWrite, SpeedCommandsPlay) {
    struct Case {
        std::size_t channel;  // 0 holds a note with a volume, 2 is free
        bool mod_keeps;
    };
    for (const Case& c : {Case{2, true}, Case{0, false}}) {
        SCOPED_TRACE(c.channel);
        TrackerExport e = wr_record();
        e.rows[8][c.channel].effect = 2;
        e.rows[8][c.channel].param = 3;
        e.rows[8][1].effect = 1;
        e.rows[8][1].param = 100;
        for (TrackerFormat f : kWrFormats) {
            SCOPED_TRACE(std::string(tracker_format_ext(f)));
            const PlayedModule p = module_to_project(wr_parse(write_tracker_module(e, f).bytes));
            const bool plays = f != TrackerFormat::Mod || c.mod_keeps;
            ASSERT_EQ(p.tempo_map.size(), 3u);  // the start, row 8, and the tempo command on row 32
            EXPECT_DOUBLE_EQ(p.tempo_map[1].beat, 2.0);
            EXPECT_DOUBLE_EQ(p.tempo_map[1].bpm, plays ? 200.0 : 100.0);  // 6 x 100 / 3, or at speed 6
            EXPECT_DOUBLE_EQ(p.tempo_map[2].bpm, plays ? 280.0 : 140.0);
        }
    }
}

TEST(TrackerWrite, OrderListsStopAtEachFormatsLimit) {
    TrackerExport e = wr_record();
    e.rows.resize(300 * 64, TrackerRow(3));
    e.rows.back()[0].note = 60;
    e.rows.back()[0].instrument = 1;
    struct Limit {
        TrackerFormat f;
        std::size_t patterns;
    };
    for (Limit l : {Limit{TrackerFormat::It, 254}, Limit{TrackerFormat::S3m, 254}, Limit{TrackerFormat::Xm, 256},
                    Limit{TrackerFormat::Mod, 128}}) {
        SCOPED_TRACE(std::string(tracker_format_ext(l.f)));
        WrittenModule w = write_tracker_module(e, l.f);
        ASSERT_TRUE(w.cut.has_value());
        EXPECT_NE(w.cut->find(std::to_string(l.patterns) + " patterns"), std::string::npos) << *w.cut;
        const TrackerModule m = wr_parse(w.bytes);
        EXPECT_EQ(m.orders.size(), l.patterns);
        EXPECT_EQ(m.patterns.size(), l.patterns);
        for (std::size_t i = 0; i < m.orders.size(); ++i) ASSERT_EQ(m.orders[i], i);
    }
}

// The modules written for a record open in independent players, and the
// players count what the writer wrote.
TEST(TrackerOracle, WrittenModulesOpenInOtherPlayers) {
    const platform::ProcessResult probe = platform::run_process({"openmpt123", "--version"});
    if (!probe.started) GTEST_SKIP() << "openmpt123 is not installed (Debian package openmpt123)";
    test::TempDir dir;
    const TrackerExport e = wr_record();
    struct Expect {
        TrackerFormat f;
        int channels, patterns, samples, instruments, orders;
    };
    // S3M carries one more channel for the pattern break of the short last
    // pattern, and XM pads to an even channel count; MOD and S3M have no
    // instruments of their own (the players count none, or one per sample).
    for (Expect x : {Expect{TrackerFormat::It, 3, 2, 2, 2, 2}, Expect{TrackerFormat::Xm, 4, 2, 3, 2, 2},
                     Expect{TrackerFormat::Mod, 4, 2, 31, 0, 2}, Expect{TrackerFormat::S3m, 4, 2, 2, 0, 2}}) {
        const std::string ext(tracker_format_ext(x.f));
        SCOPED_TRACE(ext);
        const std::string path = (dir.path / ("song." + ext)).string();
        const WrittenModule w = write_tracker_module(e, x.f);
        ASSERT_EQ(platform::write_file_atomic(path, w.bytes), 0);
        const platform::ProcessResult r = platform::run_process({"openmpt123", "--info", path});
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        std::map<std::string, int> counts;
        const std::regex line("(Channels|Orders|Patterns|Instruments|Samples)\\.*: *([0-9]+)");
        for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line); it != std::sregex_iterator(); ++it)
            counts[(*it)[1]] = std::stoi((*it)[2]);
        EXPECT_EQ(counts["Channels"], x.channels) << r.out;
        EXPECT_EQ(counts["Patterns"], x.patterns) << r.out;
        EXPECT_EQ(counts["Orders"], x.orders) << r.out;
        EXPECT_EQ(counts["Samples"], x.samples) << r.out;
        EXPECT_EQ(counts["Instruments"], x.instruments) << r.out;
        const platform::ProcessResult xmp = platform::run_process({"xmp", "--load-only", path});
        if (!xmp.started) continue;
        EXPECT_EQ(xmp.exit_code, 0) << "xmp could not load " << path;
        std::smatch got;
        if (std::regex_search(xmp.out, got, std::regex("Channels *: *([0-9]+)"))) {
            EXPECT_EQ(std::stoi(got[1]), x.channels) << xmp.out;
        }
        if (std::regex_search(xmp.out, got, std::regex("Module length: *([0-9]+) patterns"))) {
            EXPECT_EQ(std::stoi(got[1]), x.orders) << xmp.out;
        }
    }
}

}  // namespace
}  // namespace tovu::daw::tracker
