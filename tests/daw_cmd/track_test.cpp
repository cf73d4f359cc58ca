// Track commands and the lookups they rest on.
#include <filesystem>
#include <fstream>

#include "builtins/daw/daw_lookup.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

// Runs the track commands by name on a fresh project, and calls the lookup helpers directly on
// vectors built by hand. Command tests compare the returned index or text, the values other
// commands read back, and daw_rev, which shows whether a call counted as a change. Later tests
// follow values kept by track index, such as the MIDI target and the armed track, through the
// TrackChange that each move, insertion or removal reports. Where a test needs clips, routes or
// slots, it writes them into the project under state().lock() and leaves that scope before the
// next command.
TEST_F(DawCommands, SynthTracksTakeNamesAndPaletteColours) {
    // There are seven colours; the eighth track wraps round to the first, so the last entry
    // repeats 0xED4A37.
    const unsigned palette[] = {0xED4A37, 0xF7941E, 0xF7D846, 0x45C870, 0x3BAAEB, 0x4A64D8, 0x9A53D6, 0xED4A37};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(num("daw_track_add", {S("synth")}), i);
        EXPECT_EQ(c("daw_track_name", {N(i)}), "Synth " + std::to_string(i + 1));
        // The three channels are packed into one number to compare with the palette: 0xED, 0x4A
        // and 0x37 give 0xED4A37.
        const unsigned rgb = static_cast<unsigned>(num("daw_track_get", {N(i), S("cr")})) << 16 |
                             static_cast<unsigned>(num("daw_track_get", {N(i), S("cg")})) << 8 |
                             static_cast<unsigned>(num("daw_track_get", {N(i), S("cb")}));
        EXPECT_EQ(rgb, palette[i]) << i;
        EXPECT_EQ(c("daw_track_kind", {N(i)}), "synth");
        EXPECT_EQ(num("daw_track_get", {N(i), S("fx")}), 1);  // the default compressor
    }
    // Eight additions make eight revisions, so the reads in the loop added none.
    EXPECT_EQ(num("daw_rev"), 8);
}

TEST_F(DawCommands, AudioTracksIgnoreTheFile) {
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 0);
    EXPECT_EQ(num("daw_track_add", {S("audio"), S("/no/such/file")}), 1);
    // The number in the name is the track's place among all tracks, not among audio tracks: this
    // is the first audio track but the second in the list.
    EXPECT_EQ(c("daw_track_name", {N(1)}), "Audio 2");
    EXPECT_EQ(c("daw_track_inst", {N(1)}), "Audio");
    EXPECT_EQ(c("daw_track_kind", {N(1)}), "audio");
    EXPECT_EQ(num("daw_track_get", {N(1), S("audio")}), 1);
    // For a missing track the instrument still reads "Audio", while kind and name are empty, so
    // the instrument text does not show that a track exists.
    EXPECT_EQ(c("daw_track_inst", {N(7)}), "Audio");
    EXPECT_EQ(c("daw_track_kind", {N(7)}), "");
    EXPECT_EQ(c("daw_track_name", {N(7)}), "");
}

TEST_F(DawCommands, PatchFilesDecideTypeAndName) {
    const auto drums = dir() / "kit.tovu";
    std::ofstream(drums) << "type=drums\n";
    // The type line in the patch file wins over the "synth" in the call, and the default name
    // follows it.
    EXPECT_EQ(num("daw_track_add", {S("synth"), S(drums.string())}), 0);
    EXPECT_EQ(c("daw_track_name", {N(0)}), "Drums 1");
    EXPECT_EQ(c("daw_track_kind", {N(0)}), "drums");
    EXPECT_EQ(c("daw_track_patch", {N(0)}), drums.string());
    const auto missing = (dir() / "missing.tovu").string();
    const std::string err = c("daw_track_add", {S("synth"), S(missing)});
    EXPECT_EQ(err.rfind("error: " + missing + ": ", 0), 0u) << err;
    EXPECT_EQ(c("daw_track_add", {S("kazoo")}), "error: unknown instrument type 'kazoo'");
    EXPECT_EQ(c("daw_track_count"), "1");
    // A missing soundfont answers -1 and leaves its reason in daw_status, whereas a missing patch
    // file above is an error. In both cases no track is added.
    EXPECT_EQ(num("daw_track_add", {S("sf2"), S(missing)}), -1);
    EXPECT_EQ(c("daw_status"), "Could not load soundfont " + missing);
    EXPECT_EQ(c("daw_track_count"), "1");
}

TEST_F(DawCommands, AtMostTwoHundredFiftySixTracks) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(num("daw_track_add", {S("audio")}), i);
    // Indices 0 to 255 are taken; one more is refused with -1 and leaves the count as it was.
    EXPECT_EQ(num("daw_track_add", {S("audio")}), -1);
    EXPECT_EQ(c("daw_track_count"), "256");
}

TEST_F(DawCommands, TrackValuesClampAndMarkChanges) {
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 0);
    // The rows run in order on one track and build on each other: the last expects vol 0 because
    // the second row left it there. A switch is on above 0.5, so 0.5 is off and 0.6 is on. Colour
    // 9 wraps to entry 2 with red 0xF7, while -4 falls to entry 0.
    struct Case {
        const char* key;
        Value value;
        const char* get;
        double want;
    } cases[] = {
        {"vol", N(5), "vol", 2},       {"vol", N(-1), "vol", 0},   {"pan", N(-3), "pan", -1},
        {"pan", S("0.5"), "pan", 0.5}, {"mute", N(1), "mute", 1},  {"mute", N(0.5), "mute", 0},
        {"solo", N(0.6), "solo", 1},   {"color", N(9), "cr", 0xF7}, {"color", N(-4), "cr", 0xED},
        {"nonsense", N(1), "vol", 0},
    };
    for (const Case& k : cases) {
        // The revision is read afresh for each row because every set adds one, even for an unknown
        // key.
        const double rev = num("daw_rev");
        EXPECT_EQ(c("daw_track_set", {N(0), S(k.key), k.value}), "()");
        EXPECT_DOUBLE_EQ(num("daw_track_get", {N(0), S(k.get)}), k.want) << k.key;
        EXPECT_EQ(num("daw_rev"), rev + 1) << k.key;
    }
    const double rev = num("daw_rev");
    EXPECT_EQ(c("daw_track_set", {N(5), S("vol"), N(1)}), "()");  // not found, still a change
    EXPECT_EQ(num("daw_rev"), rev + 1);
    // Missing tracks and unknown keys read as 0, the same as a real 0, so the value alone does not
    // tell them apart.
    EXPECT_EQ(num("daw_track_get", {N(5), S("vol")}), 0);
    EXPECT_EQ(num("daw_track_get", {N(0), S("unknown")}), 0);
    EXPECT_EQ(num("daw_track_get", {N(0), S("asleep")}), 0);
    EXPECT_EQ(num("daw_track_get", {N(0), S("clips")}), 0);
}

TEST_F(DawCommands, IndexArgumentsReadAsLookupsSay) {
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 0);
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 1);
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 2);
    // Negative numbers, text that does not start as a number, an empty list and text with a
    // leading space all read as track 0. Fractions are cut, so 2.9 is track 2, named "Synth 3".
    // Index 3 is past the end and gives an empty name, not the last track.
    struct Case {
        Value arg;
        const char* name;
    } cases[] = {{N(-1), "Synth 1"}, {S("-1"), "Synth 1"}, {S("abc"), "Synth 1"}, {L({}), "Synth 1"},
                 {N(2.9), "Synth 3"}, {S("2.9"), "Synth 3"}, {S(" 2"), "Synth 1"}, {N(3), ""}};
    for (const Case& k : cases) EXPECT_EQ(c("daw_track_name", {k.arg}), k.name);
    EXPECT_EQ(c("daw_track_name"), "Synth 1");
}

TEST_F(DawCommands, MoveAndRemove) {
    for (int i = 0; i < 3; ++i) num("daw_track_add", {S("synth")});
    const double rev = num("daw_rev");
    // The second argument is an offset. Moving the first track up by 5 stops at 0, changes nothing
    // and so leaves the revision alone.
    EXPECT_EQ(num("daw_track_move", {N(0), N(-5)}), 0);
    EXPECT_EQ(num("daw_rev"), rev);
    EXPECT_EQ(num("daw_track_move", {N(9), N(1)}), 9);
    EXPECT_EQ(num("daw_track_move", {N(0), N(100)}), 2);
    // One step for three calls: the move that went nowhere and the one for missing track 9 do not
    // count.
    EXPECT_EQ(num("daw_rev"), rev + 1);
    EXPECT_EQ(c("daw_track_name", {N(2)}), "Synth 1");
    EXPECT_EQ(c("daw_track_name", {N(0)}), "Synth 2");
    // The offset is far outside any integer type, so it must be limited while still a double;
    // converting it first would be undefined.
    EXPECT_EQ(num("daw_track_move", {N(2), N(-1e300)}), 0);
    EXPECT_EQ(c("daw_track_name", {N(0)}), "Synth 1");
    EXPECT_EQ(c("daw_track_remove", {N(1)}), "()");
    EXPECT_EQ(c("daw_track_count"), "2");
    // The list was back to Synth 1, 2, 3 before index 1 was removed, so Synth 3 has moved down
    // into its place.
    EXPECT_EQ(c("daw_track_name", {N(1)}), "Synth 3");
    const double rev2 = num("daw_rev");
    EXPECT_EQ(c("daw_track_remove", {N(7)}), "()");
    // Removing a missing track still counts as a change, unlike moving one.
    EXPECT_EQ(num("daw_rev"), rev2 + 1);
    EXPECT_EQ(c("daw_track_set_name", {N(1), S("Lead")}), "()");
    EXPECT_EQ(c("daw_track_name", {N(1)}), "Lead");
}

TEST_F(DawCommands, DuplicateNamesRoutesAndSlots) {
    for (int i = 0; i < 4; ++i) num("daw_track_add", {S("synth")});
    EXPECT_EQ(c("daw_track_set_name", {N(1), S("Lead")}), "()");
    {
        auto g = state().lock();
        auto& p = state().engine().project;
        p.tracks[1].clips.push_back(tovu::daw::clip_new("c", 0, 4));
        p.tracks[1].session.push_back(tovu::daw::clip_new("s", 0, 4));
        p.tracks[2].session = {tovu::daw::clip_new("s0", 0, 4), tovu::daw::clip_new("s1", 0, 4)};
        p.routes.push_back({tovu::daw::RouteKind::Send, 3, 0, 0.5f, {}});
        // A row of slots has one entry per track, with -1 where the track has none, so its length
        // must grow along with the tracks.
        p.slots = {{-1, 0, 1, -1}};
    }
    // The copy goes in right after its source, at index 2. The second argument says whether clips
    // come along: 0 here, 1 in the later call.
    EXPECT_EQ(num("daw_track_dup", {N(1), N(0)}), 2);
    EXPECT_EQ(c("daw_track_name", {N(2)}), "Lead copy");
    EXPECT_EQ(num("daw_track_get", {N(2), S("clips")}), 0);
    EXPECT_EQ(num("daw_track_get", {N(1), S("clips")}), 1);
    {
        auto g = state().lock();
        auto& p = state().engine().project;
        ASSERT_EQ(p.routes.size(), 1u);
        // The route's source, track 3, lay behind the insertion point and becomes 4; its target 0
        // lay before it and stays.
        EXPECT_EQ(p.routes[0].from, 4u);
        EXPECT_EQ(p.routes[0].to, 0u);
        // A -1 is inserted at index 2, turning -1, 0, 1, -1 into -1, 0, -1, 1, -1. The copy does
        // not take over its source's entry 0.
        EXPECT_EQ(p.slots[0], (std::vector<std::int32_t>{-1, 0, -1, 1, -1}));
        EXPECT_EQ(p.tracks[2].color, 0x3BAAEBu);  // palette entry 4: there were 4 tracks
    }
    EXPECT_EQ(num("daw_track_dup", {N(1), N(1)}), 2);
    // The first copy still holds "Lead copy", so the next free name has a 2. It goes in at index 2
    // and pushes the first copy to 3.
    EXPECT_EQ(c("daw_track_name", {N(2)}), "Lead copy 2");
    EXPECT_EQ(num("daw_track_get", {N(2), S("clips")}), 1);
    EXPECT_EQ(num("daw_track_dup", {N(9)}), -1);
    EXPECT_EQ(c("daw_track_count"), "6");
}

TEST_F(DawCommands, SetKindReplacesOnlyTheInstrument) {
    EXPECT_EQ(num("daw_track_add", {S("synth")}), 0);
    EXPECT_EQ(num("daw_track_add", {S("audio")}), 1);
    EXPECT_EQ(c("daw_track_set_name", {N(0), S("Keep")}), "()");
    EXPECT_EQ(num("daw_track_set_kind", {N(0), S("drums")}), 1);
    EXPECT_EQ(c("daw_track_kind", {N(0)}), "drums");
    EXPECT_EQ(c("daw_track_name", {N(0)}), "Keep");
    // An audio track takes no instrument. This, an unknown type and a missing track all answer 0,
    // where daw_track_add reports an unknown type as an error.
    EXPECT_EQ(num("daw_track_set_kind", {N(1), S("synth")}), 0);
    EXPECT_EQ(num("daw_track_set_kind", {N(0), S("kazoo")}), 0);
    EXPECT_EQ(num("daw_track_set_kind", {N(5), S("synth")}), 0);
    EXPECT_EQ(c("daw_sound_profile", {S("synth"), S("No Such Preset")}), "");
}

TEST(DawLookups, UniqueCopyNames) {
    std::vector<tovu::daw::Track> tracks;
    auto add = [&](std::string name) { tracks.push_back(tovu::daw::track_new(std::move(name), true, 0, nullptr)); };
    add("Lead");
    EXPECT_EQ(unique_copy_name(tracks, "Lead"), "Lead copy");
    add("Lead copy");
    EXPECT_EQ(unique_copy_name(tracks, "Lead"), "Lead copy 2");
    add("Lead copy 2");
    // An ending of "copy" with a number is stripped before counting: the base is "Lead", and with
    // "Lead copy" and "Lead copy 2" taken the next is 3. "copy B" below is no such ending, so the
    // whole name is the base.
    EXPECT_EQ(unique_copy_name(tracks, "Lead copy 2"), "Lead copy 3");
    EXPECT_EQ(unique_copy_name(tracks, "Lead copy B"), "Lead copy B copy");
    EXPECT_EQ(unique_copy_name(tracks, "Lead copy  "), "Lead copy 3");
}

TEST(DawLookups, IndexListFromText) {
    // Parts that are not a plain number, here "x", "-1" and the empty one, are dropped without
    // stopping the rest. Spaces after a comma and a single plus sign are accepted.
    EXPECT_EQ(index_list_from_text("0, 2,x,+3,-1,,7"), (std::vector<std::size_t>{0, 2, 3, 7}));
    EXPECT_EQ(index_list_from_text(""), (std::vector<std::size_t>{}));
    // A number too large for the index type is dropped like a bad word, and the 4 after it is
    // still read.
    EXPECT_EQ(index_list_from_text("+,99999999999999999999999,4"), (std::vector<std::size_t>{4}));
    EXPECT_EQ(index_list_from_text("++1, 1 2"), (std::vector<std::size_t>{}));
}

TEST(DawLookups, ClipsAtABeat) {
    using tovu::daw::clip_new;
    // "a" covers beats 0 to 4 and "b" 3 to 7, ends excluded, so they overlap from 3 to 4. "z" has
    // no length and covers nothing, not even beat 9.
    std::vector<tovu::daw::Clip> clips{clip_new("a", 0, 4), clip_new("b", 3, 4), clip_new("z", 9, 0)};
    // The tolerant rule takes a beat a hair before a boundary as on it: 3.9999999999 counts as 4,
    // where "a" has ended, and -0.0000000001 counts as 0. The exact rule does neither. In the
    // overlap, as at 3.5, the first clip wins.
    struct Case {
        double beat;
        std::optional<std::size_t> tolerant, exact;
    } cases[] = {{3.9999999999, std::nullopt, 0}, {-0.0000000001, 0, std::nullopt}, {3.5, 0, 0},
                 {4, 1, 1},                      {9, std::nullopt, std::nullopt}, {7, std::nullopt, std::nullopt}};
    // "b" also covers 3.9999999999 for the tolerant rule.
    cases[0].tolerant = 1;
    for (const Case& k : cases) {
        EXPECT_EQ(midi_clip_at_beat(clips, k.beat), k.tolerant) << k.beat;
        EXPECT_EQ(midi_clip_at_beat_exact(clips, k.beat), k.exact) << k.beat;
    }
}

TEST(DawLookups, NameWordAndMetaLookups) {
    std::vector<tovu::daw::Track> tracks;
    tracks.push_back(tovu::daw::track_new("Drum Lead", false, 0, nullptr));
    tracks.back().instrument_kind = "drums";
    tracks.push_back(tovu::daw::track_new("Lead Vox", true, 0, nullptr));
    tracks.push_back(tovu::daw::track_new("Big LEAD", false, 0, nullptr));
    // Case is ignored, but the drum track and the audio track are passed over although both names
    // hold the word, which leaves index 2.
    EXPECT_EQ(track_matching_word(tracks, "lead"), 2u);
    EXPECT_EQ(audio_track_by_name(tracks, "Lead Vox"), &tracks[1]);
    EXPECT_EQ(audio_track_by_name(tracks, "Big LEAD"), nullptr);
    // A drum track alone is not enough: it is found once one of its clips holds a note on key 36.
    EXPECT_EQ(kick_track(tracks), std::nullopt);
    tracks[0].clips.push_back(tovu::daw::clip_new("k", 0, 4));
    tovu::daw::Note kick;
    kick.key = 36;
    tracks[0].clips[0].notes.push_back(kick);
    EXPECT_EQ(kick_track(tracks), 0u);
    MetaList meta;
    meta_put(meta, "a", "1");
    meta_put(meta, "a", "2");
    // Putting a key a second time replaces its value, so the list keeps one pair.
    EXPECT_EQ(meta.size(), 1u);
    EXPECT_EQ(meta_value(meta, "a"), "2");
    EXPECT_EQ(meta_value(meta, "b"), std::nullopt);
}

}  // namespace
}  // namespace daw_cmd_test

namespace daw_cmd_test {
namespace {

// record_change is a plain function with no object to write to, so it logs here. The list outlives
// a single test and has to be cleared before use.
std::vector<std::string> g_seen;
void record_change(DawState&, const TrackChange& ch) {
    g_seen.push_back(std::to_string(ch.kind) + ":" + std::to_string(ch.from) + ">" + std::to_string(ch.to));
}

// State kept by track index outside the project follows the tracks.
TEST_F(DawCommands, TrackIndexedStateFollowsTheTracks) {
    for (int i = 0; i < 4; ++i) num("daw_track_add", {S("synth")});
    // Clearing and attaching the listener after the four additions keeps their changes out of the
    // expected log.
    g_seen.clear();
    state().track_listeners.push_back(record_change);
    state().midi_target_track->store(2);
    EXPECT_EQ(num("daw_track_move", {N(2), N(-2)}), 0);
    // The target was track 2 and moves with it to 0.
    EXPECT_EQ(state().midi_target_track->load(), 0u);
    EXPECT_EQ(num("daw_track_move", {N(1), N(2)}), 3);  // the target at 0 stays
    EXPECT_EQ(state().midi_target_track->load(), 0u);
    {
        auto g = state().lock();
        // Track 1 is armed, which is just where the copy of track 0 will go in, so the armed index
        // has to become 2.
        state().engine().record_arm = 1;
    }
    EXPECT_EQ(num("daw_track_dup", {N(0)}), 1);  // inserted at 1: the arm moves on
    EXPECT_EQ(state().midi_target_track->load(), 0u);
    {
        auto g = state().lock();
        EXPECT_EQ(state().engine().record_arm, std::optional<std::size_t>(2));
    }
    EXPECT_EQ(c("daw_track_remove", {N(0)}), "()");
    EXPECT_EQ(state().midi_target_track->load(), UINT64_MAX);  // its track is gone
    EXPECT_EQ(num("daw_track_set_kind", {N(0), S("drums")}), 1);
    // One entry per call in call order, as kind:from>to: two moves, an insertion at 1, a removal
    // at 0 and a replacement at 0. The last three carry the same index on both sides.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"0:2>0", "0:1>3", "2:1>1", "1:0>0", "3:0>0"}));
}

TEST(TrackChanges, Remap) {
    // Each row gives an old index and where that track is now. Moving 1 to 3 shifts 2 and 3 down
    // by one and leaves 4 alone; moving 3 to 1 shifts 1 up to 2. A removed track has no new index,
    // an insertion at 2 pushes the old 2 to 3, and a replacement shifts nothing.
    struct Case {
        TrackChange change;
        std::size_t index;
        std::optional<std::size_t> now;
    } cases[] = {
        {TrackChange::moved(1, 3), 1, 3}, {TrackChange::moved(1, 3), 2, 1}, {TrackChange::moved(1, 3), 3, 2},
        {TrackChange::moved(1, 3), 4, 4}, {TrackChange::moved(3, 1), 1, 2}, {TrackChange::moved(3, 1), 3, 1},
        {TrackChange::moved(3, 1), 0, 0}, {TrackChange::removed(2), 2, std::nullopt}, {TrackChange::removed(2), 3, 2},
        {TrackChange::removed(2), 1, 1}, {TrackChange::inserted(2), 2, 3}, {TrackChange::inserted(2), 1, 1},
        {TrackChange::replaced(2), 2, 2},
    };
    for (const Case& k : cases) EXPECT_EQ(k.change.remap(k.index), k.now) << k.change.kind << " " << k.index;
}

}  // namespace
}  // namespace daw_cmd_test
