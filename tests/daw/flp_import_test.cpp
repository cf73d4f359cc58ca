/*
 * Feeds project bytes built by FlpBuilder to the importer and the automation reader and checks the
 * tracks, notes, clips, tempo and lanes that come out. Most tests build a project, read it through
 * read(), and unwrap the outcome with ok() or err(), since an outcome holds either a result or an
 * error text. Smaller tests call the helpers for text decoding, format detection, drum keys and
 * name matching directly. Expected positions are in beats while the built input is in ticks, 96 to
 * a beat unless the builder is told otherwise. Only the sample test touches the disk.
 */
#include "daw/import/flp_automation.h"
#include "daw/import/flp_import.h"
#include "songfile/import_file.h"
#include "flp_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <limits>

namespace tovu::daw::flp {
namespace {

using testing::FlpBuilder;
using testing::span_of;

// An error is recorded as a non-fatal failure and an empty result is returned, because ASSERT
// macros cannot be used in a function that returns a value. Callers therefore assert sizes before
// they index in many places.
ImportResult ok(const ImportOutcome& o) {
    if (auto* e = std::get_if<std::string>(&o)) {
        ADD_FAILURE() << *e;
        return {};
    }
    return std::get<ImportResult>(o);
}

// A result without an error yields a placeholder text, so a comparison with an expected message
// fails readably.
std::string err(const ImportOutcome& o) {
    if (auto* e = std::get_if<std::string>(&o)) return *e;
    return "(no error)";
}

// The temporary from bytes() lives until read_flp has returned, which keeps the span valid for the
// whole call.
ImportOutcome read(const FlpBuilder& b, std::optional<std::string> path = std::nullopt) {
    return read_flp(span_of(b.bytes()), path);
}

// One generator channel named `name` playing a note on pattern 1.
FlpBuilder one_note(const std::string& name = "Lead") {
    FlpBuilder b;
    // The note starts at tick 0 and lasts one beat, at key 60 and full velocity.
    b.channel(0, 2).text(192, name).pattern(1).notes({{0, 96, 60, 0, 127}});
    return b;
}

TEST(FlpImport, HeaderAndChunkErrors) {
    std::string good = one_note().bytes();
    struct Case {
        std::string name, bytes, message;
    };
    std::string no_data = good;
    // The header takes 14 bytes, so this overwrites the FLdt tag and nothing else.
    no_data.replace(14, 4, "XXXX");
    std::string far_header = good;
    // Raises the header length from 6 to 127, which puts the place where the data chunk is looked
    // for beyond the end of this short file.
    far_header[4] = '\x7F';
    // The first case does start with FLhd but is one byte under the 23 needed, and it gets the
    // same message as a wrong tag.
    std::vector<Case> cases = {
        {"22 bytes", good.substr(0, 22), "not an FL Studio project (no FLhd header)"},
        {"other magic", "FLhX" + good.substr(4), "not an FL Studio project (no FLhd header)"},
        {"no FLdt", no_data, "no FLdt data chunk"},
        {"header length past end", far_header, "no FLdt data chunk"},
        {"events without notes", FlpBuilder().channel(0, 2).bytes(), "no notes or audio clips found in this project"},
    };
    for (const Case& c : cases) EXPECT_EQ(err(read_flp(span_of(c.bytes), std::nullopt)), c.message) << c.name;
    // Every prefix is read or refused without a crash.
    for (std::size_t n = 0; n <= good.size(); ++n) (void)read_flp(span_of(good.substr(0, n)), std::nullopt);
}

TEST(FlpImport, ImportEntryRoutesByContent) {
    struct Case {
        std::string name;
        std::string bytes;
        ImportKind kind;
    };
    // Exactly 17 characters including the last space; the 16-character case below drops that space
    // and is no longer taken for a tracker file.
    std::string xm = "Extended Module: ";
    // The tag ends at byte 48, yet 48 bytes are not enough: one more must follow it.
    std::string s3m(49, '\0');
    s3m.replace(44, 4, "SCRM");
    std::string mod(1084, '\0');
    mod.replace(1080, 4, "M.K.");
    std::string flhd = "FLhd" + std::string(19, '\0');
    // Midi is the fallback for whatever matches no signature, empty input included.
    std::vector<Case> cases = {
        {"xm 17", xm, ImportKind::Tracker},
        {"xm 16", xm.substr(0, 16), ImportKind::Midi},
        {"it", "IMPM", ImportKind::Tracker},
        {"s3m 49", s3m, ImportKind::Tracker},
        {"s3m 48", s3m.substr(0, 48), ImportKind::Midi},
        {"mod", mod, ImportKind::Tracker},
        {"flp 23", flhd, ImportKind::FlStudio},
        {"flp 22", flhd.substr(0, 22), ImportKind::Midi},
        {"empty", "", ImportKind::Midi},
    };
    for (const Case& c : cases) EXPECT_EQ(detect_import_kind(span_of(c.bytes)), c.kind) << c.name;
    EXPECT_EQ(err(import_file("song.xm", span_of(xm))), "bad XM channel count");
    // rfind with position 0 is a starts-with test, so the rest of the MIDI parser's message may
    // vary. The error texts show which reader import_file chose.
    EXPECT_EQ(err(import_file("x", span_of(flhd.substr(0, 22)))).rfind("midi parse: ", 0), 0u);
    EXPECT_EQ(err(import_file("x", span_of(flhd))), "no FLdt data chunk");
}

TEST(FlpImport, ModChannelTags) {
    struct Case {
        std::string tag;
        bool ok;
        int channels;
    };
    // Digits are bounded as well as parsed: 32 channels are accepted and 33 are not, 6CHN is
    // accepted and 5CHN is not, and a leading zero is refused. A refused tag reports zero
    // channels.
    for (Case c : {Case{"M.K.", true, 4}, Case{"M!K!", true, 4}, Case{"N.T.", true, 4}, Case{"FLT4", true, 4},
                   Case{"FLT8", true, 8}, Case{"CD81", true, 8}, Case{"OCTA", true, 8}, Case{"6CHN", true, 6},
                   Case{"5CHN", false, 0}, Case{"12CH", true, 12}, Case{"32CN", true, 32}, Case{"33CH", false, 0},
                   Case{"01CH", false, 0}, Case{"ABCD", false, 0}}) {
        std::string mod(1084, '\0');
        mod.replace(1080, 4, c.tag);
        auto [accepted, n] = detect_mod_channels(span_of(mod));
        EXPECT_EQ(accepted, c.ok) << c.tag;
        EXPECT_EQ(n, c.channels) << c.tag;
        // One byte less cuts into the tag at 1080, so detection must refuse the data whatever the
        // tag was.
        EXPECT_FALSE(detect_mod_channels(span_of(mod.substr(0, 1083))).first);
    }
}

TEST(FlpImport, TempoEvents) {
    struct Case {
        std::string name;
        std::function<void(FlpBuilder&)> events;
        std::optional<double> bpm;
    };
    // Event 66 holds whole beats per minute and event 156 thousandths, so 128500 means 128.5. The
    // first coarse value wins over a later one, and a fine value wins over a coarse one in either
    // order. 500000 would be 500 bpm and is dropped, leaving no tempo.
    std::vector<Case> cases = {
        {"two coarse", [](FlpBuilder& b) { b.word(66, 140).word(66, 90); }, 140.0},
        {"fine after coarse", [](FlpBuilder& b) { b.word(66, 140).dword(156, 128500); }, 128.5},
        {"coarse after fine", [](FlpBuilder& b) { b.dword(156, 128500).word(66, 140); }, 128.5},
        {"too fast", [](FlpBuilder& b) { b.dword(156, 500000); }, std::nullopt},
        {"none", [](FlpBuilder&) {}, std::nullopt},
    };
    for (const Case& c : cases) {
        FlpBuilder b = one_note();
        c.events(b);
        ImportResult r = ok(read(b));
        EXPECT_EQ(r.tempo_bpm, c.bpm) << c.name;
        // A tempo that was found also appears as a single entry in the tempo map; without one the
        // map stays empty.
        EXPECT_EQ(r.tempo_map.size(), c.bpm ? 1u : 0u) << c.name;
    }
}

TEST(FlpImport, NotesAreClampedAndChannelsNamed) {
    FlpBuilder b;
    // The first note breaks three limits at once: zero length, key 130 and velocity 0. It is kept
    // with the smallest length, the top key and a small audible velocity.
    b.channel(0, 2).pattern(1).notes({{0, 0, 130, 0, 0}, {96, 96, 60, 0, 127}, {0, 96, 61, 7, 100}});
    ImportResult r = ok(read(b));
    ASSERT_EQ(r.tracks.size(), 1u);
    const ImportedTrack& t = r.tracks[0];
    // A channel without a text event is named by its number plus one, so channel 0 becomes
    // "Channel 1", and it still counts as named.
    EXPECT_EQ(t.name, "Channel 1");
    EXPECT_FLOAT_EQ(t.level, 0.9f);
    EXPECT_TRUE(t.named);
    ASSERT_EQ(t.notes.size(), 2u);  // the note on channel 7 has no channel record
    EXPECT_EQ(t.notes[0].key, 127);
    EXPECT_DOUBLE_EQ(t.notes[0].len, 0.03);
    EXPECT_FLOAT_EQ(t.notes[0].vel, 0.05f);
    EXPECT_FLOAT_EQ(t.notes[1].vel, 1.0f);
    EXPECT_DOUBLE_EQ(t.notes[1].start, 1.0);
    EXPECT_DOUBLE_EQ(r.length_beats, 2.0);
}

TEST(FlpImport, PatternsEndToEndWithoutPlaylist) {
    FlpBuilder b;
    // The first pattern holds 3 beats of notes but takes up 4, so the second starts at beat 4. Its
    // 9-beat note then ends at 13, and the song length is that end, not rounded up to a bar.
    b.channel(0, 2).pattern(1).notes({{0, 3 * 96, 60, 0}}).pattern(2).notes({{0, 9 * 96, 62, 0}});
    ImportResult r = ok(read(b));
    const auto& n = r.tracks[0].notes;
    ASSERT_EQ(n.size(), 2u);
    EXPECT_DOUBLE_EQ(n[0].start, 0.0);
    EXPECT_DOUBLE_EQ(n[1].start, 4.0);  // after the first pattern's 4 beats
    EXPECT_DOUBLE_EQ(r.length_beats, 13.0);
}

TEST(FlpImport, ClipRepetitionsAndCuts) {
    struct Case {
        double clip_beats;
        std::size_t first_notes;  // notes of key 60 placed
    };
    // A 4-beat pattern with notes at beats 0 and 3, 1000 ticks a beat.
    for (Case c : {Case{8.0, 2}, Case{8.002, 2}, Case{10.0, 1}, Case{4000.0, 256}, Case{2.0, 1}}) {
        // 1000 ticks a beat lets 8.002 beats be written as exactly 8002 ticks.
        FlpBuilder b(1000);
        b.channel(0, 2).pattern(1).notes({{0, 500, 60, 0}, {3000, 500, 61, 0}});
        b.playlist({{0, 0x5001, static_cast<std::uint32_t>(std::lround(c.clip_beats * 1000))}});
        ImportResult r = ok(read(b));
        std::size_t n60 = 0;
        // Key 60 sounds once per pass of the pattern, so counting it counts the passes. 8 beats
        // give two, and an excess of 2 ticks does not start a third. 10 beats is no whole multiple
        // of 4 and gives one pass. 4000 beats would be 1000 passes and stops at 256.
        for (const Note& n : r.tracks[0].notes) n60 += n.key == 60;
        EXPECT_EQ(n60, c.first_notes) << c.clip_beats;
        // The 2-beat clip ends before the note at beat 3, which must be gone, not moved or
        // shortened.
        if (c.clip_beats == 2.0) {
            EXPECT_EQ(r.tracks[0].notes.size(), 1u);
        }
    }
}

TEST(FlpImport, ChannelsBecomeDrumsOrInstruments) {
    FlpBuilder b;
    b.channel(0, 2).text(192, "kick");
    b.channel(1, 2).text(201, "FPC");
    // The file need not exist: no project path is given, and the name within the path is enough to
    // pick the drum.
    b.channel(2, 0).text(196, "C:\\nowhere\\snare 01.wav");
    b.channel(3, 2).text(192, "sub bass").text(201, "3x Osc");
    // The kick on channel 0 starts a beat after the others, so the order checked below shows that
    // start time is compared before channel number.
    b.pattern(1).notes({{96, 48, 50, 0}, {0, 48, 40, 1}, {0, 48, 41, 2}, {0, 48, 30, 3}});
    ImportResult r = ok(read(b));
    ASSERT_EQ(r.tracks.size(), 2u);
    const ImportedTrack& drums = r.tracks[0];
    EXPECT_EQ(drums.name, "Drums");
    EXPECT_FALSE(drums.melodic);
    // Channels count from zero here, so 9 is MIDI channel 10, the percussion channel of General
    // MIDI.
    EXPECT_EQ(drums.channel, 9);
    ASSERT_EQ(drums.notes.size(), 3u);
    // Sorted by start; equal starts in channel order.
    EXPECT_EQ(drums.notes[0].key, 40);  // plug-in drums keep their keys
    EXPECT_EQ(drums.notes[1].key, 38);  // the sample path names a snare
    EXPECT_EQ(drums.notes[2].key, 36);  // the kick channel
    EXPECT_EQ(r.tracks[1].name, "sub bass");
    EXPECT_EQ(r.tracks[1].program, 38);
    EXPECT_EQ(r.tracks[1].fl_plugin, "3x Osc");
    EXPECT_EQ(r.tracks[1].channel, 0);
}

TEST(FlpImport, InstrumentProgramsAndDrumKeys) {
    struct Prog {
        std::string name;
        int program;
    };
    // "zzz" holds no instrument word and ends up on 81, the same program as "lead". Capitals in
    // "Strings" and "Bell" do not stop a match.
    for (Prog c : {Prog{"sub bass", 38}, Prog{"lead", 81}, Prog{"e piano", 0}, Prog{"rhodes", 4},
                   Prog{"deep pad", 4}, Prog{"zzz", 81}, Prog{"Strings", 48}, Prog{"Bell", 9}})
        EXPECT_EQ(instrument_program(c.name, "3x Osc"), c.program) << c.name;
    struct Drum {
        std::string name;
        std::optional<std::uint8_t> key;
    };
    // The qualified names must win over the plain word inside them: "open hat" gives 46 where
    // "hat" gives 42, and the three toms get three different keys. A name that is no drum gives no
    // key.
    for (Drum c : {Drum{"open hat", 46}, Drum{"hat", 42}, Drum{"floor tom", 41}, Drum{"tom hi", 48},
                   Drum{"tom", 45}, Drum{"rimshot", 37}, Drum{"BD", 36}, Drum{"Clap 2", 39}, Drum{"ride", 51},
                   Drum{"piano", std::nullopt}})
        EXPECT_EQ(drum_key(c.name), c.key) << c.name;
}

TEST(FlpImport, TextDecoding) {
    // The explicit length is needed because the literal contains zero bytes, at which a plain
    // conversion to std::string would stop.
    std::string utf16 = std::string("L\0e\0d\0\0\0", 8);
    EXPECT_EQ(decode_text(span_of(utf16)), "Led");
    // A lone E9 byte is not valid UTF-8, so it is read as a single-byte character and comes out as
    // the two bytes C3 A9.
    EXPECT_EQ(decode_text(span_of(std::string("\x43\x61\x66\xE9", 4))), "Caf\xC3\xA9");
    EXPECT_EQ(decode_text(span_of(std::string("A"))), "A");
    // Control characters are stripped from the ends together with the spaces.
    EXPECT_EQ(decode_text(span_of(std::string("\x01 Pad \x7F", 7))), "Pad");
    // The literal is split before B because a hex escape would otherwise take the B in as another
    // digit. The lone surrogate must become the replacement character, EF BF BD, without
    // swallowing the letter after it.
    std::string lone = std::string("A\0\x00\xD8" "B\0", 6);  // a high surrogate without its partner
    EXPECT_EQ(decode_text(span_of(lone)), "A\xEF\xBF\xBD" "B");
}

TEST(FlpImport, SamplesAndAudioClips) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that happen at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("tovu-flp-test-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Samples");
    std::ofstream(dir / "Samples" / "loop.wav") << "x";
    std::ofstream(dir / "hit.wav") << "x";
    std::string project = (dir / "song.flp").string();

    FlpBuilder b;
    // The stored folder is not where the file lies now. The importer has to find it by file name
    // in the Samples folder next to the project.
    b.channel(0, 4).text(192, "Loop").text(196, "D:\\old\\loop.wav");
    b.channel(1, 0).text(192, "Hit").text(196, "hit.wav");
    b.channel(2, 4).text(196, "missing.wav");
    b.pattern(1).notes({{0, 48, 60, 1}, {192, 48, 60, 1}});
    // Pattern 1 fills the first four beats. Channel 0 is then placed as a clip at beats 4 and 8,
    // and channel 2, whose file is missing, at 0. The last clip ends at beat 9, which gives the
    // song length.
    b.playlist({{0, 0x5001, 384}, {384, 0, 96}, {768, 0, 96}, {0, 2, 96}});
    ImportResult r = ok(read(b, project));
    // The channel with the missing file produces no track and no error as long as something else
    // could be imported.
    ASSERT_EQ(r.tracks.size(), 2u);
    EXPECT_EQ(r.tracks[0].name, "Loop");
    ASSERT_EQ(r.tracks[0].audio_clips.size(), 2u);
    EXPECT_DOUBLE_EQ(r.tracks[0].audio_clips[1].first, 8.0);
    EXPECT_EQ(r.tracks[0].audio_clips[0].second, (dir / "Samples" / "loop.wav").string());
    EXPECT_EQ(r.tracks[1].name, "Hit");
    ASSERT_EQ(r.tracks[1].audio_clips.size(), 2u);  // one per note
    // With its file found, the sampler channel's notes turn into audio clips and are not kept as
    // notes too.
    EXPECT_TRUE(r.tracks[1].notes.empty());
    EXPECT_DOUBLE_EQ(r.length_beats, 9.0);

    FlpBuilder only_missing;
    // With nothing else to import, the missing file becomes an error that gives the number of such
    // samples.
    only_missing.channel(0, 4).text(196, "gone.wav").playlist({{0, 0, 96}});
    EXPECT_EQ(err(read(only_missing, project)), "the project only uses samples that could not be found (1)");
    fs::remove_all(dir);
}

TEST(FlpImport, DataLengthPastEndAndDamagedStream) {
    FlpBuilder b = one_note();
    // The declared length is far larger than the events present, so reading must end where the
    // file does and still keep the note.
    ImportResult r = ok(read_flp(span_of(b.bytes(1'000'000)), std::nullopt));
    EXPECT_EQ(r.tracks.size(), 1u);
    // A length that runs past the end stops the walk but keeps what came before.
    std::string damaged = b.bytes() + std::string("\xC0\xFF\xFF\xFF\xFF\x0F", 6);
    EXPECT_EQ(ok(read_flp(span_of(damaged), std::nullopt)).tracks.size(), 1u);
}

TEST(FlpAutomation, LanesFromClipPlacements) {
    FlpBuilder b;
    // Each distance counts from the point before, so the points lie at beats 0, 2 and 6 of the
    // clip.
    b.channel(4, 5).data(234, FlpBuilder::auto_points({{0, 0}, {2, 1}, {4, 0}}, 3));
    b.channel(5, 5).text(192, "Sytrus - Filter Cutoff - extra").data(234, FlpBuilder::auto_points({{5, 1.7}}, 1));
    b.channel(6, 5).text(192, "Cutoff").data(234, FlpBuilder::auto_points({{0, -0.5}}, 1));
    b.playlist({{8 * 96, 4, 4 * 96}, {0, 5, 4 * 96}, {0, 6, 96}});
    auto lanes = read_flp_automation(span_of(b.bytes()));
    // Channel 4 comes first although its clip starts latest, so lanes are not ordered by start
    // time.
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].name, "Automation 5");
    ASSERT_EQ(lanes[0].points.size(), 3u);
    EXPECT_DOUBLE_EQ(lanes[0].points[0].first, 8.0);
    EXPECT_DOUBLE_EQ(lanes[0].points[1].first, 10.0);
    EXPECT_DOUBLE_EQ(lanes[0].points[2].first, 12.0);
    // The clip lasts 4 beats while its last point lies at 6. The lane is closed at the clip's end,
    // beat 12 of the song, with the value halfway from 1 to 0.
    EXPECT_FLOAT_EQ(lanes[0].points[2].second, 0.5f);
    // Channel 5's only point lies beyond its placement: no lane.
    EXPECT_EQ(lanes[1].target, "");
    // A name without " - " is taken whole as the parameter, which leaves the target empty.
    EXPECT_EQ(lanes[1].parameter, "Cutoff");
    EXPECT_FLOAT_EQ(lanes[1].points[0].second, 0.0f);

    FlpBuilder split;
    // Only the first " - " splits target from parameter; the second stays in the parameter's name.
    // The value 1.7 is clamped to 1.
    split.channel(0, 5).text(192, "Sytrus - Filter Cutoff - x").data(234, FlpBuilder::auto_points({{0, 1.7}}, 1));
    split.playlist({{0, 0, 96}});
    auto s = read_flp_automation(span_of(split.bytes()));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].target, "Sytrus");
    EXPECT_EQ(s[0].parameter, "Filter Cutoff - x");
    EXPECT_FLOAT_EQ(s[0].points[0].second, 1.0f);
}

TEST(FlpAutomation, BadPointEventsAreIgnored) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        std::string payload;
    };
    std::vector<Case> cases = {
        {"no points", FlpBuilder::auto_points({}, 0)},
        {"too many", FlpBuilder::auto_points({{0, 0.2}}, 100000)},
        {"short payload", FlpBuilder::auto_points({{0, 0.2}}, 2)},
        {"far distance", FlpBuilder::auto_points({{1000000.0, 0.2}}, 1)},
        {"negative distance", FlpBuilder::auto_points({{-1.0, 0.2}}, 1)},
        {"infinite value", FlpBuilder::auto_points({{0, inf}}, 1)},
        {"payload under 21 bytes", std::string(20, '\0')},
    };
    for (const Case& c : cases) {
        FlpBuilder b;
        // The valid event comes first and the bad one follows on the same channel, so a reader
        // that cleared its points before checking the new payload would fail.
        b.channel(0, 5).data(234, FlpBuilder::auto_points({{0, 0.25}}, 1)).data(234, c.payload);
        b.playlist({{0, 0, 96}});
        auto lanes = read_flp_automation(span_of(b.bytes()));
        ASSERT_EQ(lanes.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(lanes[0].points[0].second, 0.25f) << c.name;  // the earlier points stand
    }
}

TEST(FlpAutomation, PlaylistOfSeventyBytes) {
    // One 60-byte record and 10 spare bytes make 70, which is a multiple of neither 32 nor 60. The
    // flag decides whether such a remainder is ignored or the whole playlist refused.
    std::string p = FlpBuilder::playlist_records({{0, 0x5001, 96}}, 60) + std::string(10, '\0');
    std::vector<Placement> loose, strict;
    read_playlist(span_of(p), false, loose);
    read_playlist(span_of(p), true, strict);
    EXPECT_EQ(loose.size(), 1u);
    EXPECT_TRUE(strict.empty());
    // Four bytes are too few for a header, and this reader answers with no lanes, not with an
    // error text.
    EXPECT_TRUE(read_flp_automation(span_of(std::string("FLhd"))).empty());
}

TEST(FlpAutomation, AliasTokensAndResolution) {
    using V = std::vector<std::string>;
    EXPECT_EQ(param_alias_tokens("Mod X"), V{"cutoff"});
    EXPECT_EQ(param_alias_tokens("Filter Cutoff"), V{"cutoff"});
    EXPECT_EQ(param_alias_tokens("Res Q"), V{"reso"});
    EXPECT_EQ(param_alias_tokens("Amp Attack Time"), V{"attack"});
    struct Case {
        std::string requested;
        V params;
        std::optional<std::string> want;
    };
    // An exact name is preferred to a longer one that contains it, wherever it stands in the list.
    // "vol", "pan" and "bend" are returned even though the parameter list lacks them, but "Master
    // Volume" takes "gain" when that is on offer. A request without an alias gives nothing.
    std::vector<Case> cases = {
        {"Filter Cutoff", {"cutoff", "fx cutoff", "resonance"}, "cutoff"},
        {"Filter Cutoff", {"fx cutoff", "cutoff"}, "cutoff"},
        {"Filter Cutoff", {"sub cutoff", "cutoff"}, "cutoff"},
        {"Volume", {"cutoff", "reso"}, "vol"},
        {"Master Volume", {"cutoff", "gain"}, "gain"},
        {"Pan", {"cutoff"}, "pan"},
        {"Fine Tune", {"cutoff"}, "bend"},
        {"Wobble", {"cutoff"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_param_aliases(c.requested, c.params), c.want) << c.requested;
}

TEST(FlpAutomation, LaneTargetsAndParameters) {
    // names and plugins run in parallel: the same index means the same track in both.
    std::vector<std::string> names = {"Lead", "Bass Line", "Pad"};
    std::vector<std::string> plugins = {"Sytrus", "3x Osc", "Sytrus"};
    struct Case {
        std::string target;
        std::optional<std::size_t> track;
    };
    // Matching ignores case and outer spaces and accepts a part in either direction: "bass" lies
    // within "Bass Line", and "Pad synth" contains "Pad". Two tracks use Sytrus, and the first one
    // is taken. An empty target must match nothing.
    for (const Case& c : {Case{" lead ", 0}, Case{"SYTRUS", 0}, Case{"3x osc", 1}, Case{"bass", 1},
                          Case{"Pad synth", 2}, Case{"", std::nullopt}, Case{"drums", std::nullopt}})
        EXPECT_EQ(find_lane_track(names, plugins, c.target), c.track) << c.target;
    AutomationLaneImport lane;
    lane.name = "Sytrus - Filter Cutoff";
    lane.parameter = "Filter Cutoff";
    std::vector<std::string> params = {"reso", "cutoff"};
    EXPECT_EQ(lane_parameter(lane, params), "cutoff");
    lane.parameter = "Wobble";
    lane.name = "Sytrus - Wobble";
    // When no alias fits, the result is "fl:" plus the lane's full name, so the lane keeps a
    // distinct parameter name instead of being dropped.
    EXPECT_EQ(lane_parameter(lane, params), "fl:Sytrus - Wobble");
}

}  // namespace
}  // namespace tovu::daw::flp
