// Slicer tracks as a program drives them: new tracks from files, the
// forwarded edits and reports, slice patterns written as clips, the sync
// with the song, clips turned into slicer tracks, and MC shouts before drops.
#include <cmath>
#include <filesystem>

#include "builtins/daw/daw_slc_family.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/slicer_tracks.h"
#include "daw/analysis/tempo_estimate.h"
#include "daw/engine/engine_load.h"
#include "daw/project/convert.h"
#include "daw/slicer/tovu_slicer.h"
#include "daw/slicer/slicer_audio_cache.h"
#include "daw/util/sample_reductions.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

// Fixture for the slicer tests. Each test makes its own audio with `wav`, drives the commands
// through `c`, `num`, `raw` or `nums`, then checks the reply, the status text and the project
// behind the state lock.
class SlicerCommands : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        // The audio cache is cleared through a free function rather than through the state, so a
        // new state alone would not empty it. Without this call a test could be handed audio that
        // an earlier one had loaded.
        tovu::daw::slicer_audio_cache_clear();
    }
    // Runs even when an ASSERT ends a test early, so the TDQ_DIR set by the kit tests cannot leak
    // into the next test. Unsetting it when it was not set does nothing.
    void TearDown() override {
        ::unsetenv("TDQ_DIR");
        DawCommands::TearDown();
    }
    // A 440 Hz tone of `seconds`, or clicks every `click` frames.
    std::string wav(const fs::path& path, double seconds, std::size_t click = 0) {
        const auto frames = static_cast<std::size_t>(seconds * 44100);
        // Interleaved stereo with the same value left and right: 1.0 s gives 44100 frames and
        // 88200 floats.
        std::vector<float> s(2 * frames);
        for (std::size_t i = 0; i < frames; ++i) {
            float v = 0.4f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 44100));
            // With `click` set, the tone is replaced by a burst over the first 300 frames of each
            // period and silence after it. The step of 0.2 radians a frame is about 1404 Hz at
            // 44100 Hz.
            if (click) v = (i % click) < 300 ? 0.8f * static_cast<float>(std::sin(0.2 * static_cast<double>(i % click))) : 0.0f;
            s[2 * i] = s[2 * i + 1] = v;
        }
        // The kit tests write below samples/..., folders that do not exist yet in a fresh test
        // directory.
        fs::create_directories(path.parent_path());
        // The writer's result converts to true on an error, hence EXPECT_FALSE. ASSERT cannot be
        // used here, as it needs a function returning void.
        EXPECT_FALSE(tovu::daw::write_stereo_wav16(path.string(), s, 44100));
        return path.string();
    }
    // Calls a builtin and returns its list as numbers. A reply that is no list gives an empty
    // vector, just as an empty list does; a failed call is also empty but marks the test as
    // failed, so an `.empty()` check still means that the command succeeded.
    std::vector<double> nums(std::string_view name, std::vector<Value> args) {
        BuiltinResult r = call_builtin(*in, name, args);
        EXPECT_TRUE(r.ok()) << name;
        std::vector<double> out;
        if (!r.ok() || r.value().kind() != Value::List) return out;
        for (const Value& v : r.value().as_list().items()) out.push_back(v.as_number());
        return out;
    }
    // Returns a copy of the name, so the string stays valid after the lock is released. `at`
    // throws on a track number out of range instead of reading past the end.
    std::string track_name(std::size_t t) {
        auto g = state().lock();
        return state().engine().project.tracks.at(t).name;
    }
    std::size_t clip_count(std::size_t t) {
        auto g = state().lock();
        return state().engine().project.tracks.at(t).clips.size();
    }
};

TEST_F(SlicerCommands, NewTracksNamesAndUnknownNames) {
    EXPECT_EQ(c("daw_slc_nothing", {N(0)}), "error: unknown builtin daw_slc_nothing");
    // The test never creates this file, yet the track is made and named. Only the last extension
    // is dropped: "amen.break.wav" gives "amen.break".
    EXPECT_EQ(num("daw_slc_new", {S("loops/amen.break.wav")}), 0);
    EXPECT_EQ(track_name(0), "amen.break (slicer)");
    EXPECT_EQ(num("daw_track_add", {S("synth"), S("")}), 1);
    EXPECT_EQ(num("daw_slc_new", {S("")}), 2);
    EXPECT_EQ(track_name(2), "Slicer 3");
    // The last part of the path names the track, past trailing separators
    // and "." parts; a path ending in ".." has none.
    const struct {
        const char* path;
        const char* name;  // empty: "Slicer {}" with the track number
    } names[] = {{"loops/breaks/", "breaks (slicer)"}, {"loops/kick.wav/.", "kick (slicer)"},
                 {".hidden", ".hidden (slicer)"},      {"loops/..", ""},
                 {"/", ""}};
    for (const auto& n : names) {
        const double t = num("daw_slc_new", {S(n.path)});
        // The command replies with an index from 0, while the fallback name counts from 1. Three
        // tracks exist before the loop, so "loops/.." becomes track 6 and is named "Slicer 7".
        const std::string want = *n.name ? n.name : "Slicer " + std::to_string(static_cast<int>(t) + 1);
        EXPECT_EQ(track_name(static_cast<std::size_t>(t)), want) << n.path;
    }
    // The order of this list gives the modes their numbers from 0. The tests below pick "equal" by
    // setting the mode parameter to 0.75, three quarters of the way from 0 to 4, and the chop kit
    // test expects 4, "manual".
    EXPECT_EQ(c("daw_inst_info", {N(2), S("modes")}), "transients\nbeats\nsyllables\nequal\nmanual");
    EXPECT_EQ(num("daw_slc_get_ref", {N(2)}), -1);
    // A track number that does not exist gets the same -1 as a slicer without a reference.
    EXPECT_EQ(num("daw_slc_get_ref", {N(9)}), -1);
    // The refs list names the pitched tracks other than slicers and drums.
    BuiltinResult refs = raw("daw_slc_refs", {N(2)});
    ASSERT_TRUE(refs.ok());
    // Two items stand for one listed track, its number coming first. Track 1, the synth, is the
    // only one here that is not a slicer.
    ASSERT_EQ(refs.value().as_list().items().size(), 2u);
    EXPECT_EQ(refs.value().as_list().items()[0].as_number(), 1);
    // A track that is no slicer answers the forwarded commands with nothing.
    EXPECT_TRUE(nums("daw_slc_slices", {N(1)}).empty());
    EXPECT_TRUE(nums("daw_slc_bpm", {N(99)}).empty());
}

TEST_F(SlicerCommands, OpenSliceAndReport) {
    const double s = num("daw_slc_new", {S("")});
    // The mode has to be set before the file is opened, because opening cuts the audio with the
    // settings in force. Equal parts make the expected count independent of what the audio
    // contains.
    c("daw_inst_set", {N(s), S("mode"), N(0.75)});
    const std::string amen = wav(dir() / "amen.wav", 2.0);
    EXPECT_EQ(num("daw_slc_open", {N(s), S(amen)}), 16);
    EXPECT_EQ(state().status, "Sliced amen.wav into 16 slices from the root key up");
    const std::uint64_t before = state().revision;
    EXPECT_EQ(nums("daw_slc_add", {N(s), N(1000)}).size(), 1u);
    // An edit has to raise the state's revision. The test compares with the value from before
    // instead of a fixed number, as the commands above may have raised it too.
    EXPECT_GT(state().revision, before);
    EXPECT_EQ(nums("daw_slc_del", {N(s), N(1)}), std::vector<double>{1});
    // Eight columns were asked for and sixteen numbers come back, two for each column.
    EXPECT_EQ(nums("daw_slc_peaks", {N(s), N(8)}).size(), 16u);
    EXPECT_EQ(nums("daw_slc_set", {N(s), N(0), N(2), N(-6)}), std::vector<double>{1});
    EXPECT_EQ(nums("daw_slc_set_all", {N(s), N(12), N(1)}), std::vector<double>{1});
    EXPECT_EQ(nums("daw_slc_reslice", {N(s)}), std::vector<double>{16});

    // The edits left the slicer in manual mode; equal parts again, two of them.
    c("daw_inst_set", {N(s), S("mode"), N(0.75)});
    // Zero is the low end of the count parameter, and the open below shows that it means two
    // slices.
    c("daw_inst_set", {N(s), S("count"), N(0)});
    EXPECT_EQ(num("daw_slc_open", {N(s), S(wav(dir() / "tone.wav", 1.0))}), 2);
    const auto slices = nums("daw_slc_slices", {N(s)});
    // Two slices at 17 numbers each make 34, so index 14 lies in the first slice's record. It
    // holds the detected pitch as a MIDI key: the 440 Hz tone is A4, key 69.
    ASSERT_EQ(slices.size(), 34u);
    EXPECT_NEAR(slices[14], 69, 0.2);
    const auto bpm = nums("daw_slc_bpm", {N(s)});
    ASSERT_EQ(bpm.size(), 3u);
    EXPECT_EQ(bpm[1], 44100);

    EXPECT_EQ(num("daw_slc_open", {N(s), S((dir() / "gone.wav").string())}), -1);
    // `rfind` with position 0 can match only at the start, so this is a prefix test. The text
    // after the path is left open because it is the reason for the failure.
    EXPECT_EQ(state().status.rfind("Tovu Slicer: " + (dir() / "gone.wav").string() + ": ", 0), 0u) << state().status;
}

// A loop that follows the song is stretched for the song's tempo from the
// moment the project opens, and in an offline render, not for a default
// tempo until the next sync.
TEST_F(SlicerCommands, TheSongTempoHoldsThroughSaveLoadAndRender) {
    // Clicks every 11025 frames come four a second, or 240 a minute. The 140 that the expected
    // ratio is computed from therefore stands only in the file name.
    const std::string loop = wav(dir() / "loop_140bpm.wav", 2.0, 11025);
    const double s = num("daw_slc_new", {S(loop)});
    c("daw_inst_set", {N(s), S("stretch"), N(1)});
    c("daw_set_bpm", {N(90)});
    const double fitted = tovu::daw::fit_tempo(140, 90).ratio;
    // Gives the song tempo and stretch ratio of a track's slicer. A track with another instrument
    // gives zeros, so the comparison with 90 fails cleanly instead of following a null pointer.
    const auto stretch_of = [](const tovu::daw::Track& t) {
        const auto* slicer = dynamic_cast<const tovu::daw::TovuSlicer*>(t.instrument.get());
        return slicer ? std::pair{slicer->song_bpm(), slicer->stretch_ratio()} : std::pair{0.0, 0.0};
    };
    const fs::path project = dir() / "loop.tovudaw";
    ASSERT_EQ(num("daw_project_save", {S(project.string())}), 1);
    ASSERT_EQ(num("daw_project_load", {S(project.string())}), 1) << state().status;
    tovu::daw::ProjectDoc doc;
    {
        auto g = state().lock();
        const auto& tracks = state().engine().project.tracks;
        // Loading replaces the open project; had it added to it, there would be two tracks here.
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(stretch_of(tracks[0]).first, 90);
        EXPECT_NEAR(stretch_of(tracks[0]).second, fitted, 1e-9);
        // The document is taken while the lock is held, and the offline engine is then built from
        // it without touching the live project.
        doc = tovu::daw::project_to_doc(state().engine().project);
    }
    // Declared before the engine that is built with it, so it is destroyed after that engine.
    tovu::daw::AudioCache cache;
    const tovu::daw::DawEngine offline = tovu::daw::build_offline_engine(44100, doc, dir().string(), cache);
    ASSERT_EQ(offline.project.tracks.size(), 1u);
    EXPECT_EQ(stretch_of(offline.project.tracks[0]).first, 90);
    EXPECT_NEAR(stretch_of(offline.project.tracks[0]).second, fitted, 1e-9);
    EXPECT_EQ(num("daw_bounce", {S((dir() / "loop_out.wav").string()), N(0), N(4)}), 1) << state().status;
}

// A MIDI track of chop notes becomes a kit: one slot per slice variant from
// C2 up, the notes re-keyed to their slots, notes without a chop dropped.
TEST_F(SlicerCommands, ChopKitTracks) {
    // One second is 44100 frames, the same length that `slice_map.frames` states below.
    const std::string vox = wav(dir() / "vox.wav", 1.0);
    const double t = num("daw_track_add", {S("synth"), S("")});
    c("daw_clip_add_midi", {N(t), N(0), N(4)});
    c("daw_clip_add_midi", {N(t), N(4), N(4)});
    struct Row {
        double clip, start, key;
        const char* lyric;
    };
    // The lyric names the chop by its start and end frame, and the note's key sets the
    // transposition. Rows 1 and 4 carry the same lyric on keys 60 and 61, so they become two
    // variants of one chop. "la" names no chop, and the ":x" at the end of the last row does not
    // keep that note from getting a slot.
    const Row rows[] = {{0, 0, 60, "@0:4410:0"},  {0, 1, 62, "la"},          {0, 2, 62, "@4410:8820:0"},
                        {1, 0, 61, "@0:4410:0"},  {1, 1, 60, "@8820:13230:0:x"}};
    std::size_t in_clip[2] = {0, 0};
    for (const Row& r : rows) {
        c("daw_note_add", {N(t), N(r.clip), N(r.start), N(0.5), N(r.key), N(0.9)});
        // The lyric command wants the note's index within its clip, so the notes are counted per
        // clip. The rows of each clip are in rising start order, which keeps the index right even
        // if notes are sorted by start.
        c("daw_note_lyric_set", {N(t), N(r.clip), N(static_cast<double>(in_clip[int(r.clip)]++)), S(r.lyric)});
    }
    tovu::runtime::ChopKitTrackOptions options;
    options.slice_map.frames = 44100;
    options.slice_map.chops = {{0, 4410}, {4410, 8820}, {8820, 13230}};
    const std::uint64_t gone[] = {0};
    // A file that cannot be loaded gives all-zero counts, and it has to be noticed before the
    // track is altered: the check below finds the synth still in place.
    EXPECT_EQ(tovu::runtime::build_chop_kit_track(state(), gone, (dir() / "none.wav").string(), options, 2),
              tovu::runtime::ChopKitCounts{});
    {
        auto g = state().lock();
        EXPECT_EQ(state().engine().project.tracks[0].instrument_kind, "synth");  // nothing changed
    }
    // Track 9 does not exist and is passed over without stopping the work on track 0.
    const std::uint64_t listed[] = {0, 9};
    const auto counts = tovu::runtime::build_chop_kit_track(state(), listed, vox, options, 5);
    EXPECT_EQ(counts, (tovu::runtime::ChopKitCounts{4, 4, 0}));
    auto keys_of = [&](std::size_t clip) {
        std::vector<int> out;
        auto g = state().lock();
        for (const auto& n : state().engine().project.tracks[0].clips[clip].notes) out.push_back(n.key);
        return out;
    };
    // Variants in frame order, then by transposition: C2 and C#2 play frames
    // 0..4410 a semitone apart.
    EXPECT_EQ(keys_of(0), (std::vector<int>{36, 38}));
    // Slots are numbered over the whole track, not per clip: the first note here takes 37, between
    // the 36 and 38 of the first clip.
    EXPECT_EQ(keys_of(1), (std::vector<int>{37, 39}));
    {
        auto g = state().lock();
        const tovu::daw::Track& tr = state().engine().project.tracks[0];
        EXPECT_EQ(tr.instrument_kind, "slicer");
        const auto* slicer = dynamic_cast<const tovu::daw::TovuSlicer*>(tr.instrument.get());
        ASSERT_NE(slicer, nullptr);
        ASSERT_EQ(slicer->slices().size(), 4u);
        EXPECT_EQ(slicer->slices()[1].semis, 1);
        EXPECT_EQ(slicer->slices()[3].start, 8820u);
        EXPECT_EQ(slicer->root_key(), 36);
        EXPECT_EQ(slicer->mode(), 4);
        EXPECT_EQ(slicer->param(tovu::daw::kSlcTune), 1.0f);  // mode 5 tunes as mode 2
        EXPECT_NE(slicer->audio(), nullptr);
    }
    // Listed twice: the second pass plans from the notes the first one kept.
    const std::uint64_t twice[] = {0, 0};
    // Counts add up over the passes: four and four for each of the two, so eight and eight. The
    // keys checked after it show that re-keying an already converted track changes nothing.
    EXPECT_EQ(tovu::runtime::build_chop_kit_track(state(), twice, vox, options, 0),
              (tovu::runtime::ChopKitCounts{8, 8, 0}));
    EXPECT_EQ(keys_of(0), (std::vector<int>{36, 38}));
}

TEST_F(SlicerCommands, KitsThroughTheInstrumentCommands) {
    ::setenv("TDQ_DIR", dir().c_str(), 1);
    // 3891 frames is a sixteenth note at 170 bpm: 44100 * 60 / 170 / 4 = 3891.2.
    wav(dir() / "samples/Breaks/break_amenish_170bpm.wav", 2.0, 3891);
    const double s = num("daw_slc_new", {S("")});
    // The preset is asked for in lower case and reported below with its own capitals, so the
    // lookup ignores case.
    c("daw_inst_preset", {N(s), S("amen-ish break 170")});
    EXPECT_EQ(c("daw_inst_info", {N(s), S("kit")}), "Amen-ish Break 170");
    EXPECT_EQ(num("daw_inst_get", {N(s), S("grid")}), 1);
    // Parameters run from 0 to 1, and this one is a MIDI key over 127: 48 / 127 = 0.37795275.
    EXPECT_NEAR(num("daw_inst_get", {N(s), S("root")}), 0.37795275, 1e-7);
}

TEST_F(SlicerCommands, RollWritesAClipAtTheBar) {
    const double s = num("daw_slc_new", {S("")});
    EXPECT_EQ(num("daw_slc_roll", {N(s), N(0), N(0)}), -1);
    EXPECT_EQ(state().status, "Tovu Slicer: nothing to write (load a file first)");
    c("daw_inst_set", {N(s), S("mode"), N(0.75)});
    num("daw_slc_open", {N(s), S(wav(dir() / "amen.wav", 2.0))});
    // Beat 9.5 lies inside the third bar of four beats, so the clip goes to that bar's start:
    // floor(9.5 / 4) * 4 = 8.
    c("daw_seek", {N(9.5)});
    EXPECT_EQ(num("daw_slc_roll", {N(s), N(0), N(0)}), 0);
    EXPECT_EQ(state().status,
              "Slices: a clip at bar 3 plays slice i on key root + i - rearrange the notes to rearrange the chops");
    {
        auto g = state().lock();
        const auto& clip = state().engine().project.tracks[0].clips[0];
        EXPECT_EQ(clip.start, 8);
        EXPECT_EQ(clip.len, 4);  // 16 slices of 1/8 s at 120 bpm: 4 beats
        ASSERT_EQ(clip.notes.size(), 16u);
        // Slice i sits on root + i, and the root is 48 here, so slice 3 is on key 51.
        EXPECT_EQ(clip.notes[3].key, 51);
    }
    // The reply is the new clip's index on the track, so 1 means that the first roll's clip was
    // kept beside it.
    EXPECT_EQ(num("daw_slc_roll", {N(s), N(7), N(-4)}), 1);
    EXPECT_EQ(state().status.substr(0, 17), "Slices (stutter):");
}

TEST_F(SlicerCommands, SyncOnlyWhenSomethingChanged) {
    const double lead = num("daw_track_add", {S("synth"), S("")});
    c("daw_clip_add_midi", {N(lead), N(0), N(8)});
    for (double k : {60.0, 64.0, 67.0}) c("daw_note_add", {N(lead), N(0), N(0), N(4), N(k), N(0.8)});
    // Keys 57, 60 and 64 are A, C and E. The timeline sorts note names upward from C, which is why
    // it is searched for "C E A" below and not "A C E".
    for (double k : {57.0, 60.0, 64.0}) c("daw_note_add", {N(lead), N(0), N(4), N(4), N(k), N(0.8)});
    const double s = num("daw_slc_new", {S("")});
    // The table of synced revisions lives as long as the process: force once.
    const auto first = nums("daw_slc_sync", {N(s), N(1)});
    ASSERT_GE(first.size(), 3u);
    EXPECT_GE(first[0], 1);  // spans
    // An unforced sync with nothing changed since the last one replies with an empty list, which
    // tells it apart from a sync that ran.
    EXPECT_TRUE(nums("daw_slc_sync", {N(s), N(0)}).empty());
    EXPECT_FALSE(nums("daw_slc_sync", {N(s), N(1)}).empty());
    EXPECT_TRUE(nums("daw_slc_sync", {N(lead), N(1)}).empty());  // not a slicer
    const std::string tl = c("daw_slc_timeline", {N(s)});
    EXPECT_NE(tl.find("0.00\t"), std::string::npos) << tl;
    EXPECT_NE(tl.find("C E G"), std::string::npos) << tl;
    EXPECT_NE(tl.find("4.00\t"), std::string::npos) << tl;
    EXPECT_NE(tl.find("C E A"), std::string::npos) << tl;
    // A reference names its track from 1; -1 clears it.
    nums("daw_slc_ref", {N(s), N(lead)});
    // The command takes and returns track numbers from 0. `lead` is track 0, so 0 is a real
    // reference and only -1 stands for none.
    EXPECT_EQ(num("daw_slc_get_ref", {N(s)}), lead);
    nums("daw_slc_ref", {N(s), N(-1)});
    EXPECT_EQ(num("daw_slc_get_ref", {N(s)}), -1);
}

TEST_F(SlicerCommands, ClipsBecomeSlicerTracks) {
    const fs::path folder = fs::temp_directory_path() / "tovudesk_audio";
    // These files go to a folder outside the test's own directory, so one left by an earlier run
    // would still be there. The new file would then get a number, and the name checks at the end
    // would not prove what they should.
    fs::remove(folder / "Beat slice.wav");
    fs::remove(folder / "Beat slice 2.wav");
    const double lead = num("daw_track_add", {S("synth"), S("")});
    c("daw_clip_add_midi", {N(lead), N(0), N(4)});
    // A clip without notes renders silent and is refused. No track is left behind, as the first
    // successful call below still gets index 1.
    EXPECT_EQ(num("daw_slc_from_clip", {N(lead), N(0)}), -1);
    EXPECT_EQ(state().status, "Slice this clip: it renders silent");
    for (double b : {0.0, 1.0, 2.0, 3.0}) c("daw_note_add", {N(lead), N(0), N(b), N(0.5), N(60), N(0.9)});
    c("daw_clip_set_name", {N(lead), N(0), S("Beat")});
    const double n = num("daw_slc_from_clip", {N(lead), N(0)});
    ASSERT_EQ(n, 1);
    EXPECT_EQ(track_name(1), "Beat (slicer)");
    EXPECT_NE(state().status.find(" slices on a Tovu Slicer track, with a clip that replays it in place - mute the "
                                  "original to hear only the slices"),
              std::string::npos)
        << state().status;
    // The third argument asks for the original clip to be removed. The render gets "2" in its name
    // because "Beat slice.wav" exists from the call before.
    EXPECT_EQ(num("daw_slc_from_clip", {N(lead), N(0), N(1)}), 2);
    EXPECT_EQ(clip_count(lead), 0u);
    EXPECT_NE(state().status.find("(the original clip was removed)"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "Beat slice.wav"));
    EXPECT_TRUE(fs::exists(folder / "Beat slice 2.wav"));
    fs::remove(folder / "Beat slice.wav");
    fs::remove(folder / "Beat slice 2.wav");
}

TEST_F(SlicerCommands, HypeShoutsBeforeTheDrops) {
    // The project is empty, so there is no noise sweep to take a drop from.
    EXPECT_EQ(num("daw_slc_hype", {N(1)}), -1);
    struct Case {
        double bpm;
        bool shouts;
        const char* preset;
    };
    // 165 bpm is the last tempo tried that gives the trap preset, and 166 is over the edge. There
    // the `shouts` flag picks between the two hype presets.
    for (const Case& k : {Case{140, false, "Trap Yo Roll"}, Case{165, true, "Trap Yo Roll"},
                          Case{166, true, "Hype MC Shouts"}, Case{166, false, "Hype MC Clean"}}) {
        c("daw_set_bpm", {N(k.bpm)});
        // Out of order on purpose, with three drops close together. Sorted, 31.8 is kept, 32 and
        // 32.5 are too near to it, and 64 stands alone.
        const double targets[] = {32, 32.5, 64, 31.8};
        // Each round adds another track to the same project, so the checks go by the track number
        // in the result and not by a fixed one.
        const auto got = add_mc_shouts(state(), targets, k.shouts);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->preset, k.preset);
        EXPECT_EQ(track_name(got->track), std::string("Hype Shout (") + k.preset + ")");
        auto g = state().lock();
        const auto& clips = state().engine().project.tracks[got->track].clips;
        ASSERT_EQ(clips.size(), 2u);  // 31.8 and 64
        EXPECT_EQ(clips[0].name, "hype");
        // A clip starts one bar before its drop: 31.8 - 4 = 27.8.
        EXPECT_NEAR(clips[0].start, 27.8, 1e-9);
        EXPECT_EQ(clips[0].len, 4);  // no kit file here: no phrase, one bar
        EXPECT_EQ(clips[1].start, 60);
    }
    // Nearness is measured from the last drop kept, not from the one just before. Sorted: 2, 31.2,
    // 32, 32.5. Drop 32 is 0.8 after 31.2 and goes; 32.5 is 1.3 after 31.2 and stays, though only
    // 0.5 after 32.
    const double spread[] = {31.2, 32, 32.5, 2};
    const auto got = add_mc_shouts(state(), spread, false);
    ASSERT_TRUE(got.has_value());
    auto g = state().lock();
    const auto& clips = state().engine().project.tracks[got->track].clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].start, 0);  // beat 2: the clip cannot start before 0
    EXPECT_NEAR(clips[1].start, 27.2, 1e-9);
    EXPECT_NEAR(clips[2].start, 28.5, 1e-9);
    // With no drops the result is empty, not a track without clips.
    EXPECT_TRUE(add_mc_shouts(state(), {}, false) == std::nullopt);
}

TEST(RiserEndBeats, OnlyCinemaNoiseSweepsInTrackAndClipOrder) {
    auto track = [](std::string name, std::string kind, std::vector<std::pair<double, double>> clips) {
        tovu::daw::Track t;
        t.name = std::move(name);
        t.instrument_kind = std::move(kind);
        for (const auto& [start, len] : clips) t.clips.push_back(tovu::daw::clip_new("c", start, len));
        return t;
    };
    std::vector<tovu::daw::Track> tracks;
    tracks.push_back(track("Noise Sweep", "cinema", {{8, 8}, {40, 4}}));
    tracks.push_back(track("Noise Sweep", "synth", {{0, 2}}));
    tracks.push_back(track("noise sweep", "cinema", {{0, 2}}));
    tracks.push_back(track("Noise Sweep", "cinema", {{20, 1}}));
    // The first track ends at 8 + 8 = 16 and 40 + 4 = 44. The second has the wrong instrument kind
    // and the third differs in case, so both are left out. 21 comes last because the ends are not
    // sorted; `add_mc_shouts` copes with drops in any order.
    EXPECT_EQ(riser_end_beats(tracks), (std::vector<double>{16, 44, 21}));
    EXPECT_TRUE(riser_end_beats({}).empty());
}

TEST_F(SlicerCommands, HypeUsesTheNoiseSweepEnds) {
    ::setenv("TDQ_DIR", dir().c_str(), 1);
    wav(dir() / "samples/Shouts/MC/hands_up_clean_mc_1.wav", 1.5, 11025);
    const double sweep = num("daw_track_add", {S("cinema"), S("")});
    // The sweep is recognised by this exact name together with the "cinema" kind, so both have to
    // be set before the hype command runs.
    c("daw_track_set_name", {N(sweep), S("Noise Sweep")});
    c("daw_clip_add_midi", {N(sweep), N(8), N(8)});
    c("daw_set_bpm", {N(120)});
    const double t = num("daw_slc_hype", {N(0)});
    ASSERT_EQ(t, 1);
    EXPECT_EQ(state().status, "Hype shout: Hype MC Clean before 1 drop(s)");
    auto g = state().lock();
    const auto& tr = state().engine().project.tracks[1];
    ASSERT_EQ(tr.clips.size(), 1u);
    EXPECT_NEAR(tr.level, 0.64, 1e-6);
    ASSERT_FALSE(tr.clips[0].notes.empty());
    // The phrase ends on the clip's end, which is the drop at beat 16.
    double end = 0;
    // Takes the latest end over all the notes, because the last note in the list need not be the
    // one that ends last.
    for (const auto& n : tr.clips[0].notes) end = std::max(end, n.start + n.len);
    // Note times count from the clip's start, so the clip's own start is added to reach the song
    // beat.
    EXPECT_NEAR(tr.clips[0].start + end, 16, 1e-9);
}

// Without a reference the sync reads the pitched parts that do not sing and
// are not muted; a note lyric beginning with "@" is no sung word.
TEST_F(SlicerCommands, SyncReadsThePitchedPartsThatDoNotSing) {
    // Adds a synth track with one chord held over a four-beat clip. The three chords are D F A, E
    // G# B and C E G, so the note names in the timeline tell which part was read.
    const auto part = [&](std::vector<double> keys) {
        const double t = num("daw_track_add", {S("synth"), S("")});
        c("daw_clip_add_midi", {N(t), N(0), N(4)});
        for (double k : keys) c("daw_note_add", {N(t), N(0), N(0), N(4), N(k), N(0.8)});
        return static_cast<std::size_t>(t);
    };
    const std::size_t sung = part({62, 65, 69});
    const std::size_t muted = part({64, 68, 71});
    const std::size_t marked = part({60, 64, 67});
    {
        auto g = state().lock();
        auto& tracks = state().engine().project.tracks;
        // A sung word on a single note is enough to make the whole part count as singing.
        tracks[sung].clips[0].notes[0].lyric = "la";
        tracks[muted].muted = true;
        tracks[marked].clips[0].notes[0].lyric = "@x";
    }
    const double s = num("daw_slc_new", {S("")});
    const std::string tl = c("daw_slc_timeline", {N(s)});
    EXPECT_NE(tl.find("\tC E G"), std::string::npos) << tl;
    // D occurs only in the sung part's chord, so finding the letter anywhere would mean that this
    // part was read.
    EXPECT_EQ(tl.find("D"), std::string::npos) << tl;
    // A reference takes its track whatever it is.
    nums("daw_slc_ref", {N(s), N(static_cast<double>(muted))});
    // The muted part was passed over above; naming it as the reference brings its chord in, still
    // muted.
    EXPECT_NE(c("daw_slc_timeline", {N(s)}).find("E G# B"), std::string::npos);
    // The reply: the span count, then the plan length and the cached shifts.
    const auto reply = nums("daw_slc_sync", {N(s), N(1)});
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_GE(reply[0], 1);
}

}  // namespace
}  // namespace daw_cmd_test
