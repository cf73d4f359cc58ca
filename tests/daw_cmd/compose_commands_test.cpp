// The part composer's commands through the dispatcher: what the user's
// words let a model's reply decide, the clip's key, the project's chords
// and the three write modes.
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

// Leaves track 0 with two clips: clip 0 runs over beats 0 to 16 and holds four block chords of
// three notes, so 12 notes in all, and clip 1 starts at beat 16, is 8 beats long and stays empty.
// The note counts and lengths expected in the tests below start from these numbers.
class DawCompose : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        // The add commands answer the new index, so asserting 0 here and 1 below pins the clip
        // numbers that the tests use as plain constants.
        ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(16)}), 0);
        // D major block chords: D, G, A, D.
        const int chords[4][3] = {{62, 66, 69}, {67, 71, 74}, {69, 73, 76}, {62, 66, 69}};
        // The arguments after track and clip are start beat, length, key and velocity; chord i
        // starts at beat i * 4, which gives one chord per 4-beat bar.
        for (int i = 0; i < 4; ++i)
            for (int k : chords[i]) c("daw_note_add", {N(0), N(0), N(i * 4.0), N(4), N(k), N(0.5)});
        ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(16), N(8)}), 1);
    }
};

TEST_F(DawCompose, ReplyDecidesKeyAndProgressionOnlyWhenAsked) {
    const std::string reply = R"({"key": "F minor", "progression": "i iv v i", "density": 0.9})";
    // The request mentions neither a key nor a progression, so the reply's F minor and its chords
    // are dropped while its density of 0.9 is still taken. The key then comes from the clip's own
    // D major chords, and the part follows the project's harmony.
    const std::string quiet = c("daw_th_spec", {S("a bass"), S(reply), S(""), N(0), N(0)});
    // rfind with position 0 can match nowhere but at the start, so this checks that the settings
    // line begins with the key.
    EXPECT_EQ(quiet.rfind("key=D major;", 0), 0u) << quiet;
    EXPECT_NE(quiet.find("prog=;density=0.90"), std::string::npos) << quiet;
    EXPECT_TRUE(quiet.ends_with(";harmony=project")) << quiet;
    // Same reply, but the request now speaks of key and progression, which lets the reply decide
    // both. With a progression of its own the part no longer ends in the project's harmony.
    const std::string asked = c("daw_th_spec", {S("a bass in this key with this progression"), S(reply), S(""), N(0), N(0)});
    EXPECT_EQ(asked.rfind("key=F minor;", 0), 0u) << asked;
    EXPECT_NE(asked.find("prog=i iv v i;"), std::string::npos) << asked;
    EXPECT_FALSE(asked.ends_with("harmony=project")) << asked;
}

TEST_F(DawCompose, WordsBeatTheReplyAndBothBeatTheSongSpec) {
    // Three sources compete for the same settings: the request's words, the model's reply and the
    // song spec. Density is in the first two, pattern in the last two, and the seed in the song
    // spec alone, so each expectation below shows one step of the ranking.
    const std::string spec = c("daw_th_spec", {S("a sparse bassline"), S(R"({"density": "0.9", "pattern": "octave"})"),
                                              S("bass.pattern=walking;bass.seed=5;key=E minor"), N(0), N(0)});
    EXPECT_NE(spec.find("kind=bass;"), std::string::npos) << spec;
    // "sparse" in the request gives 0.20 and overrides the reply's 0.9.
    EXPECT_NE(spec.find("density=0.20;"), std::string::npos) << spec;
    EXPECT_NE(spec.find("pattern=octave;"), std::string::npos) << spec;
    // Neither the words nor the reply name a seed, so the song spec's 5 comes through.
    EXPECT_NE(spec.find("seed=5;"), std::string::npos) << spec;
    EXPECT_EQ(spec.rfind("key=D major;", 0), 0u) << "the song spec's key is not taken: " << spec;
}

// A song key, once set, is the key of every part: over a drum clip (which
// reads no key) and over a clip that reads in another one, in the part's
// settings line and in the notes written from it.
TEST_F(DawCompose, TheSongKeyIsThePartsKey) {
    ASSERT_EQ(num("daw_track_add", {S("drums")}), 1);
    ASSERT_EQ(num("daw_clip_add_midi", {N(1), N(0), N(16)}), 0);
    c("daw_note_add", {N(1), N(0), N(0), N(0.25), N(36), N(0.9)});
    EXPECT_EQ(c("daw_th_spec", {S("a bass"), S(""), S(""), N(1), N(0)}).rfind("key=C minor;", 0), 0u)
        << "no song key: the drum clip gives none";
    // From here the song has a key: 2 is D, counted in semitones up from C, and 1 selects minor,
    // as the settings lines below confirm.
    c("daw_key_set", {N(2), N(1)});
    // Track 0 holds the D major chords and track 1 the drum note, so the song key has to win over
    // a clip that reads as another key and over one that gives none.
    for (int t : {0, 1}) {
        const std::string spec = c("daw_th_spec", {S("a bass"), S(""), S(""), N(t), N(0)});
        ASSERT_EQ(spec.rfind("key=D minor;", 0), 0u) << spec;
        // Tracks 0 and 1 exist already, so the passes create tracks 2 and 3. Each part goes into a
        // fresh clip, which keeps the notes read back below free of anything not generated here.
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 2 + t);
        ASSERT_EQ(num("daw_clip_add_midi", {N(2 + t), N(0), N(16)}), 0);
        ASSERT_GT(num("daw_th_generate", {N(2 + t), N(0), S(spec + ";bars=4;pattern=sub"), N(0), N(0)}), 0);
        // Every key written is in D minor (D E F G A Bb C).
        const std::string notes = c("daw_clip_notes", {N(2 + t), N(0)});
        std::vector<double> values;
        // Splits the printed list at commas and closing brackets and keeps the pieces that hold a
        // digit. Searching for the first digit or minus sign steps over a leading bracket or
        // space, so "[0" is read as 0.
        for (std::size_t at = 0; at < notes.size();) {
            const std::size_t end = notes.find_first_of(",]", at);
            const std::string piece = notes.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (piece.find_first_of("0123456789") != std::string::npos) values.push_back(std::stod(piece.substr(piece.find_first_of("-0123456789"))));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        ASSERT_FALSE(values.empty());
        // A note is printed as seven numbers with the key third, so keys sit at indices 2, 9, 16
        // and so on. If the number of fields per note changes, this stride must change with it, or
        // other fields are tested as keys.
        for (std::size_t k = 2; k < values.size(); k += 7) {
            // The remainder by 12 drops the octave: key 38 gives 2, which is D.
            const int pc = static_cast<int>(values[k]) % 12;
            EXPECT_TRUE(pc == 2 || pc == 4 || pc == 5 || pc == 7 || pc == 9 || pc == 10 || pc == 0) << values[k] << " in " << notes;
        }
    }
}

TEST_F(DawCompose, GenerateFollowsTheClipsChords) {
    const std::uint64_t rev = state().revision;
    // The last two arguments are the beat the part starts from and the write mode; mode 1 adds to
    // the notes already there. The answer is the number of notes written.
    const double n = num("daw_th_generate", {N(0), N(0), S("bars=4;kind=bass;pattern=sub;harmony=project"), N(0), N(1)});
    EXPECT_EQ(n, 4);
    // All four notes arrive as one edit, so the revision moves by one and not by one per note.
    EXPECT_EQ(state().revision, rev + 1);
    // The 12 chord notes of the setup plus the 4 new ones.
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("notes")}), 16);
    // One held root per chord of the clip: D, G, A, D in 28-39.
    const std::string notes = c("daw_clip_notes", {N(0), N(0)});
    // Each text is start, length and key. The length stays a little under the 4 beats of a bar,
    // and the roots 38, 31, 33 and 38 are D, G, A and D.
    for (const char* held : {"0, 3.88, 38,", "4, 3.88, 31,", "8, 3.88, 33,", "12, 3.88, 38,"})
        EXPECT_NE(notes.find(held), std::string::npos) << held << " in " << notes;
}

// The counts build on each other: every call works on what the calls before it left in the clip,
// so the order of these lines matters.
TEST_F(DawCompose, GenerateWriteModesAndMissingClips) {
    // Beat and mode are left out here; clip 1 is still empty, so the 4 notes written are all it
    // holds.
    EXPECT_EQ(num("daw_th_generate", {N(0), N(1), S("bars=4;kind=bass;pattern=sub")}), 4);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("len")}), 16) << "an 8-beat clip grows to the part's 16";
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(64), N(8)}), 2);
    EXPECT_EQ(num("daw_th_generate", {N(0), N(2), S("bars=4;kind=bass;pattern=sub"), N(4), N(1)}), 4);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(2), S("len")}), 20) << "a part from beat 4 reaches beat 20";
    // Adds one bar at beat 4 on top of the 4 notes from the first call: 4 + 1 = 5.
    EXPECT_EQ(num("daw_th_generate", {N(0), N(1), S("bars=1;kind=bass;pattern=sub"), N(4), N(1)}), 1);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("notes")}), 5);
    // Mode 2 replaces what lies in the written stretch and leaves the rest. Two notes stand in the
    // bar from beat 4, one from the full part and one just added, so 5 - 2 + 1 = 4.
    EXPECT_EQ(num("daw_th_generate", {N(0), N(1), S("bars=1;kind=bass;pattern=sub"), N(4), N(2)}), 1);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("notes")}), 4);
    // Without a mode the whole clip is replaced, so notes beyond the single bar go as well and one
    // is left.
    EXPECT_EQ(num("daw_th_generate", {N(0), N(1), S("bars=1;kind=bass;pattern=sub")}), 1);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("notes")}), 1);
    const std::uint64_t before = state().revision;
    // A missing clip and a missing track both answer 0 notes and do not count as an edit.
    EXPECT_EQ(num("daw_th_generate", {N(0), N(7), S("bars=1")}), 0);
    EXPECT_EQ(num("daw_th_generate", {N(3), N(0), S("bars=1")}), 0);
    EXPECT_EQ(state().revision, before);
}

TEST_F(DawCompose, SummaryNamesTheProjectsChords) {
    // A bass part shows no melody shape: "arch" appears in the two melody summaries below but not
    // here.
    EXPECT_EQ(c("daw_th_spec_summary", {S("key=E minor;bars=4;kind=bass;density=busy")}), "E minor | 4 bars | bass | busy");
    // Settings that are not given fall back to the same defaults as the empty call below. The
    // progression itself is not printed; following the project adds the closing words.
    EXPECT_EQ(c("daw_th_spec_summary", {S("prog=i VI;harmony=project")}),
              "C minor | 8 bars | melody | medium | arch | over the project's chords");
    EXPECT_EQ(c("daw_th_spec_summary", {}), "C minor | 8 bars | melody | medium | arch");
}

}  // namespace
}  // namespace daw_cmd_test

namespace daw_cmd_test {
namespace {

// One clip with a one-beat C major triad at beat 0, notes 0 to 2, and a single C at beat 4, note
// 3. The triad gives the arpeggio something to spread, while the single note shows what happens to
// a selection without a chord.
class DawRollArp : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(8)}), 0);
        for (int k : {60, 64, 67}) c("daw_note_add", {N(0), N(0), N(0), N(1), N(k), N(0.9)});
        c("daw_note_add", {N(0), N(0), N(4), N(1), N(72), N(0.5)});
    }
};

// Every selected note is rewritten: a single note comes back unchanged in
// time and key but moves to the end of the list with default pan.
TEST_F(DawRollArp, RewritesTheWholeSelectionAtTheEnd) {
    // A pan other than the default is set first, since otherwise its loss in the rewrite could not
    // be seen.
    c("daw_note_set", {N(0), N(0), N(3), S("pan"), N(-0.5)});
    const std::uint64_t rev = state().revision;
    // The empty list selects all notes. A 1/16 step is 0.25 beats, so the one-beat triad becomes 4
    // notes, and the single note makes 5. Each lasts 0.25 * 0.9 = 0.225 beats.
    EXPECT_EQ(num("daw_roll_arp", {N(0), N(0), L({}), S("1/16"), S("up"), N(1), N(0.9), S(""), N(1)}), 5);
    EXPECT_EQ(state().revision, rev + 1);
    const std::string notes = c("daw_clip_notes", {N(0), N(0)});
    EXPECT_EQ(notes.rfind("[0, 0.225, 60, ", 0), 0u) << "the arpeggio comes first: " << notes;
    EXPECT_NE(notes.find("4, 1, 72, 0.5, 0, "), std::string::npos) << "the single note, pan reset: " << notes;
    EXPECT_EQ(notes.find("-0.5"), std::string::npos) << notes;
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("notes")}), 5);
}

TEST_F(DawRollArp, SelectionAndRefusals) {
    // Selecting just the triad leaves the single note out of the count, so the answer is 4 and not
    // 5. The second step, at beat 0.25, is the E.
    EXPECT_EQ(num("daw_roll_arp", {N(0), N(0), L({N(0), N(1), N(2)}), S("1/16"), S("up"), N(1), N(0.9), S(""), N(1)}), 4);
    const std::string notes = c("daw_clip_notes", {N(0), N(0)});
    EXPECT_NE(notes.find("0.25, 0.225, 64,"), std::string::npos) << notes;
    const std::uint64_t rev = state().revision;
    // Note 7 does not exist in an existing clip, which is treated as an empty result and still
    // raises the revision; a missing clip or track, below, does not.
    EXPECT_EQ(num("daw_roll_arp", {N(0), N(0), L({N(7)}), S("1/16")}), 0);
    EXPECT_EQ(state().revision, rev + 1) << "nothing selected still counts as an edit";
    EXPECT_EQ(num("daw_roll_arp", {N(0), N(3), L({}), S("1/16")}), 0);
    EXPECT_EQ(num("daw_roll_arp", {N(5), N(0), L({}), S("1/16")}), 0);
    EXPECT_EQ(state().revision, rev + 1);
}

}  // namespace
}  // namespace daw_cmd_test

namespace daw_cmd_test {
namespace {

// Track 2 is left without a clip, so a test can see a command create one there or add its own.
class DawHarmony : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        // Track 0: chords C, F; track 1: a melody E, A over them.
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(8)}), 0);
        for (int k : {48, 52, 55}) c("daw_note_add", {N(0), N(0), N(0), N(4), N(k), N(0.6)});
        for (int k : {53, 57, 60}) c("daw_note_add", {N(0), N(0), N(4), N(4), N(k), N(0.6)});
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
        ASSERT_EQ(num("daw_clip_add_midi", {N(1), N(0), N(8)}), 0);
        c("daw_note_add", {N(1), N(0), N(0), N(4), N(76), N(0.8)});
        c("daw_note_add", {N(1), N(0), N(4), N(4), N(81), N(0.8)});
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 2);
    }
};

TEST_F(DawHarmony, RootBassFollowsTheChordTrackIntoANewClip) {
    const std::uint64_t rev = state().revision;
    // Harmonizes all notes of the melody on track 1, takes the chords from track 0 and writes to
    // track 2, one bass note per melody note.
    EXPECT_EQ(num("daw_th_harmonize", {N(1), N(0), S("all"), N(0), S("bass"), N(2)}), 2);
    EXPECT_EQ(state().revision, rev + 1);
    EXPECT_EQ(c("daw_clip_name", {N(2), N(0)}), "Harmony");
    const std::string notes = c("daw_clip_notes", {N(2), N(0)});
    // The bass takes the chord roots, C at 60 and F at 65, with the start and length of the melody
    // notes E at 76 and A at 81.
    EXPECT_NE(notes.find("[0, 4, 60,"), std::string::npos) << notes;
    EXPECT_NE(notes.find("4, 4, 65,"), std::string::npos) << notes;
    // Three refusals: a note index that does not exist, a missing target track and a missing
    // source clip. None of them is an edit.
    EXPECT_EQ(num("daw_th_harmonize", {N(1), N(0), L({N(9)}), N(0), S("bass"), N(2)}), 0);
    EXPECT_EQ(num("daw_th_harmonize", {N(1), N(0), L({}), N(0), S("bass"), N(7)}), 0);
    EXPECT_EQ(num("daw_th_harmonize", {N(1), N(4), L({}), N(0), S("bass"), N(2)}), 0);
    EXPECT_EQ(state().revision, rev + 1);
}

TEST_F(DawHarmony, InsertChordVoicesNearWhatSounds) {
    ASSERT_EQ(num("daw_clip_add_midi", {N(2), N(0), N(8)}), 0);
    // Start 0 and length 2 are written as a note of 1.94 beats, slightly shorter than asked.
    EXPECT_EQ(num("daw_th_insert_chord", {N(2), N(0), N(0), N(2), N(0), N(0)}), 3);
    EXPECT_EQ(c("daw_clip_notes", {N(2), N(0)}).substr(0, 13), "[0, 1.94, 48,") << "root position from the bottom";
    EXPECT_EQ(num("daw_th_insert_chord", {N(2), N(0), N(1), N(1), N(5), N(0)}), 3);
    // The second chord starts at beat 1, while the first still sounds until 1.94, and both stay: 3
    // + 3 = 6 notes.
    EXPECT_EQ(num("daw_clip_get", {N(2), N(0), S("notes")}), 6);
    EXPECT_EQ(num("daw_th_insert_chord", {N(2), N(3), N(0), N(1), N(0), N(0)}), 0);
}

}  // namespace
}  // namespace daw_cmd_test
