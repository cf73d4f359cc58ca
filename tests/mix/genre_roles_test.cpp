// Genre mastering choices, mix role words, sound labels and track labels.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "daw/project/model.h"
#include "mix/genre_mastering.h"
#include "mix/mix_roles.h"

namespace tovu::mix {
namespace {

TEST(GenreMastering, PresetOfEveryGroupAndTheDefault) {
    struct Case {
        const char* word;
        const char* preset;
    };
    // Spaces at the ends and letter case do not matter, but the whole text must match: "acid
    // techno" has a preset of its own while "techno music" falls to the default. Empty or
    // meaningless words get the default too, never an empty preset name.
    const Case cases[] = {
        {"  Drum And Bass ", "Bass Music Slam"},
        {"colour bass", "Bass Music Slam"},
        {"EDM", "Club Loud"},
        {"future bass", "Club Loud"},
        {"acid techno", "Mono-Safe Club"},
        {"lo-fi", "Lo-Fi Warmth"},
        {"witch house", "Lo-Fi Warmth"},
        {"orchestral", "Gentle Glue"},
        {"dnb", "Streaming Polish (-14 LUFS)"},
        {"pop", "Streaming Polish (-14 LUFS)"},
        {"hip-hop", "Streaming Polish (-14 LUFS)"},
        {"rock", "Streaming Polish (-14 LUFS)"},
        {"", "Streaming Polish (-14 LUFS)"},
        {"5", "Streaming Polish (-14 LUFS)"},
        {"techno music", "Streaming Polish (-14 LUFS)"},
    };
    for (const Case& c : cases) EXPECT_EQ(master_preset_for_genre(c.word), c.preset) << c.word;
}

TEST(GenreMastering, MixStyleTable) {
    struct Case {
        const char* word;
        GenreMixStyle style;
    };
    // Style and preset are separate choices: "rock" takes the default preset above yet has its own
    // style here. Short forms are not aliases either, as "Drum And Bass" gives {0.15, 0.8, 0.55}
    // and "dnb" the default.
    const Case cases[] = {
        {" Drum And Bass  ", {0.15, 0.8, 0.55}},
        {"Deep House", {0.1, 0.7, 0.6}},
        {"cinematic", {-0.1, 0.25, 0.75}},
        {"jazz", {-0.3, 0.35, 0.45}},
        {"rock", {0.0, 0.65, 0.5}},
        // A preset of its own but the default style.
        {"edm", {0.0, 0.55, 0.55}},
        {"ballad", {0.0, 0.55, 0.55}},
        {"dnb", {0.0, 0.55, 0.55}},
        {"5", {0.0, 0.55, 0.55}},
    };
    for (const Case& c : cases) EXPECT_EQ(mix_style_for_genre(c.word), c.style) << c.word;
}

TEST(MixRoles, RoleWords) {
    struct Case {
        const char* word;
        MixRole role;
    };
    // The word is matched whole after trimming and ignoring case, so "BASS" is 1 but "Bass Guitar"
    // is no role. An unknown word gives kNoRole, which differs from 7, the role of the word
    // "other".
    const Case cases[] = {
        {" Drums ", 0}, {"hats", 0},   {"BASS", 1},       {"Vocals ", 2}, {"choir", 2},
        {"solo", 3},    {"rhythm", 4}, {"atmosphere", 5}, {"noise", 6},   {"other", 7},
        {"Bass Guitar", kNoRole},      {"banjo", kNoRole}, {"", kNoRole}, {"leads", kNoRole},
    };
    for (const Case& c : cases) EXPECT_EQ(mix_role_of_word(c.word), c.role) << c.word;
    // Several words share a role but the way back gives one word: "solo" reads as 3, and 3 is
    // written "lead".
    EXPECT_EQ(mix_role_word(3), "lead");
    EXPECT_EQ(mix_role_word(kNoRole), "");
}

TEST(MixRoles, SoundLabels) {
    struct Case {
        const char* label;
        MixRole role;
    };
    // Unlike role words, labels are compared with their case: "warm pad" is 5 and "Warm Pad" is 7.
    // Bare "lead", "pad" and "chord" also give 7, and so does an unknown or empty label, so this
    // lookup answers 7 where the word lookup answers kNoRole.
    const Case cases[] = {
        {"drums", 0},       {"rolling bass", 1}, {"bass", 1},          {"sub bass", 1},     {"voice", 2},
        {"choir", 2},       {"pluck", 3},        {"piano", 4},         {"organ", 4},        {"brass", 4},
        {"riser", 6},       {"flute", 7},        {"arp", 3},           {"keys", 4},         {"bell", 4},
        {"guitar", 4},      {"strings", 5},      {"texture", 6},       {"woodwind", 3},     {"warm pad", 5},
        {"dark pad", 5},    {"vocal lead", 2},   {"synth lead", 3},    {"laser lead", 3},   {"hyper lead", 3},
        {"stab chord", 4},  {"ambient pad", 5},  {"supersaw lead", 3}, {"lead", 7},         {"pad", 7},
        {"chord", 7},       {"Warm Pad", 7},     {"", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(mix_role_of_sound_label(c.label), c.role) << c.label;
}

TEST(MixRoles, KeywordLabelsTestGroupsInOrder) {
    struct Case {
        const char* name;
        const char* second;
        const char* label;
    };
    // When no group matches, the label is empty rather than a default, as for "Track 1" with
    // "nothing".
    const Case cases[] = {
        {"Kick", "", "fx / percussion"},
        // The second text comes first but every group is tested as a whole.
        {"Bass", "snare", "fx / percussion"},
        {"Subtle", "", "bass"},  // a plain substring test
        {"hatch", "", "fx / percussion"},
        {"Warm Pad", "", "pad"},
        {"Piano", "", "pluck / keys"},
        {"Hook", "", "lead"},
        {"Track 1", "nothing", ""},
        {"", "", ""},
        {"Choir", "", "pad"},
        {"Game Over", "", "fx / percussion"},
    };
    for (const Case& c : cases) EXPECT_EQ(sound_label_of_words(c.name, c.second), c.label) << c.name;
}

// Sets the name, the audio flag and the instrument kind; a test that needs a patch assigns it
// afterwards.
daw::Track make_track(std::string name, std::string kind, bool audio = false) {
    daw::Track t = daw::track_new(std::move(name), audio, 0, nullptr);
    t.instrument_kind = std::move(kind);
    return t;
}

TEST(MixRoles, TrackLabelsAndEntries) {
    std::vector<daw::Track> tracks;
    // The order of these pushes fixes the indices used below: Loop 0, Singer 1, Drum Kit 2, Reese
    // 3, Bass 4.
    tracks.push_back(make_track("Loop", "", true));
    tracks.push_back(make_track("Singer", "voice"));
    tracks.push_back(make_track("Drum Kit", "drums"));
    tracks.push_back(make_track("Reese", "synth"));
    daw::Track nova = make_track("Bass", "nova");
    nova.patch = "Hungry Zarad";
    tracks.push_back(std::move(nova));

    EXPECT_EQ(track_sound_label(tracks[0]), "texture");
    EXPECT_EQ(track_sound_label(tracks[1]), "voice");
    EXPECT_EQ(track_sound_label(tracks[2]), "drums");
    // The kind "synth" is not itself the label here, unlike "voice" and "drums" above.
    EXPECT_EQ(track_sound_label(tracks[3]), "growl bass");

    // Out of order on purpose, and 9 is past the five tracks. The bad index is skipped without
    // leaving a gap and the others keep the order asked for, so the entries are tracks 3, 0 and 2.
    const std::size_t wanted[] = {3, 9, 0, 2};
    const auto entries = track_role_entries(tracks, wanted);
    // Fatal, since the lines below index three entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].track, 3u);
    EXPECT_EQ(entries[0].role, kRoleBass);
    EXPECT_EQ(entries[1].track, 0u);
    EXPECT_EQ(entries[1].role, kRoleFx);
    EXPECT_EQ(entries[2].role, kRoleDrums);

    // Asking for one track beyond the end still returns an entry, marked by kNoRole and an empty
    // label, where the list version leaves it out.
    const TrackRoleEntry missing = track_role_entry(tracks, 7);
    EXPECT_EQ(missing.role, kNoRole);
    EXPECT_TRUE(missing.label.empty());
    // A Zori patch labels by category and sub-type.
    const TrackRoleEntry zori = track_role_entry(tracks, 4);
    // Checks the role the label leads to, not its exact text, so the label may be reworded as long
    // as it still maps to bass.
    EXPECT_EQ(mix_role_of_sound_label(zori.label), kRoleBass) << zori.label;
}

// The factory library files its categories capitalised ("Chords", "Lead"):
// a track with a neutral name and no notes gets its label from the patch
// alone, so a case-sensitive compare would hand it to the classifier.
TEST(MixRoles, ZoriPatchesLabelByTheirLibraryCategory) {
    struct Case {
        const char* patch;
        const char* label;
    };
    // These rows rely on the factory library holding patches of these names; renaming or refiling
    // one there changes what is expected here.
    const Case cases[] = {{"Kawaii Chords", "stab chord"}, {"Glass Screech", "laser lead"}, {"Neon Supersaw", "supersaw lead"}};
    for (const Case& c : cases) {
        // A name of the form "Track 1" matched no keyword group in the test above, so the name
        // should not supply the label here.
        daw::Track t = make_track("Track 5", "nova");
        t.patch = c.patch;
        EXPECT_EQ(track_sound_label(t), c.label) << c.patch;
    }
}

}  // namespace
}  // namespace tovu::mix
