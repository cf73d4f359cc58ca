// The sung-audio command families through the dispatcher: vocal to MIDI
// (daw_vm_), the key commands (daw_key_), vox tuning (daw_vox_) and the
// vocal editor (daw_ve_), with sox making the recordings.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_vocal_common.h"
#include "daw/vocal/vox_take.h"
#include "daw_fixture.h"
#include "platform/process_runner.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

// The shell is needed because command -v is a shell builtin, and it exits 0 when the name
// resolves. started is tested as well, since an exit code says nothing about the tool when the
// shell itself could not run.
bool voc_tool(const std::string& name) {
    const auto r = tovu::platform::run_process({"sh", "-c", "command -v " + name});
    return r.started && r.exit_code == 0;
}

// Turns dispatcher answers into numbers and builds small projects to ask about. midi_clip and keys
// work on track 0, clip 0, so a test that builds a second phrase calls daw_new first; audio_clip
// hands back the track it made instead.
class VocalCommands : public DawCommands {
protected:
    // A failed call or an answer that is no list gives an empty vector, so callers check the size
    // before they index into the result.
    std::vector<double> nums(std::string_view name, std::vector<Value> args = {}) {
        BuiltinResult r = call_builtin(*in, name, args);
        EXPECT_TRUE(r.ok()) << name;
        std::vector<double> out;
        if (!r.ok() || r.value().kind() != Value::List) return out;
        // An item that is not a number becomes -999 rather than being dropped. The later fields
        // keep their positions, and a text field cannot pass for a plausible value.
        for (const Value& v : r.value().as_list().items()) out.push_back(v.kind() == Value::Number ? v.as_number() : -999);
        return out;
    }
    // A synth track with one 8-beat MIDI clip holding the given (start, key) notes of length 1.
    void midi_clip(std::initializer_list<std::pair<double, double>> notes, double len = 1.0) {
        // Both answers are the new item's index, so 0 also proves the project was empty. A failed
        // ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(num("daw_track_add", {S("synth"), S("")}), 0);
        ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(8)}), 0);
        for (const auto& [start, key] : notes) num("daw_note_add", {N(0), N(0), N(start), N(len), N(key), N(0.8)});
    }
    std::vector<double> keys() {
        std::vector<double> k;
        const auto all = nums("daw_clip_notes", {N(0), N(0)});
        // The notes come as one flat list with seven numbers to a note, the key third. Three notes
        // give 21 numbers with the keys at 2, 9 and 16.
        for (std::size_t i = 2; i < all.size(); i += 7) k.push_back(all[i]);
        return k;
    }
    // A sox recording in this test's folder.
    std::string sox(const std::string& name, std::vector<std::string> effect) {
        const std::string path = (dir() / name).string();
        // -n tells sox there is no input file, so the sound comes from the synth effect alone. The
        // output path has to stand before the effect, which is why the caller's words go on the
        // end: 0.5, sine, 440 makes half a second of A4.
        std::vector<std::string> argv{"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth"};
        argv.insert(argv.end(), effect.begin(), effect.end());
        const auto r = tovu::platform::run_process(argv);
        EXPECT_TRUE(r.started && r.exit_code == 0) << path;
        return path;
    }
    // Puts the recording at beat 0 of a new audio track and returns that track's index, which the
    // tests use in place of a fixed 0.
    double audio_clip(const std::string& path) {
        const double t = num("daw_track_add", {S("audio"), S("")});
        EXPECT_EQ(num("daw_clip_add_audio", {N(t), S(path), N(0)}), 0);
        return t;
    }
};

TEST(VocalFileNames, SafeNamesKeepLettersAndDigitsOnly) {
    // Each refused character becomes its own underscore and runs are not merged: the space and the
    // bracket before "take" give two, and so do the bracket and the exclamation mark at the end.
    EXPECT_EQ(safe_name("My Song (take 2)!"), "My_Song__take_2__");
    EXPECT_EQ(safe_name("../../etc/passwd"), "______etc_passwd");
    // Fifty letters come back as forty, so two long names that differ after the fortieth letter
    // end up the same.
    EXPECT_EQ(safe_name(std::string(50, 'a')), std::string(40, 'a'));
    // Letters outside ASCII survive with all their UTF-8 bytes; the blank between them is what
    // gets replaced.
    EXPECT_EQ(safe_name("caf\xc3\xa9 \xea\xb0\x80"), "caf\xc3\xa9_\xea\xb0\x80");
    // The suffix is taken off repeatedly, so a name that was tuned twice loses both marks.
    EXPECT_EQ(strip_suffixes("vocal (tuned) (tuned)", " (tuned)"), "vocal");
    EXPECT_EQ(trim_blanks("  a b "), "a b");
}

TEST_F(VocalCommands, ScaleAndTemperamentNames) {
    EXPECT_EQ(c("daw_vm_scales"),
              "[major, minor, harmonic minor, dorian, mixolydian, pentatonic major, pentatonic minor, blues, chromatic]");
    EXPECT_EQ(c("daw_vm_temperaments"), "[Equal, Just, Pythagorean, Meantone, Werckmeister]");
    // Each of the four prefixes is tried with a name it does not have, so a family that swallowed
    // unknown names in silence would show up here.
    for (std::string name : {"daw_vm_nosuch", "daw_key_nosuch", "daw_vox_nosuch", "daw_ve_nosuch"})
        EXPECT_NE(c(name).find("unknown builtin " + name), std::string::npos) << c(name);
}

TEST_F(VocalCommands, SnapHoldsThePreviousTarget) {
    midi_clip({{0, 61}, {1, 62}, {2, 61}});
    EXPECT_EQ(num("daw_vm_snap", {N(0), N(0)}), 0);  // no strength: nothing moves
    // The arguments after the clip are scale, root and strength. In C major 61 lies equally far
    // from 60 and 62. The first note has no earlier target and goes down to 60, the second is
    // already on 62, and the third meets the same tie but follows that 62. Two notes changed,
    // hence the 2.
    EXPECT_EQ(num("daw_vm_snap", {N(0), N(0), N(0), N(0), N(1)}), 2);
    EXPECT_EQ(keys(), (std::vector<double>{60, 62, 62}));
}

TEST_F(VocalCommands, SnapHalfwayRoundsBack) {
    midi_clip({{0, 61}});
    // At half strength 61 moves halfway to 60, to 60.5, and rounds back to 61. The answer counts
    // notes whose key changed, so it is 0.
    EXPECT_EQ(num("daw_vm_snap", {N(0), N(0), N(0), N(0), N(0.5)}), 0);
    EXPECT_EQ(keys(), (std::vector<double>{61}));
    // Root 2 (D major): 61 is C#, in the scale.
    EXPECT_EQ(num("daw_vm_snap", {N(0), N(0), N(0), N(2), N(1)}), 0);
    EXPECT_EQ(num("daw_vm_snap", {N(0), N(5), N(0), N(0), N(1)}), 0);  // no such clip
}

TEST_F(VocalCommands, QuantizeStartsAndEnds) {
    midi_clip({{1.1, 60}});
    // With the strength left out nothing moves, as with the snap command.
    EXPECT_EQ(num("daw_vm_quantize", {N(0), N(0), N(0.25)}), 0);
    // On a quarter-beat grid 1.1 goes to 1.0. The flag for ends is not given, so the length stays
    // 1.0 instead of being fitted to the grid.
    EXPECT_EQ(num("daw_vm_quantize", {N(0), N(0), N(0.25), N(1)}), 1);
    auto n = nums("daw_clip_notes", {N(0), N(0)});
    EXPECT_NEAR(n[0], 1.0, 1e-9);
    EXPECT_NEAR(n[1], 1.0, 1e-9);
    // A new project: a note at 0.9 lasting 0.05 with ends on.
    c("daw_new");
    midi_clip({{0.9, 60}}, 0.05);
    // On a one-beat grid the start 0.9 and the end 0.95 both land on beat 1, which would leave a
    // note of no length. It is given 0.25 beats instead.
    EXPECT_EQ(num("daw_vm_quantize", {N(0), N(0), N(1), N(1), N(1)}), 1);
    n = nums("daw_clip_notes", {N(0), N(0)});
    EXPECT_NEAR(n[0], 1.0, 1e-9);
    EXPECT_NEAR(n[1], 0.25, 1e-9);
}

TEST_F(VocalCommands, ConvertRefusesMidiAndMissingClips) {
    midi_clip({{0, 60}});
    // A marker text: if it is still there after the call, the command wrote no status of its own.
    state().status = "before";
    // A clip that does not exist gives -1 with no message, while the MIDI clip tried next gives
    // the same -1 and says why.
    EXPECT_EQ(num("daw_vm_convert", {N(0), N(3)}), -1);
    EXPECT_EQ(c("daw_status"), "before");
    EXPECT_EQ(num("daw_vm_convert", {N(0), N(0)}), -1);
    EXPECT_EQ(c("daw_status"), "Vocal to MIDI: select an audio clip");
    EXPECT_EQ(c("daw_vm_info", {N(0), N(0)}), "[]");
    EXPECT_EQ(num("daw_vm_set", {N(0), N(0), S("fin"), N(1)}), 0);
    // The render command carries its reason in the answer, as 0 followed by text, and tells a
    // wrong track, a wrong clip and a clip of the wrong kind apart.
    EXPECT_EQ(c("daw_vm_render", {N(0), N(0)}), "[0, that clip is not a vocal's notes]");
    EXPECT_EQ(c("daw_vm_render", {N(4), N(0)}), "[0, no such track]");
    EXPECT_EQ(c("daw_vm_render", {N(0), N(4)}), "[0, no such clip]");
}

TEST_F(VocalCommands, KeySetGetAndEdges) {
    // The first number is the root counted in semitones from C, the second the mode, 0 for major
    // and 1 for minor. The name is also kept in the project's song_key entry.
    c("daw_key_set", {N(9), N(1)});
    EXPECT_EQ(c("daw_key_get"), "[9, 1, A minor]");
    EXPECT_EQ(c("daw_meta_get", {S("song_key")}), "A minor");
    // Roots wrap at the octave, so 13 is stored as 1. The spelling depends on the mode: root 1
    // reads Db in major but C# in minor, as the next pair shows.
    c("daw_key_set", {N(13), N(0)});
    EXPECT_EQ(c("daw_key_get"), "[1, 0, Db major]");
    c("daw_key_set", {N(1), N(1)});
    EXPECT_EQ(c("daw_key_get"), "[1, 1, C# minor]");
    c("daw_key_set", {N(6)});
    EXPECT_EQ(c("daw_key_get"), "[6, 0, Gb major]");
    // A negative mode clears the key, and the getter then answers an empty list instead of a
    // default key. The same holds when the mode arrives as text, as in the last case.
    c("daw_key_set", {N(0), N(-1)});
    EXPECT_EQ(c("daw_key_get"), "[]");
    c("daw_key_set", {N(10), S("1")});
    EXPECT_EQ(c("daw_key_get"), "[10, 1, Bb minor]");
    c("daw_key_set", {N(0), S("-2")});
    EXPECT_EQ(c("daw_key_get"), "[]");
}

TEST_F(VocalCommands, KeyDetectFromNotes) {
    EXPECT_EQ(c("daw_key_detect"), "[]");
    // A C major scale and its triads.
    midi_clip({{0, 60}, {1, 62}, {2, 64}, {3, 65}, {4, 67}, {5, 69}, {6, 71}, {7, 72}, {0, 48}, {4, 43}});
    const std::string r = c("daw_key_detect");
    // rfind with position 0 is a starts-with test. The third field is left unchecked so that a
    // change in the scoring does not break the test while the key found stays right.
    EXPECT_EQ(r.rfind("[0, 0, ", 0), 0u) << r;
    EXPECT_NE(r.find("C major, 10 notes]"), std::string::npos) << r;
    // The ten are the eight notes of the scale plus the two low ones, whichever key is asked
    // about.
    const std::string tr = c("daw_key_tracks", {N(9), N(0)});
    EXPECT_NE(tr.find("10 notes"), std::string::npos) << tr;
}

TEST_F(VocalCommands, KeyApplySnapsStrayNotes) {
    // In A major, G4 is a stray note; F#4 and G#4 are equally near and it goes to F#4.
    midi_clip({{0, 67}, {1, 69}});
    EXPECT_EQ(c("daw_key_apply", {N(9), N(0), L({N(0)}), N(0), N(5), N(0), N(0), N(0), N(1)}),
              "[Synth 1: 1 stray note snapped onto the scale]");
    EXPECT_EQ(keys(), (std::vector<double>{66, 69}));
    // With no track list there is nothing to work on, so the answer is empty and not an error.
    EXPECT_EQ(c("daw_key_apply", {N(9), N(0)}), "[]");
    // In A minor G# belongs.
    c("daw_new");
    midi_clip({{0, 68}});
    // G# is the raised seventh of the harmonic minor, and it counts as belonging. Track 7 does not
    // exist and adds no line to the answer.
    EXPECT_EQ(c("daw_key_apply", {N(9), N(1), L({N(0), N(7)}), N(0), N(5), N(0), N(0), N(0), N(1)}),
              "[Synth 1: already in the key]");
}

TEST_F(VocalCommands, EditorAndVoxAnswerOnMidiClips) {
    midi_clip({{0, 60}});
    EXPECT_EQ(c("daw_ve_render", {N(0), N(0)}), "[0, analyse the vocal first]");
    // Analysing answers the number of notes found, so a refusal is 0 and the reason goes to the
    // status line. Rendering and tuning put theirs into the answer itself.
    EXPECT_EQ(num("daw_ve_analyze", {N(0), N(0)}), 0);
    EXPECT_EQ(c("daw_status"), "Vocal editor: that is not an audio clip");
    EXPECT_EQ(c("daw_vox_tune", {N(0), N(0), N(0)}), "[0, that is not an audio clip]");
    EXPECT_EQ(c("daw_vox_tune", {N(0), N(9), N(0)}), "[0, no such clip]");
    EXPECT_EQ(c("daw_ve_info", {N(0), N(0)}), "[]");
    EXPECT_EQ(c("daw_ve_blobs", {N(0), N(0)}), "[]");
    EXPECT_EQ(num("daw_ve_set", {N(0), N(0), S(""), S("gain"), N(2)}), 0);
    EXPECT_EQ(num("daw_ve_align", {N(0), N(0), N(0)}), -1);
    EXPECT_EQ(num("daw_ve_to_midi", {N(0), N(0)}), -1);
    EXPECT_EQ(c("daw_ve_guides", {N(3), N(0)}), "[]");
}

class VocalAudio : public VocalCommands {
protected:
    // The base part runs first because dir() belongs to that fixture. A skip here keeps the test
    // body from running, but TearDown still runs, so it has to cope with a working folder that was
    // never changed.
    void SetUp() override {
        VocalCommands::SetUp();
        if (!voc_tool("sox")) GTEST_SKIP() << "sox is not installed";
        // The tests look for rendered files in cache/vox under dir(); from here on a relative path
        // resolves there.
        fs::current_path(dir());
    }
    void TearDown() override {
        // The process steps out of the test folder before the base fixture ends, so its working
        // folder does not depend on what happens to dir() after that.
        fs::current_path(fs::temp_directory_path());
        VocalCommands::TearDown();
    }
};

TEST_F(VocalAudio, EditorAnalysesASineAsOneNote) {
    const double a = audio_clip(sox("a440.wav", {"0.5", "sine", "440"}));
    EXPECT_EQ(num("daw_ve_analyze", {N(a), N(0)}), 1);
    EXPECT_EQ(c("daw_status"), "Vocal editor: 1 notes");
    const auto blobs = nums("daw_ve_blobs", {N(a), N(0)});
    // One blob is nine numbers, with the pitch at index 4. 440 Hz is MIDI key 69, and the bounds
    // allow 4 cents to either side.
    ASSERT_EQ(blobs.size(), 9u);
    EXPECT_GT(blobs[4], 68.96);
    EXPECT_LT(blobs[4], 69.04);
    // Nothing edited: nothing rendered, the clip plays the source.
    const auto r = nums("daw_ve_render", {N(a), N(0)});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], 1);
    // The second field tells whether a file was rendered. It goes with field 11 of the info
    // answer: both are 0 for an unedited take and both are 1 after the shift below.
    EXPECT_EQ(r[1], 0);
    const auto info = nums("daw_ve_info", {N(a), N(0)});
    ASSERT_EQ(info.size(), 12u);
    EXPECT_EQ(info[0], 1);
    EXPECT_EQ(info[11], 0);
    // A shift of two semitones renders a file in cache/vox and the clip plays it.
    EXPECT_EQ(num("daw_ve_set", {N(a), N(0), S("0"), S("shift"), N(2)}), 1);
    const auto r2 = nums("daw_ve_render", {N(a), N(0)});
    ASSERT_EQ(r2.size(), 3u);
    EXPECT_EQ(r2[1], 1);
    EXPECT_EQ(nums("daw_ve_info", {N(a), N(0)})[11], 1);
    // The full file name is not fixed by the test; the prefix is enough to show that the edit
    // reached the cache folder.
    bool found = false;
    for (const auto& e : fs::directory_iterator(dir() / "cache" / "vox"))
        if (e.path().filename().string().rfind("vocal_edit_", 0) == 0) found = true;
    EXPECT_TRUE(found);
    // The new track is appended, so its index follows the audio track's.
    EXPECT_EQ(num("daw_ve_to_midi", {N(a), N(0)}), a + 1);
    EXPECT_EQ(c("daw_status"), "Vocal editor: 1 notes written to a new MIDI track");
    // Nothing after the last blob limits its move; the render then refuses
    // rather than ask for that much audio.
    EXPECT_EQ(num("daw_ve_set", {N(a), N(0), S("0"), S("move"), N(1000)}), 1);
    const auto moved = nums("daw_ve_blobs", {N(a), N(0)});
    EXPECT_GT(moved[3], 1000);
    // The wording of the refusal is left open; what counts is that it begins with 0 and brings
    // some reason.
    const std::string refused = c("daw_ve_render", {N(a), N(0)});
    EXPECT_TRUE(refused.starts_with("[0, ")) << refused;
    // Now outside the clip: no notes to write.
    EXPECT_EQ(num("daw_ve_to_midi", {N(a), N(0)}), -1);
    EXPECT_EQ(c("daw_status"), "Vocal editor: no notes inside the clip");
}

// The take-wide settings are held to their ranges as they are stored (info
// fields 6..10: vdepth, vrate, retune, temp, troot); other names, bypass
// and the revision among them, change nothing, and analysing again starts
// the settings afresh.
TEST_F(VocalAudio, EditorSettingsAreHeldToTheirRanges) {
    const double a = audio_clip(sox("opt.wav", {"0.5", "sine", "440"}));
    ASSERT_EQ(num("daw_ve_analyze", {N(a), N(0)}), 1);
    // One setting: the name and value sent, the info field to read back, and what must be stored
    // there.
    struct Case {
        const char* name;
        double value;
        std::size_t field;
        double stored;
    };
    // temp drops its fraction and is then limited to 0..4, so 7.9 gives 4 and 2.9 gives 2. troot
    // drops its fraction and wraps at 12: -1 gives 11, 25 gives 1, and -13.5 becomes -13 and then
    // 11, where rounding down would have given 10. The others are limited: vdepth 0..100, vrate
    // 2..9, retune 1..200.
    const Case cases[] = {
        {"temp", 7.9, 9, 4},      {"temp", -3, 9, 0},       {"temp", 2.9, 9, 2},    {"troot", -1, 10, 11},
        {"troot", 25, 10, 1},     {"troot", -13.5, 10, 11}, {"vdepth", 150, 6, 100}, {"vdepth", -1, 6, 0},
        {"vrate", 1, 7, 2},       {"vrate", 20, 7, 9},      {"retune", 0, 8, 1},     {"retune", 500, 8, 200},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.value));
        EXPECT_EQ(num("daw_ve_opt", {N(a), N(0), S(k.name), N(k.value)}), 1);
        const auto info = nums("daw_ve_info", {N(a), N(0)});
        ASSERT_EQ(info.size(), 12u);
        EXPECT_EQ(info[k.field], k.stored);
    }
    const auto before = nums("daw_ve_info", {N(a), N(0)});
    // Names are matched by case, so Temp is not temp. The whole info list is compared, which also
    // catches a change to a field other than the one named.
    for (const char* name : {"bypass", "rev", "Temp", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(num("daw_ve_opt", {N(a), N(0), S(name), N(1)}), 0);
        EXPECT_EQ(nums("daw_ve_info", {N(a), N(0)}), before);
    }
    // The cases left vrate at 9, retune at 200, temp at 2 and troot at 11, so the values expected
    // below can come only from a real reset.
    ASSERT_EQ(num("daw_ve_analyze", {N(a), N(0)}), 1);
    const auto fresh = nums("daw_ve_info", {N(a), N(0)});
    ASSERT_EQ(fresh.size(), 12u);
    EXPECT_EQ(fresh[6], 0);
    EXPECT_EQ(fresh[7], 5.5);
    EXPECT_EQ(fresh[8], 12);
    EXPECT_EQ(fresh[9], 0);
    EXPECT_EQ(fresh[10], 0);
}

// A phrase in A major up and down the scale and back to the tonic, in
// several timbres: the key found from the recording alone is A major.
TEST_F(VocalAudio, KeyDetectHearsAnAMajorPhrase) {
    for (const std::string wave : {"sine", "sawtooth", "square", "pluck"}) {
        // Detection hears the whole project, so the phrase in the previous timbre has to go first.
        c("daw_new");
        std::vector<std::string> effect;
        for (const char* note : {"A3", "B3", "C#4", "D4", "E4", "F#4", "G#4", "A4", "E4", "C#4", "A3"}) {
            // A colon starts a new sox effects chain, which appends the next note to the file. The
            // first synth word already comes from sox(), so the separator goes between notes and
            // never in front: 0.4 sine A3 : synth 0.4 sine B3, and so on.
            if (!effect.empty()) effect.insert(effect.end(), {":", "synth"});
            effect.insert(effect.end(), {"0.4", wave, note});
        }
        audio_clip(sox("phrase_" + wave + ".wav", effect));
        const std::string r = c("daw_key_detect");
        EXPECT_TRUE(r.starts_with("[9, 0, ")) << wave << ": " << r;
        EXPECT_TRUE(r.ends_with("A major, 1 audio clip]")) << wave << ": " << r;
    }
}

// The same phrase played by the synth and rendered through the engine: the
// recording alone, and the recording beside its notes, are in A major.
TEST_F(VocalAudio, KeyDetectHearsARenderedPhrase) {
    midi_clip({});
    const int keys[] = {57, 59, 61, 62, 64, 66, 68, 69, 64, 61, 57};
    // Eleven half-beat notes end at beat 5.5, inside the 8-beat clip.
    for (int i = 0; i < 11; ++i) num("daw_note_add", {N(0), N(0), N(i * 0.5), N(0.5), N(keys[i]), N(0.8)});
    const std::string path = (dir() / "phrase.wav").string();
    ASSERT_EQ(num("daw_render_start", {S(path), N(0), N(0)}), 1);
    // State 1 means the render is still running. The loop gives up after about a minute, and the
    // message check that follows tells a finished render from one that timed out.
    for (int waited = 0; num("daw_render_state") == 1 && waited < 60000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(c("daw_render_message"), "Rendered " + path);
    // At this point the project holds the notes alone. The answer is not tested, just printed if
    // the next check fails.
    const std::string both = c("daw_key_detect");
    audio_clip(path);
    const std::string with_audio = c("daw_key_detect");
    EXPECT_TRUE(with_audio.starts_with("[9, 0, ")) << both << " / " << with_audio;
    EXPECT_TRUE(with_audio.ends_with("A major, 11 notes and 1 audio clip]")) << with_audio;
    c("daw_new");
    audio_clip(path);
    const std::string alone = c("daw_key_detect");
    EXPECT_TRUE(alone.starts_with("[9, 0, ")) << alone;
}

TEST_F(VocalAudio, CraftedEditIdsNeverNameFiles) {
    const double a = audio_clip(sox("a440.wav", {"0.5", "sine", "440"}));
    {
        // The block ends the lock before the commands below run.
        DawState& st = state();
        auto g = st.lock();
        auto& p = st.engine().project;
        // The clip claims an edit whose id is a path, and the project gets settings and a matching
        // source entry for it. Everything fits together except the form of the id, so the refusal
        // below must come from that.
        p.tracks[static_cast<std::size_t>(a)].clips[0].tag = "ved:/../../x";
        p.meta.emplace_back("ved./../../x", "vdepth=50");
        p.meta.emplace_back("ved./../../x.src", p.tracks[static_cast<std::size_t>(a)].clips[0].audio->source->path());
    }
    // The forged edit is treated as if the clip had never been analysed.
    EXPECT_EQ(c("daw_ve_render", {N(a), N(0)}), "[0, analyse the vocal first]");
    EXPECT_EQ(c("daw_ve_blobs", {N(a), N(0)}), "[]");
    // Analysing makes a fresh all-digit edit.
    EXPECT_EQ(num("daw_ve_analyze", {N(a), N(0)}), 1);
    EXPECT_FALSE(fs::exists(dir() / ".." / "x"));
}

TEST_F(VocalAudio, ConvertMakesAMutedTakeAndRendersIt) {
    // Two notes: A4 then C5.
    const std::string path = (dir() / "two.wav").string();
    sox("a.wav", {"0.5", "sine", "440"});
    sox("c.wav", {"0.5", "sine", "523.25"});
    // Given two inputs, sox joins them end to end, which puts C5 right after A4.
    const auto r = tovu::platform::run_process({"sox", (dir() / "a.wav").string(), (dir() / "c.wav").string(), path});
    ASSERT_TRUE(r.started && r.exit_code == 0);
    const double a = audio_clip(path);
    const double t = num("daw_vm_convert", {N(a), N(0)});
    ASSERT_EQ(t, a + 1);
    EXPECT_EQ(c("daw_status"), "Vocal to MIDI: 2 notes from two");
    EXPECT_EQ(c("daw_track_get", {N(t), S("mute")}), "1");
    const auto n = nums("daw_clip_notes", {N(t), N(0)});
    // Two notes of seven numbers each, so the keys stand at 2 and 9: 440 Hz is key 69 and 523.25
    // Hz is key 72.
    ASSERT_EQ(n.size(), 14u);
    EXPECT_EQ(n[2], 69);
    EXPECT_EQ(n[9], 72);
    // An unknown setting changes nothing and answers 0; a known one answers 1 and shows up in the
    // info that follows.
    EXPECT_EQ(num("daw_vm_set", {N(t), N(0), S("warp"), N(1)}), 0);
    EXPECT_EQ(num("daw_vm_set", {N(t), N(0), S("fin"), N(0.25)}), 1);
    const std::string info = c("daw_vm_info", {N(t), N(0)});
    EXPECT_NE(info.find(", 0.25, 0, 0, 0, 2, 0]"), std::string::npos) << info;
    // Render: the take's notes moved a semitone up.
    c("daw_note_set", {N(t), N(0), N(0), S("key"), N(70)});
    const auto out = nums("daw_vm_render", {N(t), N(0), N(0)});
    // The second render call is made only if the size is wrong, to print the reason for the
    // refusal.
    ASSERT_EQ(out.size(), 6u) << c("daw_vm_render", {N(t), N(0)});
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_TRUE(fs::exists(dir() / "cache" / "vox"));
    // The original is muted too, as the take already was, so the recording does not sound on top
    // of the new voice track.
    EXPECT_EQ(c("daw_track_get", {N(a), S("mute")}), "1");
    EXPECT_EQ(c("daw_track_name", {N(t + 1)}), c("daw_track_name", {N(t)}) + " voice");
    // Rendering again keeps one clip on the voice track.
    nums("daw_vm_render", {N(t), N(0)});
    EXPECT_EQ(num("daw_clip_count", {N(t + 1)}), 1);
}

// The tuned file is named after the source as it is, spaces and brackets
// included; only what would leave the folder is replaced.
TEST_F(VocalAudio, TunedFilesKeepTheSourceName) {
    const double a = audio_clip(sox("lead vocal (take 2).wav", {"1", "sine", "440"}));
    const double m = num("daw_track_add", {S("synth"), S("")});
    num("daw_clip_add_midi", {N(m), N(0), N(2)});
    num("daw_note_add", {N(m), N(0), N(0), N(2), N(70), N(0.8)});
    const auto r = nums("daw_vox_tune", {N(a), N(0), N(m), N(1), N(0)});
    ASSERT_EQ(r.size(), 6u) << c("daw_vox_tune", {N(a), N(0), N(m)});
    EXPECT_TRUE(fs::exists(dir() / "cache" / "vox" / "lead vocal (take 2) tuned.wav"));
    const fs::path folder = dir() / "cache" / "key";
    fs::create_directories(folder);
    // The slashes become underscores while the dots stay, which leaves one odd but harmless file
    // name inside the folder. The line break in the next case is replaced the same way.
    EXPECT_EQ(tovu::runtime::free_file_name(folder.string(), "../up/x", " in key"), (folder / ".._up_x in key.wav").string());
    EXPECT_EQ(tovu::runtime::free_file_name(folder.string(), "a\nb", " in key"), (folder / "a_b in key.wav").string());
}

TEST_F(VocalAudio, VoxTunesAClipToTheNotesUnderIt) {
    const double a = audio_clip(sox("vocal.wav", {"1", "sine", "440"}));
    const double m = num("daw_track_add", {S("synth"), S("")});
    num("daw_clip_add_midi", {N(m), N(0), N(2)});
    num("daw_note_add", {N(m), N(0), N(0), N(2), N(70), N(0.8)});
    EXPECT_EQ(c("daw_vox_sources", {N(a), N(0)}), "[" + std::to_string(static_cast<int>(m)) + ", Synth 2, 1]");
    const auto r = nums("daw_vox_tune", {N(a), N(0), N(m), N(1), N(0)});
    ASSERT_EQ(r.size(), 6u) << c("daw_vox_tune", {N(a), N(0), N(m)});
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 1);
    // The recording sings key 69 and the note under it is 70, so the shift is one semitone, 100
    // cents, give or take 2.
    EXPECT_NEAR(r[4], 100, 2);
    EXPECT_LT(r[5], 15);
    EXPECT_TRUE(fs::exists(dir() / "cache" / "vox" / "vocal tuned.wav"));
    // A second tuning does not overwrite the first file, which a clip may still be playing; it
    // takes the next free number.
    nums("daw_vox_tune", {N(a), N(0), N(m), N(1), N(0)});
    EXPECT_TRUE(fs::exists(dir() / "cache" / "vox" / "vocal tuned 2.wav"));
    // The audio track is offered as its own source of notes and refused, since it holds none.
    EXPECT_EQ(c("daw_vox_tune", {N(a), N(0), N(a)}), "[0, the chosen track has no notes under this clip]");
}

}  // namespace
}  // namespace daw_cmd_test
