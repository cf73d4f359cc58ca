// Clip arrangement, notes and lyrics, and the clip clipboard.
#include "daw/project/audio_source.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

// Fixture for the clip tests. They address tracks by number, so the order of the two adds matters:
// track 0 is the instrument track that takes MIDI clips, track 1 the audio track. ASSERT stops the
// setup if either gets another index.
class DawClips : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        ASSERT_EQ(num("daw_track_add", {S("audio")}), 1);
    }
    // An audio clip on track 1 over a 10-second stereo source at 1 kHz.
    std::size_t add_audio_clip(double start, double len, double offset_s, float warp) {
        // The lock is held until the return because the project is changed directly here, not
        // through a command. The returned index stays right only while no earlier clip on track 1
        // is removed.
        auto g = state().lock();
        auto& track = state().engine().project.tracks[1];
        tovu::daw::Clip c = tovu::daw::clip_new("a", start, len);
        tovu::daw::AudioClipContent content;
        // 20000 samples shared by 2 channels at 1000 Hz make 20000 / 2 / 1000 = 10 seconds.
        content.source = tovu::daw::audio_source_new("tone", "/tmp/tone.wav", 1000, std::vector<float>(20000, 0.0f));
        content.offset_s = offset_s;
        content.warp = warp;
        c.audio = content;
        track.clips.push_back(std::move(c));
        return track.clips.size() - 1;
    }
    // Returns a copy taken under the lock, so the caller can read it after the lock is released
    // and later edits don't show in it.
    tovu::daw::Clip clip(std::size_t track, std::size_t index) {
        auto g = state().lock();
        return state().engine().project.tracks[track].clips[index];
    }
};

TEST_F(DawClips, AddGetSet) {
    // Both values are out of range: start -2 is raised to 0 and length 0.1 to the minimum of 0.25,
    // as the reads below show. The return value is the index of the new clip.
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(-2), N(0.1)}), 0);
    EXPECT_EQ(c("daw_clip_name", {N(0), N(0)}), "Pattern");
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("start")}), 0);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("len")}), 0.25);
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(2), N(3)}), 1);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("end")}), 5);
    EXPECT_EQ(num("daw_clip_add_midi", {N(9), N(0), N(4)}), -1);
    // The rows run in order on the same clip, so each starts from what the row before left. A loop
    // of 0.2 becomes 0 and not 0.25, unlike a length that is too short.
    struct Case {
        const char* key;
        double value, want;
    } cases[] = {{"len", 0, 0.25}, {"len", 6, 6}, {"loop", 0.2, 0}, {"loop", 2, 2}, {"start", -1, 0}, {"start", 3, 3}};
    for (const Case& k : cases) {
        EXPECT_EQ(c("daw_clip_set", {N(0), N(1), S(k.key), N(k.value)}), "()");
        EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S(k.key)}), k.want) << k.key;
    }
    const double rev = num("daw_rev");
    EXPECT_EQ(c("daw_clip_set", {N(0), N(1), S("gain"), N(2)}), "()");  // audio key on MIDI: nothing
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("gain")}), 0);
    // The revision goes up by one although the key had no effect, so a higher revision does not
    // prove that the project's data changed.
    EXPECT_EQ(num("daw_rev"), rev + 1);
    EXPECT_EQ(c("daw_clip_set_name", {N(0), N(1), S("Verse")}), "()");
    EXPECT_EQ(c("daw_clip_name", {N(0), N(1)}), "Verse");
    EXPECT_EQ(num("daw_clip_count", {N(0)}), 2);
    // A missing track counts as having no clips; it is not reported as -1, as it is when adding a
    // clip.
    EXPECT_EQ(num("daw_clip_count", {N(7)}), 0);
}

TEST_F(DawClips, AudioSettingsClamp) {
    const auto i = static_cast<double>(add_audio_clip(0, 8, 0, 0));
    // Gain is held to 0..4, pitch to -24..24 and offset to 0 or more. Warp is uneven: 500 comes
    // down to the limit of 400, but 10 becomes 0 and is not raised to a lower limit.
    struct Case {
        const char* key;
        double value, want;
    } cases[] = {{"gain", 9, 4},    {"gain", -1, 0},  {"pitch", 30, 24},   {"pitch", -30, -24}, {"warp", 10, 0},
                 {"warp", 500, 400}, {"warp", 90, 90}, {"offset", -2, 0}, {"offset", 1.5, 1.5}};
    for (const Case& k : cases) {
        EXPECT_EQ(c("daw_clip_set", {N(1), N(i), S(k.key), N(k.value)}), "()");
        EXPECT_EQ(num("daw_clip_get", {N(1), N(i), S(k.key)}), k.want) << k.key;
    }
    EXPECT_EQ(num("daw_clip_get", {N(1), N(i), S("audio")}), 1);
    EXPECT_EQ(num("daw_clip_get", {N(1), N(i), S("seconds")}), 10);
    EXPECT_EQ(num("daw_clip_get", {N(1), N(i), S("notes")}), 0);
}

// Split takes its position in project beats while notes are stored relative to their clip, so a
// cut at beat 6 in a clip starting at 4 falls at 2 inside the clip.
TEST_F(DawClips, SplitMidiCutsNotes) {
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(4), N(4)}), 0);
    EXPECT_EQ(num("daw_note_add", {N(0), N(0), N(1), N(2), N(60), N(0.8)}), 0);
    EXPECT_EQ(num("daw_note_add", {N(0), N(0), N(3), N(0.5), N(62), N(0.8)}), 1);
    // Cuts 0.005 beats from either edge are refused with -1 and leave the clip whole, which is why
    // the split at 6 still finds both notes.
    EXPECT_EQ(num("daw_clip_split", {N(0), N(0), N(4.005)}), -1);
    EXPECT_EQ(num("daw_clip_split", {N(0), N(0), N(7.995)}), -1);
    EXPECT_EQ(num("daw_clip_split", {N(0), N(0), N(6)}), 1);
    // Each note is seven numbers: start, length, key, velocity, pan, cutoff, reso. The first note
    // ran from 1 to 3, so the left part keeps 1 to 2. Velocity is stored as a float, hence the
    // long form of 0.8.
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[1, 1, 60, 0.800000011920929, 0, 0.5, 0.5]");
    // The rest of the cut note starts the right part at 0 with length 1, and the note at 3 moves
    // to 3 - 2 = 1.
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(1)}),
              "[0, 1, 60, 0.800000011920929, 0, 0.5, 0.5, 1, 0.5, 62, 0.800000011920929, 0, 0.5, 0.5]");
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("end")}), 6);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("start")}), 6);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("len")}), 2);
    EXPECT_EQ(c("daw_clip_name", {N(0), N(1)}), "Pattern b");
}

TEST_F(DawClips, SplitAndTrimAudioUseTheSameTempoRule) {
    // 120 BPM: 2 beats are 1 second; warp 100: 1.2 seconds.
    const auto plain = static_cast<double>(add_audio_clip(0, 8, 0, 0));
    const auto warped = static_cast<double>(add_audio_clip(0, 8, 0, 100));
    // The right part is added at the end of the track, so the plain clip keeps index 0, the warped
    // one keeps 1, and the new parts become 2 and 3.
    EXPECT_EQ(num("daw_clip_split", {N(1), N(plain), N(2)}), 2);
    EXPECT_DOUBLE_EQ(num("daw_clip_get", {N(1), N(2), S("offset")}), 1.0);
    EXPECT_EQ(num("daw_clip_split", {N(1), N(warped), N(2)}), 3);
    // Warp 100 reads the source at 100 BPM: 2 beats * 60 / 100 = 1.2 seconds, against 2 * 60 / 120
    // = 1 without warp.
    EXPECT_DOUBLE_EQ(num("daw_clip_get", {N(1), N(3), S("offset")}), 1.2);
    // Trimming the warped right part back by one beat returns 0.6 seconds.
    EXPECT_EQ(num("daw_clip_trim_left", {N(1), N(3), N(1)}), 1);
    EXPECT_DOUBLE_EQ(num("daw_clip_get", {N(1), N(3), S("offset")}), 0.6);
    // Trimming the left edge leaves the end in place: the start went from 2 to 1, so the length
    // grew from 6 to 7.
    EXPECT_EQ(num("daw_clip_get", {N(1), N(3), S("end")}), 8);
    // It cannot reach before the source's beginning.
    EXPECT_EQ(num("daw_clip_trim_left", {N(1), N(3), N(0)}), 1);
    EXPECT_DOUBLE_EQ(num("daw_clip_get", {N(1), N(3), S("start")}), 0);
    // The offset comes from repeated subtraction, 1.2 - 0.6 - 0.6, and may miss 0 by a rounding
    // error, so it is compared with a tolerance.
    EXPECT_NEAR(num("daw_clip_get", {N(1), N(3), S("offset")}), 0, 1e-12);
    // A clip at offset 0 cannot move earlier: nothing changes.
    EXPECT_EQ(num("daw_clip_trim_left", {N(1), N(plain), N(0)}), 0);
    const double rev = num("daw_rev");
    // A clip index that does not exist gives 0, the same answer as a trim that changes nothing,
    // and the revision stays as it was.
    EXPECT_EQ(num("daw_clip_trim_left", {N(1), N(9), N(1)}), 0);
    EXPECT_EQ(num("daw_rev"), rev);
}

// Covers what happens to a note before, across and after the new left edge. Later notes must keep
// their place in the project, so their starts inside the clip shrink by as much as the clip's
// start grows.
TEST_F(DawClips, TrimMidiLeftEdge) {
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(4)}), 0);
    EXPECT_EQ(num("daw_note_add", {N(0), N(0), N(0), N(0.5), N(60), N(1)}), 0);
    EXPECT_EQ(num("daw_note_add", {N(0), N(0), N(0.5), N(1), N(62), N(1)}), 1);
    EXPECT_EQ(num("daw_note_add", {N(0), N(0), N(2), N(1), N(64), N(1)}), 2);
    EXPECT_EQ(num("daw_clip_trim_left", {N(0), N(0), N(1)}), 1);
    // With the edge at 1, the note from 0 to 0.5 is gone, the one from 0.5 to 1.5 keeps its last
    // half beat at 0, and the one at 2 is now at 1.
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[0, 0.5, 62, 1, 0, 0.5, 0.5, 1, 1, 64, 1, 0, 0.5, 0.5]");
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("start")}), 1);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("len")}), 3);
    EXPECT_EQ(num("daw_clip_trim_left", {N(0), N(0), N(3.9)}), 1);  // at most end - 0.25
    EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("start")}), 3.75);
    // The edge is already at 3.75, so nothing moves and the result is 0 rather than 1.
    EXPECT_EQ(num("daw_clip_trim_left", {N(0), N(0), N(3.75)}), 0);
}

TEST_F(DawClips, DuplicateRemoveAndMove) {
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(4)}), 0);
    EXPECT_EQ(num("daw_note_add", {N(0), N(0), N(0), N(1), N(60), N(1)}), 0);
    // The position is raised from -8 to 0, so the copy lies exactly over its original; overlapping
    // clips are accepted.
    EXPECT_EQ(num("daw_clip_dup", {N(0), N(0), N(-8)}), 1);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("start")}), 0);
    EXPECT_EQ(num("daw_clip_get", {N(0), N(1), S("notes")}), 1);
    EXPECT_EQ(num("daw_clip_dup", {N(0), N(5), N(1)}), -1);
    const auto audio = static_cast<double>(add_audio_clip(2, 4, 0, 0));
    EXPECT_EQ(num("daw_clip_to_track", {N(1), N(audio), N(0)}), -1);  // audio clip, instrument track
    EXPECT_EQ(num("daw_clip_to_track", {N(0), N(1), N(1)}), -1);      // MIDI clip, audio track
    const double rev = num("daw_rev");
    // Moving a clip to the track it is already on returns its own index and is not counted as an
    // edit.
    EXPECT_EQ(num("daw_clip_to_track", {N(0), N(1), N(0)}), 1);
    EXPECT_EQ(num("daw_rev"), rev);
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 2);
    // The result is the index on the target track. On track 0 the duplicate slides down from index
    // 1 to 0, and the remove below relies on that.
    EXPECT_EQ(num("daw_clip_to_track", {N(0), N(0), N(2)}), 0);
    EXPECT_EQ(num("daw_clip_count", {N(0)}), 1);
    EXPECT_EQ(num("daw_clip_get", {N(2), N(0), S("notes")}), 1);
    EXPECT_EQ(c("daw_clip_remove", {N(0), N(0)}), "()");
    EXPECT_EQ(num("daw_clip_count", {N(0)}), 0);
    const double rev2 = num("daw_rev");
    EXPECT_EQ(c("daw_clip_remove", {N(0), N(0)}), "()");
    // Removing a clip that is not there still raises the revision, unlike the move to the same
    // track above.
    EXPECT_EQ(num("daw_rev"), rev2 + 1);
}

// A recording take writes into its clip by index; removing an earlier
// clip must not let the take's notes land in the wrong clip.
TEST_F(DawClips, RemovingAClipClosesTheTakeFirst) {
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(4)}), 0);
    {
        // The engine is driven directly to put a take in progress. The block ends before the
        // remove command, which releases the lock first.
        auto g = state().lock();
        auto& e = state().engine();
        e.record_arm = 0;
        e.playing = true;
        // Beat 9 is past the end of the clip at 0 to 4, so the live note opens a new clip for the
        // take instead of using that one.
        e.position = 9;
        tovu::daw::engine_live_note(e, 0, 60, 0.8f, true);
        ASSERT_TRUE(e.recording.has_value());
        // The second part of the recording pair is the clip's index, here 1. Once clip 0 is
        // removed that index would point past the end of the list.
        EXPECT_EQ(e.recording->second, 1u);
        // The key is still down while the position moves on from 9 to 10. No note-off is sent, so
        // closing the take has to finish the held note.
        e.position = 10;
    }
    EXPECT_EQ(c("daw_clip_remove", {N(0), N(0)}), "()");
    {
        auto g = state().lock();
        auto& e = state().engine();
        EXPECT_FALSE(e.recording.has_value());
        ASSERT_EQ(e.project.tracks[0].clips.size(), 1u);
        EXPECT_EQ(e.project.tracks[0].clips[0].name, "Recording");
        // The held note was written before the removal, and its clip then slid from index 1 to 0
        // with the note inside.
        EXPECT_EQ(e.project.tracks[0].clips[0].notes.size(), 1u);
    }
}

TEST_F(DawClips, NotesAddSetRemove) {
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(4)}), 0);
    // All four values are out of range: start -1 becomes 0, length 0 becomes 0.03, key 130 becomes
    // 127 and velocity 2 becomes 1. Pan, cutoff and reso get their defaults 0, 0.5 and 0.5.
    EXPECT_EQ(num("daw_note_add", {N(0), N(0), N(-1), N(0), N(130), N(2)}), 0);
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[0, 0.03, 127, 1, 0, 0.5, 0.5]");
    const auto audio = static_cast<double>(add_audio_clip(0, 4, 0, 0));
    EXPECT_EQ(num("daw_note_add", {N(1), N(audio), N(0), N(1), N(60), N(1)}), -1);
    EXPECT_EQ(c("daw_clip_notes", {N(1), N(audio)}), "[]");
    // The field number is the value's place in the seven numbers of a note. A fractional key is
    // cut down here, 61.9 to 61, whereas setting a whole list rounds it.
    struct Case {
        const char* key;
        double value;
        std::size_t field;
        double want;
    } cases[] = {{"start", -2, 0, 0}, {"len", 0, 1, 0.03}, {"key", 61.9, 2, 61}, {"key", -5, 2, 0},
                 {"vel", 0, 3, 0.01}, {"pan", -4, 4, -1},  {"cutoff", 2, 5, 1},  {"reso", -1, 6, 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(c("daw_note_set", {N(0), N(0), N(0), S(k.key), N(k.value)}), "()");
        BuiltinResult r = raw("daw_clip_notes", {N(0), N(0)});
        ASSERT_TRUE(r.ok());
        // Some fields are stored as floats, so 0.01 does not come back as the same double; both
        // sides are narrowed to float before comparing.
        EXPECT_FLOAT_EQ(static_cast<float>(r.value().as_list().items()[k.field].as_number()), static_cast<float>(k.want))
            << k.key;
    }
    // Index 3 does not exist: the command answers as usual and leaves the one note for the next
    // line to remove.
    EXPECT_EQ(c("daw_note_remove", {N(0), N(0), N(3)}), "()");
    EXPECT_EQ(c("daw_note_remove", {N(0), N(0), N(0)}), "()");
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[]");
}

TEST_F(DawClips, SetNotesFromAList) {
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(4)}), 0);
    // Eleven numbers are read in steps of seven: one full note, then a last one with only its
    // first four, which gets default pan, cutoff and reso. Key 60.5 rounds to 61 and pan 2 is held
    // to 1. The result 1 means success, not a count, as two notes are stored.
    EXPECT_EQ(num("daw_clip_set_notes", {N(0), N(0), L({N(0), N(1), N(60.5), N(0.8), N(2), N(1), N(0.5), N(4), N(2),
                                                         N(64), N(0.7)})}),
              1);
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}),
              "[0, 1, 61, 0.800000011920929, 1, 1, 0.5, 4, 2, 64, 0.699999988079071, 0, 0.5, 0.5]");
    // Three numbers are left after the first note. That is too few for a note, which needs at
    // least start, length, key and velocity, so they are dropped.
    EXPECT_EQ(num("daw_clip_set_notes",
                  {N(0), N(0), L({N(0), N(1), N(60), N(0.8), N(0), N(1), N(0.5), N(4), N(2), N(64)})}),
              1);
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[0, 1, 60, 0.800000011920929, 0, 1, 0.5]");
    // Elements that are not numbers, or not finite, take the floors.
    EXPECT_EQ(num("daw_clip_set_notes", {N(0), N(0), L({S("x"), N(1.0 / 0.0), N(std::nan("")), S("y"), N(-9), S("z"),
                                                         N(0.25)})}),
              1);
    // The length floor is 0.02 here, not the 0.03 that adding or setting a single note applies.
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[0, 0.02, 0, 0.009999999776482582, -1, 0, 0.25]");
    EXPECT_EQ(num("daw_clip_set_notes", {N(0), N(0), N(5)}), 0);
    EXPECT_EQ(num("daw_clip_set_notes", {N(0), N(0)}), 0);
    EXPECT_EQ(num("daw_clip_set_notes", {N(0), N(3), L({})}), 0);
}

// A drag sends its whole distance at each step together with the positions and lengths from the
// moment of the grab. Adding to the current values instead would make the notes run away as the
// steps pile up.
TEST_F(DawClips, DragSteps) {
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(8)}), 0);
    EXPECT_EQ(num("daw_clip_set_notes", {N(0), N(0), L({N(0), N(1), N(60), N(1), N(0), N(0), N(0), N(1), N(1), N(62),
                                                         N(1), N(0), N(0), N(0), N(2), N(1), N(64), N(1), N(0), N(0),
                                                         N(0)})}),
              1);
    // The grab data covers all three notes, not just the chosen ones: start and key in pairs, then
    // one length each. It is looked up by note index, so note 2 finds start 2 and key 64.
    const Value pos = L({N(0), N(60), N(1), N(62), N(2), N(64)});
    const Value len = L({N(1), N(1), N(1)});
    auto note = [&](std::size_t i, std::size_t field) {
        BuiltinResult r = raw("daw_clip_notes", {N(0), N(0)});
        return r.value().as_list().items()[i * 7 + field].as_number();
    };
    EXPECT_EQ(c("daw_notes_apply", {N(0), N(0), S("move"), L({N(2)}), pos, len, N(1), N(12)}), "()");
    EXPECT_EQ(note(2, 0), 3);
    EXPECT_EQ(note(2, 2), 76);
    EXPECT_EQ(c("daw_notes_apply", {N(0), N(0), S("move"), L({N(2)}), pos, len, N(0.5), N(0)}), "()");
    // From the grab start 2 the step gives 2 + 0.5 = 2.5; going on from the earlier step's 3 would
    // give 3.5.
    EXPECT_EQ(note(2, 0), 2.5);  // each step starts from the grab positions
    // The last two arguments are the fixed beat 0 and the factor 2: note 1 goes from start 1,
    // length 1 to start 2, length 2. Index 9 has no note and is passed over.
    EXPECT_EQ(c("daw_notes_apply", {N(0), N(0), S("stretch"), L({N(1), N(9)}), pos, len, N(0), N(2)}), "()");
    EXPECT_EQ(note(1, 0), 2);
    EXPECT_EQ(note(1, 1), 2);
    EXPECT_EQ(c("daw_notes_apply", {N(0), N(0), S("resize"), L({N(0), N(1)}), pos, len, N(-10), N(0)}), "()");
    EXPECT_EQ(note(0, 1), 0.03);
    // For a resize the last argument is the shortest length allowed: 1 - 10 is raised to 0.5. With
    // 0 there, as in the step before, the floor of 0.03 applies.
    EXPECT_EQ(c("daw_notes_apply", {N(0), N(0), S("resize"), L({N(0)}), pos, len, N(-10), N(0.5)}), "()");
    EXPECT_EQ(note(0, 1), 0.5);
    const double rev = num("daw_rev");
    EXPECT_EQ(c("daw_notes_apply", {N(0), N(0), S("move"), L({N(0)}), pos, len, N(std::nan("")), N(0)}), "()");
    // A NaN distance drops the whole step, so not even the revision moves; it is not read as 0.
    EXPECT_EQ(num("daw_rev"), rev);
    EXPECT_EQ(note(0, 0), 0);
    EXPECT_EQ(c("daw_notes_apply", {N(0), N(0), S("move"), L({N(0)}), N(1), len, N(1), N(0)}), "()");
    EXPECT_EQ(note(0, 0), 0);  // no grab positions: nothing moves
    EXPECT_EQ(num("daw_rev"), rev + 1);
}

TEST_F(DawClips, LyricsFollowNoteStarts) {
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(8)}), 0);
    // The notes are added out of time order on purpose, so their indices 0, 1, 2 stand for starts
    // 2, 0, 1. Words must follow time, while lyrics are listed by index.
    for (double start : {2.0, 0.0, 1.0}) num("daw_note_add", {N(0), N(0), N(start), N(1), N(60), N(1)});
    EXPECT_EQ(num("daw_lyric_apply", {N(0), N(0), S("la  di\tda"), S("english")}), 3);
    EXPECT_EQ(c("daw_note_lyrics", {N(0), N(0)}), "[da, la, di]");
    num("daw_note_add", {N(0), N(0), N(3), N(1), N(60), N(1)});
    EXPECT_EQ(num("daw_lyric_apply", {N(0), N(0), S("one two three"), S("english")}), 3);
    // The fourth note, at beat 3, gets no word as there are only three. The list shows the words
    // in their sound form, while the clip keeps the text as typed.
    EXPECT_EQ(c("daw_note_lyrics", {N(0), N(0)}), "[θɾee, one, two, ]");
    EXPECT_EQ(c("daw_lyric_text", {N(0), N(0)}), "[one two three, english]");
    EXPECT_EQ(c("daw_note_lyric_set", {N(0), N(0), N(3), S("end")}), "()");
    EXPECT_EQ(c("daw_note_lyrics", {N(0), N(0)}), "[θɾee, one, two, end]");
    const auto audio = static_cast<double>(add_audio_clip(0, 4, 0, 0));
    EXPECT_EQ(c("daw_lyric_text", {N(1), N(audio)}), "[, ]");
    EXPECT_EQ(c("daw_note_lyrics", {N(1), N(audio)}), "[]");
    EXPECT_EQ(num("daw_lyric_apply", {N(1), N(audio), S("a b")}), 0);
    EXPECT_EQ(c("daw_lyric_ipa", {S("  hel lo ")}), "hel lo");
    EXPECT_EQ(c("daw_lyric_script", {S("hello")}), "latin");
    struct Script { const char* text; const char* name; };
    // A single syllable with a tone digit at its end reads as chinese, but two such syllables, or
    // a digit in the middle, read as latin. Latin letters next to kana do not hide the japanese.
    const Script scripts[] = {{"ni3", "chinese"}, {"ni3 hao3", "latin"}, {"n3i", "latin"}, {"ʃi", "ipa"},
                              {"hello ないよ", "japanese"}, {"", "latin"}, {"사랑", "korean"}, {"ไทย", "thai"}};
    for (const Script& s : scripts) EXPECT_EQ(c("daw_lyric_script", {S(s.text)}), s.name) << s.text;
    struct Ipa { const char* text; const char* lang; const char* ipa; };
    // A hyphen with a space after it marks a syllable carried on to the next note, written as a
    // leading ~. Inside square brackets the same hyphen only joins syllables, and a double hyphen
    // shrinks to one.
    const Ipa ipas[] = {{"la - la", "latin", "la ~la"}, {"beau- ti- ful", "latin", "beau ~ti ~ful"},
                        {"[ la - la ]", "latin", "la-la"}, {"la--la", "latin", "la-la"},
                        {"sa-ran-ghae", "latin", "sa-ɾan-ghae"}, {"cherry", "latin", "tʃeɾi"},
                        {"사랑 해요", "", "sa-ɾaŋ hɛ-jo"}, {"ありがとう", "ja", "a-ɾi-ga-to-ɯ"},
                        {"きって", "ja", "kiʔ-te"}, {"你好", "zh", "ni-xau"}, {"绿", "zh", "ly"}, {"ไทย", "th", "tʰaj"}};
    for (const Ipa& i : ipas) EXPECT_EQ(c("daw_lyric_ipa", {S(i.text), S(i.lang)}), i.ipa) << i.text;
}

TEST_F(DawClips, ClipboardCopyInfoPaste) {
    EXPECT_EQ(num("daw_clip_add_midi", {N(0), N(1), N(2)}), 0);
    const auto audio = static_cast<double>(add_audio_clip(3, 4, 0, 0));
    EXPECT_EQ(num("daw_clipboard_copy", {N(0), N(0), N(1)}), 1);
    // The last argument is 0 here, and the clip joins the one already copied, so the result, the
    // number of entries held, is 2.
    EXPECT_EQ(num("daw_clipboard_copy", {N(1), N(audio), N(0)}), 2);
    EXPECT_EQ(c("daw_clipboard_info", {N(1)}), "[1, 3, 4, 1]");
    EXPECT_EQ(c("daw_clipboard_info", {N(5)}), "[]");
    EXPECT_EQ(num("daw_clipboard_paste", {N(1), N(0), N(0)}), -1);  // audio onto instrument track
    // Paste takes the entry, the track and the beat. The beat -3 is raised to 0.
    EXPECT_EQ(num("daw_clipboard_paste", {N(1), N(1), N(-3)}), 1);
    EXPECT_EQ(num("daw_clip_get", {N(1), N(1), S("start")}), 0);
    EXPECT_EQ(num("daw_clipboard_paste", {N(0), N(0), N(8)}), 1);
    // Pasting does not use up the entry, and a second paste at the same beat adds another clip on
    // top of the first.
    EXPECT_EQ(num("daw_clipboard_paste", {N(0), N(0), N(8)}), 2);
    // There are entries 0 and 1 only, so entry 2 is refused with -1.
    EXPECT_EQ(num("daw_clipboard_paste", {N(2), N(0), N(8)}), -1);
    // The clipboard survives a new project.
    EXPECT_EQ(c("daw_new"), "()");
    EXPECT_EQ(num("daw_clipboard_count"), 2);
    EXPECT_EQ(num("daw_clipboard_copy", {N(0), N(9), N(1)}), 0);
    // The clipboard takes a value of another kind than a list of clips and hands it back
    // unchanged.
    EXPECT_EQ(num("daw_clipboard_set", {N(42)}), 1);
    EXPECT_EQ(c("daw_clipboard_get"), "42");
}

}  // namespace
}  // namespace daw_cmd_test

namespace daw_cmd_test {
namespace {

// A value that is NaN or infinite reads as 0, as every command argument does.
TEST_F(DawCommands, NonFiniteValuesReadAsZero) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(2), N(4)}), 0);
    ASSERT_EQ(num("daw_note_add", {N(0), N(0), N(1), N(1), N(60), N(0.5)}), 0);
    const double rev = num("daw_rev");
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        SCOPED_TRACE(bad);
        for (const char* key : {"vol", "pan"}) {
            // A usable value is set first; otherwise the 0 read back could simply be the starting
            // value and would prove nothing about the bad one.
            EXPECT_EQ(c("daw_track_set", {N(0), S(key), N(0.5)}), "()");
            EXPECT_EQ(c("daw_track_set", {N(0), S(key), N(bad)}), "()");
            EXPECT_EQ(num("daw_track_get", {N(0), S(key)}), 0) << key;
        }
        EXPECT_EQ(c("daw_track_set", {N(0), S("mute"), N(1)}), "()");
        EXPECT_EQ(c("daw_track_set", {N(0), S("mute"), N(bad)}), "()");
        EXPECT_EQ(num("daw_track_get", {N(0), S("mute")}), 0);
        EXPECT_EQ(c("daw_clip_set", {N(0), N(0), S("start"), N(3)}), "()");
        EXPECT_EQ(c("daw_clip_set", {N(0), N(0), S("start"), N(bad)}), "()");
        EXPECT_EQ(num("daw_clip_get", {N(0), N(0), S("start")}), 0);
        EXPECT_EQ(c("daw_note_set", {N(0), N(0), N(0), S("pan"), N(0.5)}), "()");
        EXPECT_EQ(c("daw_note_set", {N(0), N(0), N(0), S("pan"), N(bad)}), "()");
    }
    // The note's pan is back at 0 and its velocity untouched.
    EXPECT_EQ(c("daw_clip_notes", {N(0), N(0)}), "[1, 1, 60, 0.5, 0, 0.5, 0.5]");
    // Ten sets per bad value: two each for vol, pan, mute, clip start and note pan. Reads do not
    // count, so three bad values make 30.
    EXPECT_EQ(num("daw_rev"), rev + 3 * 10);  // every set counts as an edit
}

}  // namespace
}  // namespace daw_cmd_test
