/*
 * Checks that projects survive the trip to disk and back, using real files in a temporary folder
 * that is made and removed around each fixture test. Saving turns a project into a document,
 * gathers outside media into the project's folder and writes side files for MIDI and patches;
 * loading parses the document, fills an audio cache and rebuilds the project while repairing bad
 * values. Calls that can fail hand back an optional error, so a false result means success. The
 * closing tests cover the sampler patch text, which is embedded as a string in a track's
 * configuration.
 */
#include "daw/inst/instrument_factory.h"
#include "daw/project/audio_load.h"
#include "daw/project/convert.h"
#include "daw/project/load.h"
#include "daw/project/save.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "test_files.h"

namespace tovu::daw {
namespace {

namespace fs = std::filesystem;

using test::slurp;

// Creates the missing parent folders first. The stream closes on return, so the bytes are on disk
// before the caller reads or copies the file.
void write_file_in(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A 16-bit stereo WAV file of `frames` frames whose samples start at `seed`.
std::string wav_bytes(int frames, int seed, int channels = 2) {
    // WAV headers and samples are little-endian, so values are pushed byte by byte, lowest first,
    // whatever the byte order of the machine.
    auto le32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto le16 = [](std::string& s, std::uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    };
    std::string data;
    // Sample i is (seed + i) × 100. Two files with equal frame counts but different seeds
    // therefore have the same size and different bytes, which is what the name clash tests need.
    for (int i = 0; i < frames * channels; ++i) le16(data, static_cast<std::uint16_t>((seed + i) * 100));
    std::string s = "RIFF";
    // The RIFF size leaves out the first eight bytes of the file: 44 header bytes minus 8 is 36,
    // plus the samples. For 64 stereo frames that is 36 + 256 = 292.
    le32(s, static_cast<std::uint32_t>(36 + data.size()));
    s += "WAVEfmt ";
    le32(s, 16);
    le16(s, 1);
    le16(s, static_cast<std::uint16_t>(channels));
    le32(s, 48000);
    // Bytes per second: rate times two bytes per sample times channels. The block size written
    // next is the same product without the rate.
    le32(s, 48000 * 2 * channels);
    le16(s, static_cast<std::uint16_t>(2 * channels));
    le16(s, 16);
    s += "data";
    le32(s, static_cast<std::uint32_t>(data.size()));
    return s + data;
}

// Gives each test a folder named after it, so tests do not see each other's files.
class ProjectFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) /
               ("tovu_project_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left; stale copies would change the
        // names that gathering picks.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// Sets the optional per-note fields as well as a three-point and a one-point curve, so that a
// field dropped while saving or loading shows up in the round trip.
Note expressive_note(double start, std::uint8_t key) {
    Note n;
    n.start = start;
    n.len = 0.5;
    n.key = key;
    n.vel = 0.9f;
    n.pan = -0.25f;
    n.cutoff = 0.7f;
    n.reso = 0.1f;
    n.lyric = "la";
    n.bend = {{0, 0}, {0.5f, 2}, {1, -1.5f}};
    n.press = {{0.25f, 0.6f}};
    return n;
}

Project rich_project(const fs::path& media) {
    Project p = project_new();
    // The quotes need escaping in the written JSON, so they test both writer and reader.
    p.name = "Rich \"song\"";
    p.tempo_bpm = 97.5;
    p.tempo_map = {{0, 97.5}, {16, 120}};
    p.master_level = 1.25f;
    p.loop_on = true;
    p.loop_start = 4;
    p.loop_end = 12;
    // The repeated "artist" key is deliberate: metadata is an ordered list of pairs, and merging
    // duplicates would change the saved file. The genre holds a two-byte UTF-8 letter.
    p.meta = {{"artist", "Me"}, {"genre", "\xC3\xA9lectro"}, {"artist", "Other"}};
    p.scenes = {"A", "B"};
    p.slots = {{0, -1}, {1, 0}};
    p.session_only = true;
    p.performance_launch_quantize_beats = 2;
    auto master = fx_slot_new("Limiter", 48000);
    p.master_effects.push_back(std::move(*master));
    auto grain = fx_slot_new("Vizazed Aridizarud", 48000);
    grain->effect->load_text((media / "growl.wav").string());
    p.master_effects.push_back(std::move(*grain));
    auto shaper = fx_slot_new("Volume Shaper", 48000);
    // Changes the curve by a command rather than a parameter, so the change can only survive
    // through the effect's configuration text.
    shaper->effect->command("point", std::vector<double>{3, 0.5}, "");
    p.master_effects.push_back(std::move(*shaper));
    p.master_auto.push_back({"master level", {{0, 0.5f}, {8, 1}}});

    // The colon and question mark are replaced by underscores in side file names, while the track
    // name itself keeps them.
    Track lead = track_new("Lead: Synth?", false, 0x33aaff, make_instrument("synth", 48000));
    lead.instrument_kind = "synth";
    lead.instrument->set_param("cutoff", 0.25f);
    auto verb = fx_slot_new("Reverb", 48000);
    fx_slot_set_param(*verb, 0, 0.33f);
    verb->wet = 0.5f;
    verb->bypass = true;
    lead.effects.push_back(std::move(*verb));
    Clip c = clip_new("Intro", 0, 8);
    c.loop_len = 4;
    c.lyric_text = "la la";
    c.lyric_lang = "en";
    c.tag = "verse";
    c.notes = {expressive_note(0, 60), expressive_note(1, 64)};
    lead.clips.push_back(c);
    lead.session.push_back(clip_new("Loop A", 0, 4));
    lead.session.push_back(clip_new("Loop B", 0, 4));
    lead.auto_lanes.push_back({"cutoff", {{0, 0}, {4, 1}}});
    lead.level = 0.7f;
    lead.pan = 0.3f;
    lead.solo = true;
    p.tracks.push_back(std::move(lead));

    Track vox = track_new("Vox", true, 0xff00ff, nullptr);
    vox.instrument_kind = "";
    AudioSourcePtr src = std::get<AudioSourcePtr>(load_audio_source((media / "take.wav").string()));
    Clip a = clip_new("Take", 2, 4);
    a.audio = AudioClipContent{src, 0.25, 0.8f, -2, 0};
    vox.clips.push_back(a);
    // The arrangement and the session share one audio source, so the saved document should name a
    // single gathered file for both.
    vox.session.push_back(a);
    vox.muted = true;
    p.tracks.push_back(std::move(vox));

    Track chop = track_new("Chop", false, 7, make_instrument("slicer", 48000));
    chop.instrument_kind = "slicer";
    chop.instrument->command("load", {}, (media / "break.wav").string());
    p.tracks.push_back(std::move(chop));

    Track samp = track_new("Keys", false, 9,
                           default_instrument_builders().sampler(48000, "{\"name\":\"k\",\"zones\":[]}", {}));
    samp.instrument_kind = "sampler";
    p.tracks.push_back(std::move(samp));

    Route r;
    r.kind = RouteKind::Duck;
    r.from = 1;
    r.to = 0;
    r.amount = 1.5f;
    r.keys = {36, 38};
    // Routes name tracks by index: this one ducks the lead from the vox, and the next runs from
    // the lead to the chop track.
    p.routes.push_back(r);
    Route s;
    s.kind = RouteKind::Mod;
    s.from = 0;
    s.to = 2;
    p.routes.push_back(s);
    return p;
}

// Opens a document in the order a load needs: parse, work out the base folder, fill the cache,
// then build the project with that same base and cache. The base must come from the document's own
// path, since gathered media are stored relative to it.
Project load_file(const fs::path& path, AudioCache& cache) {
    auto entry = load_project_entry(path.string());
    // The streamed message is evaluated only when the check fails, which is the one case where the
    // entry holds an error string.
    EXPECT_TRUE(std::holds_alternative<ProjectDoc>(entry)) << std::get<std::string>(entry);
    LoadContext ctx;
    ctx.base = project_base_folder(path.string());
    ctx.cache = &cache;
    preload_project_audio(std::get<ProjectDoc>(entry), ctx.base, cache);
    return project_from_doc(std::get<ProjectDoc>(entry), ctx);
}

TEST_F(ProjectFiles, SaveLoadSaveIsTheSameFile) {
    fs::path media = root / "rec";
    write_file_in(media / "take.wav", wav_bytes(64, 1));
    write_file_in(media / "break.wav", wav_bytes(32, 5));
    write_file_in(media / "growl.wav", wav_bytes(256, 7));
    // Accepts worker bodies and drops them, so requests for pitched copies count as started
    // without any background work during the test.
    set_variant_thread_starter([](std::function<void()>) { return true; });
    Project p = rich_project(media);
    fs::path doc = root / "songs" / "a.tovuproj";
    ASSERT_FALSE(save_project(p, doc.string(), true));
    std::string first = slurp(doc);

    AudioCache cache;
    Project loaded = load_file(doc, cache);
    ASSERT_EQ(loaded.tracks.size(), 4u);
    // Saving over the same path makes the second save see media that are already gathered. Byte
    // equality then shows that neither names nor number formats drift from one save to the next.
    ASSERT_FALSE(save_project(loaded, doc.string(), true));
    EXPECT_EQ(slurp(doc), first);
    // The same through the compact layout of an in-memory snapshot.
    std::string snap = serialize_project_doc(project_to_doc(loaded), json::Layout::Compact);
    ParseResult back = parse_project_doc(snap);
    ASSERT_TRUE(back.ok) << back.error;
    // Comparing documents rather than text leaves the different spacing of the compact layout out
    // of the check.
    EXPECT_EQ(back.doc, project_to_doc(loaded));

    // What the document holds.
    ParseResult r = parse_project_doc(first);
    ASSERT_TRUE(r.ok) << r.error;
    const ProjectDoc& d = r.doc;
    EXPECT_EQ(d.tracks[1].clips[0].audio_path, "audio/take.wav");
    EXPECT_EQ(d.tracks[1].session[0].audio_path, "audio/take.wav");
    EXPECT_EQ(d.tracks[1].clips[0].lyric_text, "");
    // The slicer's file is kept in the track's configuration and is gathered under "samples",
    // apart from the clips' "audio" folder.
    EXPECT_EQ(d.tracks[2].config, "samples/break.wav");
    EXPECT_EQ(d.tracks[0].kind, "instrument");
    EXPECT_EQ(d.tracks[1].kind, "audio");
    EXPECT_EQ(d.tracks[0].clips[0].midi_notes[0].bend.size(), 3u);
    EXPECT_EQ(d.tracks[0].effects[0].wet, 0.5f);
    EXPECT_EQ(d.routes[0].kind, "duck");
    // A drawn shaper curve is saved as its configuration and comes back.
    EXPECT_NE(d.master_effects[2].config.find(",0.5000,"), std::string::npos);
    EXPECT_EQ(loaded.master_effects[2].effect->query("config"), d.master_effects[2].config);
    // The grain effect's file is not gathered: its absolute path is stored as the source, and its
    // configuration stays blank.
    EXPECT_EQ(d.master_effects[1].source, (media / "growl.wav").string());
    EXPECT_EQ(d.master_effects[1].config, "");
    EXPECT_EQ(d.routes[0].keys, (std::vector<std::uint8_t>{36, 38}));
    // The sampler patch comes back in its canonical form.
    EXPECT_EQ(d.tracks[3].config.rfind("{\"name\":\"k\",\"zones\":[],\"attack\":0.0,", 0), 0u);
    bool cutoff_saved = false;
    // Exact comparison is fine here, because 0.25 has an exact binary value and passes through
    // text unchanged.
    for (const auto& [n, v] : d.tracks[0].state) cutoff_saved = cutoff_saved || (n == "cutoff" && v == 0.25f);
    EXPECT_TRUE(cutoff_saved);
    EXPECT_EQ(slurp(root / "songs" / "audio" / "take.wav"), wav_bytes(64, 1));
    // Per-track files and the project MIDI file.
    EXPECT_TRUE(fs::exists(root / "songs" / "midi" / "a.mid"));
    // Side file names join the document's stem, a three-digit track number counted from 1, and the
    // cleaned track name.
    EXPECT_TRUE(fs::exists(root / "songs" / "midi" / "a 001 Lead_ Synth_.mid"));
    EXPECT_TRUE(fs::exists(root / "songs" / "patches" / "a 001 Lead_ Synth_.tovu"));
    // Vox is an audio track and gets no MIDI file, but its number is still used up: the chop track
    // after it is 003.
    EXPECT_FALSE(fs::exists(root / "songs" / "midi" / "a 002 Vox.mid"));
    EXPECT_TRUE(fs::exists(root / "songs" / "patches" / "a 003 Chop.tovu"));
    set_variant_thread_starter(nullptr);
}

TEST_F(ProjectFiles, GatheringCopiesOnceAndRenamesClashes) {
    fs::path songs = root / "songs";
    write_file_in(root / "rec" / "take.wav", wav_bytes(64, 1));
    write_file_in(root / "other" / "take.wav", wav_bytes(64, 2));  // same size, other bytes
    write_file_in(root / "rec" / "take", wav_bytes(8, 3));         // no extension
    write_file_in(songs / "stems" / "a.wav", wav_bytes(8, 4));
    ProjectDoc d = project_named("g", 120);
    TrackDoc t;
    t.name = "t";
    t.kind = "audio";
    auto clip = [](std::string path) {
        ClipDoc c;
        c.name = "c";
        c.audio_path = std::move(path);
        return c;
    };
    // One clip for each rule: a plain copy, a clash with different bytes, a repeat of the first
    // file, a name without extension, a file already inside the folder, a relative path, and a
    // file that does not exist.
    t.clips = {clip((root / "rec" / "take.wav").string()), clip((root / "other" / "take.wav").string()),
               clip((root / "rec" / "take.wav").string()), clip((root / "rec" / "take").string()),
               clip((songs / "stems" / "a.wav").string()), clip("audio/relative.wav"),
               clip((root / "missing.wav").string())};
    d.tracks.push_back(t);
    ASSERT_FALSE(gather_media(d, songs.string()));
    const auto& c = d.tracks[0].clips;
    EXPECT_EQ(c[0].audio_path, "audio/take.wav");
    EXPECT_EQ(c[1].audio_path, "audio/take_2.wav");
    EXPECT_EQ(c[2].audio_path, "audio/take.wav");
    // The source has no extension, so its copy is given .wav and then competes for the same names
    // as the other two.
    EXPECT_EQ(c[3].audio_path, "audio/take_3.wav");  // take.wav, take_2.wav hold other bytes
    // A file already under the project folder stays where it is and is merely written as a
    // relative path.
    EXPECT_EQ(c[4].audio_path, "stems/a.wav");
    EXPECT_EQ(c[5].audio_path, "audio/relative.wav");
    // A path that cannot be found is left alone and does not fail the gathering, so the reference
    // is kept.
    EXPECT_EQ(c[6].audio_path, (root / "missing.wav").string());
    EXPECT_EQ(slurp(songs / "audio" / "take_2.wav"), wav_bytes(64, 2));
    EXPECT_FALSE(fs::exists(songs / "stems" / "audio"));

    // Gathering again copies nothing new and gives the same names.
    ProjectDoc again = project_named("g", 120);
    // The document received a copy of t, so t still holds the original absolute paths. This pass
    // must recognise the earlier copies by their contents; going by free names alone would create
    // take_4.wav.
    again.tracks.push_back(t);
    ASSERT_FALSE(gather_media(again, songs.string()));
    EXPECT_EQ(again.tracks[0].clips[1].audio_path, "audio/take_2.wav");
    EXPECT_FALSE(fs::exists(songs / "audio" / "take_4.wav"));

    // "Inside" goes by whole components: /x/songs2 is not inside /x/songs.
    write_file_in(root / "songs2" / "b.wav", wav_bytes(8, 6));
    EXPECT_FALSE(path_inside((root / "songs2" / "b.wav").string(), songs.string()));
    EXPECT_TRUE(path_inside((songs / "stems" / "a.wav").string(), songs.string()));

    // SoundFonts follow the same clash rule.
    write_file_in(root / "sf" / "kit.sf2", "one");
    // Both fonts are three bytes long, so a comparison by size alone would wrongly take them for
    // the same file.
    write_file_in(songs / "soundfonts" / "kit.sf2", "two");
    ProjectDoc s = project_named("s", 120);
    TrackDoc sf;
    sf.name = "sf";
    sf.kind = "instrument";
    sf.instrument = "sf2";
    sf.patch = (root / "sf" / "kit.sf2").string();
    s.tracks.push_back(sf);
    ASSERT_FALSE(gather_media(s, songs.string()));
    EXPECT_EQ(s.tracks[0].patch, "soundfonts/kit_2.sf2");
    EXPECT_EQ(slurp(songs / "soundfonts" / "kit.sf2"), "two");
}

TEST_F(ProjectFiles, AudioCopyFailureFailsTheSaveAndKeepsTheOldFile) {
    fs::path songs = root / "songs";
    fs::path doc = songs / "a.tovuproj";
    write_file_in(doc, "old contents");
    write_file_in(root / "rec" / "take.wav", wav_bytes(8, 1));
    AudioSourcePtr src = std::get<AudioSourcePtr>(load_audio_source((root / "rec" / "take.wav").string()));
    Project p = project_new();
    Track t = track_new("v", true, 0, nullptr);
    Clip c = clip_new("c", 0, 1);
    c.audio = AudioClipContent{src, 0, 1, 0, 0};
    t.clips.push_back(c);
    p.tracks.push_back(std::move(t));
    // "audio" is a file, so nothing can be copied into it.
    write_file_in(songs / "audio", "not a folder");
    // Gathering comes before the document is written, so the failed copy returns an error naming
    // the source file while the previous document is still untouched.
    auto err = save_project(p, doc.string(), true);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->rfind("copy " + (root / "rec" / "take.wav").string() + ": ", 0), 0u) << *err;
    EXPECT_EQ(slurp(doc), "old contents");
    // A save without gathering writes the absolute path and no folders.
    fs::path copy = root / "copy" / "b.tovuproj";
    ASSERT_FALSE(save_project(p, copy.string(), false));
    EXPECT_FALSE(fs::exists(root / "copy" / "midi"));
    EXPECT_NE(slurp(copy).find(src->path()), std::string::npos);
    // A document path in a folder that cannot be made fails with the path.
    auto bad = save_project(p, (songs / "audio" / "x.tovuproj").string(), false);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->rfind((songs / "audio" / "x.tovuproj").string() + ": ", 0), 0u);
}

TEST_F(ProjectFiles, OnlyFilesOfThePreviousSaveAreRemoved) {
    fs::path songs = root / "songs";
    // These user files carry numbers much like the generated ones, so a cleanup that went by the
    // number pattern alone would delete them.
    write_file_in(songs / "midi" / "001 mine.mid", "user file");
    write_file_in(songs / "patches" / "007 keep.tovu", "user patch");
    Project p = project_new();
    Track a = track_new("First", false, 0, make_instrument("synth", 48000));
    a.instrument_kind = "synth";
    Clip c = clip_new("c", 0, 4);
    Note n;
    c.notes.push_back(n);
    a.clips.push_back(c);
    p.tracks.push_back(std::move(a));
    // A name made only of dots has nothing left after trimming and falls back to "track".
    Track b = track_new("...", false, 0, make_instrument("drums", 48000));
    b.instrument_kind = "drums";
    b.clips.push_back(c);
    p.tracks.push_back(std::move(b));
    fs::path doc = songs / "a.tovuproj";
    ASSERT_FALSE(save_project(p, doc.string(), true));
    EXPECT_TRUE(fs::exists(songs / "midi" / "a 001 First.mid"));
    EXPECT_TRUE(fs::exists(songs / "midi" / "a 002 track.mid"));
    // The track is renamed: its old file goes, the user's files stay.
    p.tracks[0].name = "Renamed";
    ASSERT_FALSE(save_project(p, doc.string(), true));
    EXPECT_FALSE(fs::exists(songs / "midi" / "a 001 First.mid"));
    EXPECT_FALSE(fs::exists(songs / "patches" / "a 001 First.tovu"));
    EXPECT_TRUE(fs::exists(songs / "midi" / "a 001 Renamed.mid"));
    EXPECT_EQ(slurp(songs / "midi" / "001 mine.mid"), "user file");
    EXPECT_EQ(slurp(songs / "patches" / "007 keep.tovu"), "user patch");
    EXPECT_EQ(track_file_base("Lead: Synth?"), "Lead_ Synth_");
    EXPECT_EQ(track_file_base("..."), "track");
    // Outer spaces are trimmed, then two characters are replaced: the control byte 0x01, and
    // U+0085, a control character that takes two bytes in UTF-8. Each gives one underscore, so
    // replacing byte by byte would give one too many.
    EXPECT_EQ(track_file_base(" a\x01\xC2\x85 "), "a__");
    EXPECT_EQ(track_file_base("  .x. "), "x");
}

// Projects saved into one folder share "midi" and "patches": each keeps its
// own files, and a later save of one removes none of the other's.
TEST_F(ProjectFiles, ProjectsInOneFolderKeepTheirOwnSideFiles) {
    fs::path songs = root / "songs";
    // The key is the only difference between the two projects' notes, so unequal MIDI files show
    // which project wrote them.
    auto one_track = [](const char* track, int key) {
        Project p = project_new();
        Track t = track_new(track, false, 0, make_instrument("drums", 48000));
        t.instrument_kind = "drums";
        Clip c = clip_new("c", 0, 4);
        Note n;
        n.key = static_cast<std::uint8_t>(key);
        c.notes.push_back(n);
        t.clips.push_back(c);
        p.tracks.push_back(std::move(t));
        return p;
    };
    ASSERT_FALSE(save_project(one_track("Drums", 36), (songs / "beat1.tovuproj").string(), true));
    const std::string first_song = slurp(songs / "midi" / "beat1.mid");
    const std::string first_track = slurp(songs / "midi" / "beat1 001 Drums.mid");
    ASSERT_FALSE(first_track.empty());
    ASSERT_FALSE(save_project(one_track("Drums", 38), (songs / "beat2.tovuproj").string(), true));
    // The second save is the one that matters: beat2 now has side files from a previous save to
    // clean up, and beat1's files in the same folders must survive that.
    ASSERT_FALSE(save_project(one_track("Drums", 38), (songs / "beat2.tovuproj").string(), true));
    EXPECT_EQ(slurp(songs / "midi" / "beat1.mid"), first_song);
    EXPECT_EQ(slurp(songs / "midi" / "beat1 001 Drums.mid"), first_track);
    EXPECT_TRUE(fs::exists(songs / "patches" / "beat1 001 Drums.tovu"));
    EXPECT_NE(slurp(songs / "midi" / "beat2 001 Drums.mid"), first_track);
    EXPECT_TRUE(fs::exists(songs / "midi" / "beat2.mid"));
    EXPECT_FALSE(fs::exists(songs / "midi" / "project.mid"));
    // Only the last extension is removed, so "song.v2" keeps its dot, and the colon is replaced as
    // in track names.
    EXPECT_EQ(project_side_file_base((songs / "my: song.v2.tovuproj").string()), "my_ song.v2");
}

TEST_F(ProjectFiles, LoadRepairsAndClamps) {
    // Nearly every field breaks a rule in its own way, so one load shows what is clamped, what
    // falls back to a default and what is dropped. The checks after the load pair with these
    // values one by one.
    std::string doc = R"({"name":"r","tempo_bpm":10,"master_level":3.0,
      "tempo_map":[[-1,100],[8,500],[4,10],[2,0]],
      "loop_start":8,"loop_end":4,"performance_launch_quantize_beats":100,
      "routes":[{"kind":"send","from":0,"to":0,"amount":1},{"kind":"x","from":0,"to":7,"amount":1},
                {"kind":"weird","from":0,"to":1,"amount":9},{"kind":"duck","from":1,"to":0,"amount":0}],
      "scenes":["a"],
      "slots":[[5,0,-3],[0]],
      "master_effects":[{"name":"Nope","params":[],"bypass":false},
                        {"name":"Reverb","params":[["mix",1.7],["nope",0.2],["size",0]],"bypass":true,"wet":3}],
      "tracks":[
        {"name":"a","color":1,"kind":"instrument","instrument":"synth","level":-1,"pan":5,"muted":false,"solo":false,
         "clips":[{"name":"c","start":0,"len":4,"midi_notes":[{"start":0,"len":1,"key":200,"vel":1}]},
                  {"name":"gone","start":0,"len":4,"audio_path":"missing.wav"}],
         "session":[{"name":"s0","start":0,"len":4},{"name":"Loop A","start":0,"len":0.5,"audio_path":"missing.wav"}]},
        {"name":"b","color":1,"kind":"instrument","instrument":"no such kind","level":0,"pan":0,"muted":true,"solo":false},
        {"name":"c","color":1,"kind":"instrument","instrument":"sampler","config":"{\"zones\":","level":0,"pan":0,
         "muted":false,"solo":false,"clips":[{"name":"n","start":0,"len":4,"midi_notes":[{"start":0,"len":1,"key":60,"vel":1}]}]}
      ]})";
    ParseResult r = parse_project_doc(doc);
    ASSERT_TRUE(r.ok) << r.error;
    // Values no document can hold (the reader refuses null) reach the load
    // from records built in memory.
    r.doc.tempo_map[3][1] = NAN;
    r.doc.routes[3].amount = NAN;
    r.doc.master_effects[1].params[2].second = NAN;
    r.doc.tracks[1].level = NAN;
    r.doc.tracks[1].pan = NAN;
    AudioCache cache;
    LoadContext ctx;
    ctx.cache = &cache;
    Project p = project_from_doc(r.doc, ctx);
    EXPECT_EQ(p.tempo_bpm, 20.0);
    EXPECT_EQ(p.master_level, 2.0f);
    // The point at beat -1 and the one with no usable tempo are dropped. The others are sorted by
    // beat and held to 20..400, so 10 becomes 20 and 500 becomes 400.
    EXPECT_EQ(p.tempo_map, (std::vector<TempoPoint>{{4, 20}, {8, 400}}));
    // A loop that ends before it starts is given a length of 16 beats: 8 + 16 = 24.
    EXPECT_EQ(p.loop_end, 24.0);
    EXPECT_EQ(p.performance_launch_quantize_beats, 64.0);
    // The route from a track to itself and the one to missing track 7 are dropped. The unknown
    // kind "weird" becomes a send with its amount cut from 9 to 4, and the duck amount that is not
    // a number falls back to 0.5.
    ASSERT_EQ(p.routes.size(), 2u);
    EXPECT_EQ(p.routes[0].kind, RouteKind::Send);
    EXPECT_EQ(p.routes[0].amount, 4.0f);
    EXPECT_EQ(p.routes[1].kind, RouteKind::Duck);
    EXPECT_EQ(p.routes[1].amount, 0.5f);
    // A cell has to name an existing session slot of its column's track. Track "a" has two slots,
    // so 5 is cleared; track "b" has none, so even 0 is cleared; -3 becomes the usual -1. The lone
    // 0 in the second row is valid.
    EXPECT_EQ(p.slots, (std::vector<std::vector<std::int32_t>>{{-1, -1, -1}, {0}}));
    // The unknown effect is left out, while the reverb stays with its unknown "nope" parameter
    // ignored.
    ASSERT_EQ(p.master_effects.size(), 1u);
    EXPECT_EQ(p.master_effects[0].name, "Reverb");
    EXPECT_EQ(p.master_effects[0].wet, 1.0f);
    EXPECT_TRUE(p.master_effects[0].bypass);
    for (const OwnedParam& prm : p.master_effects[0].params)
        if (prm.name == "mix") {
            EXPECT_EQ(prm.value, 1.0f);
        }
    const Track& a = p.tracks[0];
    EXPECT_EQ(a.level, 0.0f);
    EXPECT_EQ(a.pan, 1.0f);
    // An arrangement clip whose audio is missing is dropped, so only "c" is left.
    ASSERT_EQ(a.clips.size(), 1u);
    EXPECT_EQ(a.clips[0].notes[0].key, 127);
    // A session clip with missing audio stays as a marked, silent placeholder. Removing it would
    // shift the slots after it and make scene rows launch the wrong clips. Its length is also
    // raised from 0.5 to 1 beat.
    ASSERT_EQ(a.session.size(), 2u);
    EXPECT_EQ(a.session[1].name, "Loop A (missing)");
    EXPECT_EQ(a.session[1].len, 1.0);
    EXPECT_FALSE(a.session[1].is_audio());
    const Track& b = p.tracks[1];
    EXPECT_EQ(b.instrument, nullptr);
    // The kind is kept even though no instrument could be built for it, so the track still records
    // what it asked for.
    EXPECT_EQ(b.instrument_kind, "no such kind");
    EXPECT_EQ(b.level, 0.8f);
    EXPECT_EQ(b.pan, 0.0f);
    // A sampler patch that does not read gives no instrument; the notes stay.
    const Track& c = p.tracks[2];
    EXPECT_EQ(c.instrument, nullptr);
    EXPECT_EQ(c.instrument_kind, "sampler");
    ASSERT_EQ(c.clips.size(), 1u);
    EXPECT_EQ(c.clips[0].notes.size(), 1u);

    // A row of 300 entries keeps 256; more than 1024 rows keep 1024.
    ProjectDoc big = project_named("b", 120);
    // Both sizes lie above their limits, so the cut to 1024 rows and the cut to 256 cells are
    // checked together.
    big.slots.assign(1100, std::vector<std::int32_t>(300, -1));
    big.scenes.assign(1100, "s");
    Project q = project_from_doc(big, ctx);
    EXPECT_EQ(q.slots.size(), 1024u);
    EXPECT_EQ(q.slots[0].size(), 256u);
    EXPECT_EQ(q.scenes.size(), 1024u);
    ProjectDoc many = project_named("m", 120);
    for (int i = 0; i < 6000; ++i) many.tempo_map.push_back({static_cast<double>(i), 120.0});
    EXPECT_EQ(project_from_doc(many, ctx).tempo_map.size(), 5000u);
}

// A document is read whole: one far larger than any project (here a sparse
// file) is refused before reading, rather than filling the memory.
TEST_F(ProjectFiles, AFileTooLargeToReadFailsTheOpen) {
    const fs::path huge = root / "huge.tovuproj";
    write_file_in(huge, "{");
    std::error_code ec;
    // The shift is done in a wide type because 64 × 2^30, which is 64 GiB, does not fit in 32
    // bits. The overload with an error code lets the test skip on file systems that refuse such a
    // size, rather than throw.
    fs::resize_file(huge, std::uintmax_t{64} << 30, ec);
    if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
    auto entry = load_project_entry(huge.string());
    ASSERT_TRUE(std::holds_alternative<std::string>(entry));
    EXPECT_EQ(std::get<std::string>(entry), huge.string() + ": " + std::strerror(EFBIG));
}

TEST_F(ProjectFiles, PatchFileAndPaths) {
    // The spacing around "=" differs between the lines on purpose, and the fx line carries an
    // effect name followed by a setting.
    write_file_in(root / "p" / "wob.tovu", "name = \"W\"\ntype = growl\ncut=0.25\nfx OTT depth=0.4\n");
    ProjectDoc d = project_named("p", 120);
    TrackDoc t;
    t.name = "t";
    t.kind = "instrument";
    t.instrument = "synth";
    t.patch = "wob.tovu";
    t.level = 1;
    d.tracks.push_back(t);
    LoadContext ctx;
    ctx.base = (root / "p").string();
    Project p = project_from_doc(d, ctx);
    const Track& tr = p.tracks[0];
    // The type given in the patch file wins over the "synth" named in the document.
    EXPECT_EQ(tr.instrument_kind, "growl");
    ASSERT_TRUE(tr.instrument);
    EXPECT_EQ(*tr.instrument->get_param("cut"), 0.25f);
    ASSERT_EQ(tr.effects.size(), 1u);
    EXPECT_EQ(tr.effects[0].name, "OTT");
    // The track keeps the path as written, not the resolved one, so a later save can stay
    // relative.
    EXPECT_EQ(tr.patch, "wob.tovu");

    // A patch of a hundred thousand fx lines: the instrument and its
    // settings load, the chain that would take gigabytes is left out.
    std::string many = "name = \"M\"\ntype = growl\ncut=0.5\n";
    for (int i = 0; i < 100000; ++i) many += "fx Reverb mix=0.250\n";
    write_file_in(root / "p" / "many.tovu", many);
    // The document still has its relative patch path, so only the file name needs changing, and
    // the base folder in the context is reused.
    ProjectDoc m = d;
    m.tracks[0].patch = "many.tovu";
    const Project pm = project_from_doc(m, ctx);
    ASSERT_TRUE(pm.tracks[0].instrument);
    EXPECT_EQ(*pm.tracks[0].instrument->get_param("cut"), 0.5f);
    EXPECT_TRUE(pm.tracks[0].effects.empty());

    EXPECT_EQ(resolve_project_path("", ctx.base), "");
    EXPECT_EQ(resolve_project_path("wob.tovu", ctx.base), (root / "p" / "wob.tovu").string());
    // A relative path with no file behind it comes back unchanged instead of being joined to the
    // base.
    EXPECT_EQ(resolve_project_path("none.tovu", ctx.base), "none.tovu");
    // A bare file name has a folder, the empty one, whereas the root has no parent at all. Callers
    // must tell an empty string from no value.
    EXPECT_EQ(project_base_folder("song.tovuproj"), std::optional<std::string>(""));
    EXPECT_EQ(project_base_folder("/"), std::nullopt);

    // A stored absolute path that moved is found under base/audio/.
    write_file_in(root / "p" / "audio" / "take.wav", wav_bytes(4, 1, 1));
    AudioCache cache;
    AudioSourcePtr s = audio_cache_get_or_load("/gone/take.wav", ctx.base, cache);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name(), "take");
    EXPECT_EQ(s->frames(), 4u);  // mono doubled into stereo
    // Samples are interleaved, so the first two are the left and right of frame 0.
    EXPECT_EQ(s->samples()[0], s->samples()[1]);
    // Asking again by the same stored path must give the same object, not a second decoded copy.
    EXPECT_EQ(audio_cache_get_or_load("/gone/take.wav", ctx.base, cache), s);

    auto entry = load_project_entry((root / "p" / "none.tovuproj").string());
    ASSERT_TRUE(std::holds_alternative<std::string>(entry));
    // The number is the ninth character of the text, which is the column the error has to report.
    write_file_in(root / "p" / "bad.tovuproj", "{\"name\":1}");
    entry = load_project_entry((root / "p" / "bad.tovuproj").string());
    EXPECT_EQ(std::get<std::string>(entry), "invalid type: integer `1`, expected a string at line 1 column 9");
    // 0xE9 on its own is a Latin-1 letter and not valid UTF-8, so the document must be refused.
    write_file_in(root / "p" / "latin1.tovuproj", "{\"name\":\"\xE9\"}");
    entry = load_project_entry((root / "p" / "latin1.tovuproj").string());
    EXPECT_TRUE(std::holds_alternative<std::string>(entry));
}

}  // namespace
}  // namespace tovu::daw

#include "daw/sampler/sampler_config.h"

namespace tovu::daw {
namespace {

// The fixture and helpers from the first unnamed namespace can be used here, because unnamed
// namespaces in one translation unit are the same namespace.
TEST_F(ProjectFiles, SamplerZonesAreGatheredInsideTheirPatch) {
    fs::path songs = root / "songs";
    write_file_in(root / "kit" / "kick.wav", wav_bytes(8, 1));
    write_file_in(songs / "samples" / "kick.wav", wav_bytes(8, 2));  // another file of that name
    write_file_in(songs / "mine" / "snare.wav", wav_bytes(8, 3));
    SamplerConfig cfg;
    cfg.name = "kit";
    Zone kick;
    kick.name = "kick";
    kick.file = (root / "kit" / "kick.wav").string();
    Zone snare = kick;
    snare.name = "snare";
    snare.file = (songs / "mine" / "snare.wav").string();
    Zone rel = kick;
    rel.file = "relative.wav";
    cfg.zones = {kick, snare, rel};
    ProjectDoc d = project_named("s", 120);
    TrackDoc t;
    t.name = "keys";
    t.kind = "instrument";
    t.instrument = "sampler";
    // Zone paths sit inside the configuration string, so gathering has to parse the patch, change
    // the paths and write it back.
    t.config = write_sampler_config(cfg);
    d.tracks.push_back(t);
    TrackDoc broken = t;
    // A configuration that does not parse must pass through unchanged and must not make the
    // gathering fail.
    broken.config = "{not json";
    d.tracks.push_back(broken);
    ASSERT_FALSE(gather_media(d, songs.string()));
    SamplerConfigResult back = parse_sampler_config(d.tracks[0].config);
    ASSERT_TRUE(back.ok) << back.error;
    // samples/kick.wav already holds other bytes, so the copy moves on to the next free name and
    // the older file is not overwritten.
    EXPECT_EQ(back.config.zones[0].file, "samples/kick_2.wav");
    EXPECT_EQ(back.config.zones[1].file, "mine/snare.wav");
    EXPECT_EQ(back.config.zones[2].file, "relative.wav");
    EXPECT_EQ(d.tracks[1].config, "{not json");
    EXPECT_EQ(slurp(songs / "samples" / "kick_2.wav"), wav_bytes(8, 1));
}

// The screen names its folder from the working folder ("projects"), and a
// reopened project holds its media by absolute paths: files already inside
// the folder must be written relative to it however the folder is named,
// or the project is lost with the folder's next move.
TEST_F(ProjectFiles, MediaInsideTheFolderStayRelativeWhateverItsName) {
    fs::path songs = root / "songs";
    write_file_in(songs / "samples" / "kick.wav", wav_bytes(8, 1));
    write_file_in(songs / "audio" / "take.wav", wav_bytes(8, 2));
    write_file_in(songs / "soundfonts" / "gm.sf2", "bank");
    // The folder must exist, since on POSIX systems a path through ".." is resolved by way of the
    // real directory.
    fs::create_directories(root / "elsewhere");
    // Names the songs folder by a detour while the media paths below use the direct form, so
    // comparing the two as plain text would place the files outside.
    const std::string folder = (root / "elsewhere" / ".." / "songs").string();
    SamplerConfig cfg;
    Zone kick;
    kick.name = "kick";
    kick.file = (songs / "samples" / "kick.wav").string();
    cfg.zones = {kick};
    TrackDoc smp;
    smp.name = "keys";
    smp.kind = "instrument";
    smp.instrument = "sampler";
    smp.config = write_sampler_config(cfg);
    TrackDoc sf;
    sf.name = "gm";
    sf.kind = "instrument";
    sf.instrument = "sf2";
    sf.patch = (songs / "soundfonts" / "gm.sf2").string();
    TrackDoc vox;
    vox.name = "vox";
    vox.kind = "audio";
    ClipDoc take;
    take.name = "take";
    take.audio_path = (songs / "audio" / "take.wav").string();
    vox.clips = {take};
    ProjectDoc d = project_named("s", 120);
    d.tracks = {smp, sf, vox};
    ASSERT_FALSE(gather_media(d, folder));
    SamplerConfigResult back = parse_sampler_config(d.tracks[0].config);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.config.zones[0].file, "samples/kick.wav");
    EXPECT_EQ(d.tracks[1].patch, "soundfonts/gm.sf2");
    EXPECT_EQ(d.tracks[2].clips[0].audio_path, "audio/take.wav");
    // A second kick file would mean the sample was taken for an outside one and copied onto its
    // own folder.
    EXPECT_FALSE(fs::exists(songs / "samples" / "kick_2.wav"));
}

TEST(SamplerConfig, RecordsReadAndWrite) {
    SamplerConfigResult r = parse_sampler_config("{\"zones\":[]}");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.config.decay, 0.3f);
    EXPECT_EQ(r.config.fade, 0.0f);
    EXPECT_FALSE(r.config.env_sustain);
    std::string text = write_sampler_config(r.config);
    // The decay has to be written as the shortest text that reads back as the same float, 0.3, and
    // not as the digits of its double value.
    EXPECT_EQ(text.rfind("{\"name\":\"\",\"zones\":[],\"attack\":0.0,\"decay\":0.3,", 0), 0u) << text;
    EXPECT_NE(text.find("\"env_sustain\":null,\"env_loop\":null"), std::string::npos);
    SamplerConfig c;
    c.env_sustain = 2;
    c.env_loop = std::array<std::uint64_t, 2>{1, 3};
    c.pan_env.pts = {{0, 0.5f}};
    c.pan_env.looped = std::array<std::uint64_t, 2>{0, 0};
    Zone z;
    z.name = "z";
    z.file = "a.wav";
    // The largest 32-bit unsigned value, which a trip through single precision would not preserve.
    z.loop_end = 4294967295u;
    z.fx.verb = 0.9f;
    c.zones.push_back(z);
    // A value that is not a number has no JSON form, and it would also make the comparison below
    // fail, since it does not equal itself.
    c.release = NAN;
    SamplerConfigResult again = parse_sampler_config(write_sampler_config(c));
    ASSERT_TRUE(again.ok) << again.error;
    c.release = 0.25f;  // written as the value a read would use
    EXPECT_EQ(again.config, c);
    // Pairs an input with the exact message expected, position included. Columns count the
    // characters read when the problem is noticed: a missing field is reported at the closing
    // brace, so the zone without a file fails at 10 + 12 = 22.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{}", "missing field `zones` at line 1 column 2"},
        {"{\"zones\":[{\"name\":\"a\"}]}", "missing field `file` at line 1 column 22"},
        {"{\"zones\":[],\"zones\":[]}", "duplicate field `zones` at line 1 column 19"},
        {"{\"zones\":[],\"pan_env\":null}", "invalid type: null, expected struct Env at line 1 column 26"},
        {"{\"zones\":[],\"env_sustain\":-1}", "invalid value: integer `-1`, expected u64 at line 1 column 28"},
        {"{\"zones\":[],\"env_loop\":[1]}", "invalid length 1, expected a tuple of size 2 at line 1 column 26"},
        {"{\"zones\":[],\"decay\":\"x\"}", "invalid type: string \"x\", expected f32 at line 1 column 23"},
        {"{\"zones\":[],\"unknown\":{\"a\":[1]}}", ""},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"zones\":[]} x", "trailing characters at line 1 column 14"},
        {"{\"zones\":[],\"env\":[[1,2],[3]]}", "invalid length 1, expected a tuple of size 2 at line 1 column 28"},
    };
    for (const Case& k : cases) {
        SamplerConfigResult res = parse_sampler_config(k.text);
        EXPECT_EQ(res.error, k.error) << k.text;
        // An expected message with no characters marks an input that should parse, as for the
        // unknown field, whose nested value is skipped.
        EXPECT_EQ(res.ok, k.error[0] == 0) << k.text;
    }
    // A patch that fails part way keeps nothing of what was read before.
    SamplerConfigResult broken = parse_sampler_config("{\"name\":\"n\",\"zones\":[{\"name\":\"a\"}]}");
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.config, SamplerConfig{});
    // Null envelope points read as 0.
    SamplerConfigResult nulls = parse_sampler_config("{\"zones\":[],\"env\":[[null,1],[2,null]]}");
    ASSERT_TRUE(nulls.ok) << nulls.error;
    const std::vector<std::array<float, 2>> want{{0.0f, 1.0f}, {2.0f, 0.0f}};
    EXPECT_EQ(nulls.config.env, want);
    // Numbers past the single-precision range read as the largest float of
    // their sign, and write and read back as that same value.
    for (const char* cutoff : {"1e39", "-1e300", "3.4028236e38"}) {
        const std::string text = std::string("{\"zones\":[],\"cutoff\":") + cutoff + "}";
        SamplerConfigResult big = parse_sampler_config(text);
        ASSERT_TRUE(big.ok) << big.error;
        // Only the magnitude is compared here, because one of the inputs is negative.
        EXPECT_EQ(std::fabs(big.config.cutoff), std::numeric_limits<float>::max()) << cutoff;
        SamplerConfigResult round = parse_sampler_config(write_sampler_config(big.config));
        ASSERT_TRUE(round.ok) << round.error;
        EXPECT_EQ(round.config, big.config) << cutoff;
    }
}

}  // namespace
}  // namespace tovu::daw
