/*
 * Builds small projects, has them written as stem bundles into a temporary directory and reads the
 * files back. The stem files must be in place before write_stems_bundle runs; it adds the MIDI
 * files, instruments, params.json, the README and the project file around them. Its result is a
 * variant: index 0 holds a summary line, index 1 an error text. The sanitizing and README
 * functions are also tested directly, without touching the disk.
 */
#include "daw/bundle/stems_bundle.h"
#include "daw/inst/instrument_factory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "json/value.h"
#include "test_files.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

using test::slurp;

// Owns one test's directory from construction to destruction. The tag keeps tests apart and the
// process id keeps parallel runs apart; leftovers under the same name are removed first. Only
// audio/ is created, so midi/ and instruments/ have to come from the bundle writer.
struct BundleDir {
    fs::path dir;
    explicit BundleDir(const std::string& tag) {
        dir = fs::temp_directory_path() / ("tovu-bundle-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "audio");
    }
    ~BundleDir() { fs::remove_all(dir); }
    // Writes a short text and not playable audio; the tests need the file only to exist. The
    // parent directory must already be there, since the stream does not create it and a failed
    // open goes unreported.
    void stem(const std::string& rel) { std::ofstream(dir / rel) << "RIFF stem " << rel; }
};

// An empty kind still gets a synth instrument, but instrument_kind stays empty, which is how the
// tests cover a track without an explicit kind. Without notes the clip is empty, and the layout
// test expects no MIDI file for such a track.
Track inst_track(std::string name, std::string kind, bool with_notes) {
    Track t = track_new(std::move(name), false, 0, make_instrument(kind.empty() ? "synth" : kind, 48000.0f));
    t.instrument_kind = kind;
    Clip c = clip_new("c", 16, 4);
    if (with_notes) {
        Note n;
        n.start = 0;
        n.len = 1;
        c.notes.push_back(n);
    }
    t.clips.push_back(std::move(c));
    return t;
}

TEST(StemsBundle, SanitizedNames) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {Case{"Lead / Solo #2", "Lead _ Solo _2"}, Case{"  Pad  ", "Pad"}, Case{"???", "___"},
                          Case{"", "track"}, Case{"   ", "track"}, Case{"Bass-1_x", "Bass-1_x"},
                          Case{"Caf\xC3\xA9 \xE9\x9F\xB3", "Caf\xC3\xA9 \xE9\x9F\xB3"}})
        EXPECT_EQ(sanitize_file_name(c.in), c.out) << c.in;
}

TEST(StemsBundle, AllAudioTracks) {
    BundleDir b("audio");
    Project p = project_new();
    for (int i = 0; i < 2; ++i) {
        Track t = track_new("A" + std::to_string(i), true, 0, nullptr);
        p.tracks.push_back(std::move(t));
        // File numbers start at 1 and track indices at 0, so audio/01.wav belongs to track 0 in
        // the list passed below.
        b.stem("audio/0" + std::to_string(i + 1) + ".wav");
    }
    auto r = write_stems_bundle(b.dir.string(), p, {{"audio/01.wav", 0}, {"audio/02.wav", 1}}, 0, 8, 1.0, 48000);
    // This must stop the test on failure, because std::get<0> on the error alternative would
    // throw. The streamed std::get<1> is evaluated only when the assertion fails.
    ASSERT_EQ(r.index(), 0u) << std::get<1>(r);
    EXPECT_EQ(std::get<0>(r), "2 stems, 0 MIDI files, 0 instruments");
    // Both directories are created even with nothing to put in them, and without instrument tracks
    // not even project.mid is written.
    EXPECT_TRUE(fs::is_empty(b.dir / "midi"));
    EXPECT_TRUE(fs::is_empty(b.dir / "instruments"));
    EXPECT_TRUE(fs::exists(b.dir / "project.dawproject"));
    EXPECT_TRUE(fs::exists(b.dir / "README.txt"));
}

// Covers the track variants side by side: a default synth with notes, two tracks sharing one
// soundfont, one whose soundfont does not exist, and an audio track. The bundle starts at beat 16,
// so beats in params.json shift by that much.
TEST(StemsBundle, LayoutParamsAndReadme) {
    BundleDir b("layout");
    fs::path font = b.dir / "fonts-src" / "Piano.sf2";
    fs::create_directories(font.parent_path());
    std::ofstream(font) << "sf2";
    Project p = project_new();
    p.name = "Demo";
    p.tempo_map = {{16, 100}, {20, 110}};
    p.tracks.push_back(inst_track("Lead / Solo #2", "", true));
    Track sf_a = inst_track("Keys", "sf2", true);
    sf_a.patch = font.string();
    Track sf_b = inst_track("Keys 2", "sf2", false);
    sf_b.patch = font.string();
    Track sf_gone = inst_track("Old", "sf2", false);
    sf_gone.patch = (b.dir / "missing.sf2").string();
    p.tracks.push_back(std::move(sf_a));
    p.tracks.push_back(std::move(sf_b));
    p.tracks.push_back(std::move(sf_gone));
    p.tracks.push_back(track_new("Vox", true, 0, nullptr));
    p.tracks[0].level = 0.8f;
    p.routes.push_back({RouteKind::Duck, 0, 1, 0.5f, {36}});
    b.stem("audio/01.wav");
    auto r = write_stems_bundle(b.dir.string(), p, {{"audio/01.wav", 0}}, 16, 32, 1.0, 48000);
    ASSERT_EQ(r.index(), 0u) << std::get<1>(r);
    // The two MIDI files are those of the tracks with notes; project.mid is written too but not
    // counted.
    EXPECT_EQ(std::get<0>(r), "1 stems, 2 MIDI files, 3 instruments");
    EXPECT_TRUE(fs::exists(b.dir / "midi" / "project.mid"));
    EXPECT_TRUE(fs::exists(b.dir / "midi" / "01 Lead _ Solo _2.mid"));
    EXPECT_TRUE(fs::exists(b.dir / "midi" / "02 Keys.mid"));
    EXPECT_FALSE(fs::exists(b.dir / "midi" / "03 Keys 2.mid"));
    EXPECT_TRUE(fs::exists(b.dir / "instruments" / "Piano.sf2"));
    std::string patch = slurp(b.dir / "instruments" / "01 Lead _ Solo _2.tovu");
    EXPECT_NE(patch.find("type = synth"), std::string::npos) << patch;

    std::string params = slurp(b.dir / "params.json");
    EXPECT_NE(params.back(), '\n');
    json::Value v = json::parse(params);
    EXPECT_EQ(v.find("format")->as_string(), "TovuDesk stems bundle 1");
    EXPECT_NE(params.find("\"bpm\": 120.0"), std::string::npos);
    const auto& tm = v.find("tempo_map")->items();
    ASSERT_EQ(tm.size(), 2u);
    EXPECT_EQ(tm[0].items()[0].as_double(), 0.0);
    // Tempo changes are stored relative to the start of the bundle: the one at beat 20 lands at 20
    // - 16 = 4.
    EXPECT_EQ(tm[1].items()[0].as_double(), 4.0);
    const auto& tracks = v.find("tracks")->items();
    ASSERT_EQ(tracks.size(), 5u);
    EXPECT_EQ(tracks[0].find("instrument")->as_string(), "");
    EXPECT_EQ(tracks[0].find("stem")->as_string(), "audio/01.wav");
    EXPECT_EQ(tracks[0].find("midi")->as_string(), "midi/01 Lead _ Solo _2.mid");
    // The level is a float, and 0.8f widened to double differs from 0.8, so the expected value
    // takes the same path. The JSON must carry enough digits to restore it exactly.
    EXPECT_EQ(tracks[0].find("volume")->as_double(), double(0.8f));
    EXPECT_EQ(tracks[1].find("patch")->as_string(), "instruments/Piano.sf2");
    EXPECT_EQ(tracks[2].find("patch")->as_string(), "instruments/Piano.sf2");
    // A missing soundfont does not fail the bundle: there is no copied patch to point to, but the
    // original path is still recorded.
    EXPECT_TRUE(tracks[3].find("patch")->is_null());
    EXPECT_EQ(tracks[3].find("soundfont")->as_string(), (b.dir / "missing.sf2").string());
    EXPECT_EQ(tracks[4].find("kind")->as_string(), "audio");
    EXPECT_TRUE(tracks[4].find("soundfont")->is_null());
    const json::Value& route = v.find("routes")->items()[0];
    EXPECT_EQ(route.find("kind")->as_string(), "duck");
    // Routes name tracks by number from 1, so the route from index 0 to index 1 reads 1 to 2.
    EXPECT_EQ(*route.find("from")->as_int64(), 1);
    EXPECT_EQ(*route.find("to")->as_int64(), 2);
    // Keys in byte order in every object.
    for (const json::Value* obj : std::vector<const json::Value*>{&v, &tracks[0], &route}) {
        std::vector<std::string> keys;
        for (const auto& [k, val] : obj->members()) keys.push_back(k);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }

    std::string readme = slurp(b.dir / "README.txt");
    // The inner find gives the first newline and the outer one the second; the final + 1 keeps
    // that newline, so exactly the title and the rule are compared.
    EXPECT_EQ(readme.substr(0, readme.find('\n', readme.find('\n') + 1) + 1),
              "Demo - stems bundle from TovuDesk\n======================================\n");
    EXPECT_NE(readme.find("Tempo: 120.00 BPM, 4/4 (with 2 tempo changes - see the MIDI tempo track). Every file "
                          "starts at the same point (beat 16), so drop them all at bar 1.\n"),
              std::string::npos);
    EXPECT_NE(readme.find("one WAV stem per track (1), each"), std::string::npos);
}

// Pins the order of writing: MIDI and params.json come before the stem is found missing, the
// project file after. A failed call therefore leaves a partial bundle behind.
TEST(StemsBundle, MissingStemFailsAfterMidiAndParams) {
    BundleDir b("missing");
    Project p = project_new();
    p.tracks.push_back(inst_track("Bass", "", true));
    auto r = write_stems_bundle(b.dir.string(), p, {{"audio/gone.wav", 0}}, 0, 4, 0, 48000);
    ASSERT_EQ(r.index(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test: the error must
    // begin with the path of the stem.
    EXPECT_EQ(std::get<1>(r).rfind("audio/gone.wav: ", 0), 0u) << std::get<1>(r);
    EXPECT_TRUE(fs::exists(b.dir / "params.json"));
    EXPECT_TRUE(fs::exists(b.dir / "midi" / "01 Bass.mid"));
    EXPECT_FALSE(fs::exists(b.dir / "project.dawproject"));
}

// The rule under the title keeps its length however long the name is. A start at beat 0 is not
// mentioned, while 16.5 is printed with its fraction.
TEST(StemsBundle, ReadmeWithoutChangesOrStartBeat) {
    Project p = project_new();
    p.name = "A very long project name that is longer than the rule";
    std::string r = bundle_readme_text(p, 0, 3);
    EXPECT_NE(r.find("\n======================================\n\nTempo: 120.00 BPM, 4/4. Every file starts at the "
                     "same point, so drop them all at bar 1.\n\n"),
              std::string::npos);
    EXPECT_NE(bundle_readme_text(p, 16.5, 0).find("(beat 16.5)"), std::string::npos);
    const std::string last = "if one rejects it, the WAV + MIDI route above always works.\n";
    EXPECT_EQ(r.substr(r.size() - last.size()), last);
}

}  // namespace
}  // namespace tovu::daw
