// Loudness presets and targets, the genre guess, the prompt and the reply
// reader of the language-model exchange.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mix/mix_style.h"

namespace tovu::mix {
namespace {

// Slot 0 carries no number of its own: its target is NaN, which compares unequal even to itself,
// hence isnan here instead of EXPECT_EQ. The other table entries are checked at a few fixed
// indexes, so reordering the table breaks this test.
TEST(MixLoudness, PresetTable) {
    const auto presets = mix_loudness_presets();
    ASSERT_EQ(presets.size(), 10u);
    EXPECT_EQ(presets[0].name, "Auto (genre)");
    EXPECT_TRUE(std::isnan(presets[0].target));
    EXPECT_EQ(presets[9].name, "Broadcast -23");
    EXPECT_EQ(presets[5].target, -5.5f);
    for (const auto& p : presets) EXPECT_EQ(p.ceiling, -1.0f);

    // Auto is expressed as an empty setting, the same result as for index 10, one past the end. An
    // empty setting is what makes resolve_mix_loudness fall back to the genre.
    EXPECT_FALSE(loudness_preset_setting(0));
    EXPECT_FALSE(loudness_preset_setting(10));
    const auto broadcast = loudness_preset_setting(9);
    ASSERT_TRUE(broadcast);
    EXPECT_EQ(broadcast->target, -23);
    EXPECT_EQ(broadcast->label, "Broadcast -23");
}

// A typed target is held to -30..-4: -40 comes back as -30 and -2 as -4. Input at -1.0 or above is
// refused instead of held, as are a missing number and NaN. The label is built from the held
// value, so it reads -30.0 although -40 was typed.
TEST(MixLoudness, TypedTargets) {
    const auto low = typed_loudness_setting(-40);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->target, -30);
    EXPECT_EQ(low->label, "-30.0 LUFS, set by you");
    EXPECT_EQ(typed_loudness_setting(-2)->target, -4);
    EXPECT_FALSE(typed_loudness_setting(-0.5));
    EXPECT_FALSE(typed_loudness_setting(-1.0));
    EXPECT_FALSE(typed_loudness_setting(std::nullopt));
    EXPECT_FALSE(typed_loudness_setting(NAN));
}

// Case and outer spaces do not matter, and a known word inside a longer phrase is enough.
// "dubstep" contains "dub" yet must give -5.5 and not dub's -10, so the order in which words are
// tried matters. Empty and unknown words fall back to -14.
TEST(GenreLoudness, TableContainedWordsAndAliases) {
    struct Case {
        const char* word;
        float lufs;
    };
    const Case cases[] = {
        {" Melodic Dubstep Anthem ", -5.5f}, {"jazz fusion", -14}, {"dubstep", -5.5f}, {"hip hop", -8.5f},
        {"ambient", -16},  {"", -14},          {"dnb", -6.5f},     {"edm", -7.5f},    {"DUB", -10},
        {"tearout", -5.5f}, {"emo", -14},
    };
    // Exact float comparison works because the targets are whole or half numbers, which a float
    // holds exactly.
    for (const Case& c : cases) EXPECT_EQ(genre_loudness_target(c.word), c.lufs) << c.word;
}

// No tracks are added, so a guess on this project rests on the tempo alone unless a test adds
// metadata.
daw::Project song(double bpm) {
    daw::Project p = daw::project_new();
    p.tempo_bpm = bpm;
    return p;
}

// A drum track with `hits` notes in a 16-beat clip and a synth whose notes
// last `length` beats.
daw::Project beat(double bpm, std::size_t hits, double length) {
    daw::Project p = song(bpm);
    daw::Track drums = daw::track_new("Drums", false, 0, nullptr);
    drums.instrument_kind = "drums";
    daw::Clip c = daw::clip_new("beat", 0, 16);
    for (std::size_t i = 0; i < hits; ++i) {
        daw::Note n;
        // The cast comes first, so the division is done in doubles and the hits spread evenly: 26
        // hits lie 16 / 26 = 0.615 beats apart, which is 1.625 hits a beat.
        n.start = static_cast<double>(i) * 16 / hits;
        n.len = 0.1;
        n.key = 36;
        c.notes.push_back(n);
    }
    drums.clips.push_back(c);
    daw::Track synth = daw::track_new("Synth", false, 0, nullptr);
    synth.instrument_kind = "synth";
    daw::Clip s = daw::clip_new("line", 0, 16);
    for (int i = 0; i < 4; ++i) {
        daw::Note n;
        // Starts are fixed at beats 0, 4, 8 and 12, so `length` is the one thing about the synth
        // that a test varies.
        n.start = i * 4.0;
        n.len = length;
        s.notes.push_back(n);
    }
    synth.clips.push_back(s);
    p.tracks.push_back(std::move(drums));
    p.tracks.push_back(std::move(synth));
    return p;
}

// The first ai.genre entry decides if it holds text; otherwise the genre is guessed from tempo,
// drum density and note length.
TEST(GuessSongGenre, FromMetadataAndFromTheMusic) {
    EXPECT_EQ(guess_song_genre(song(110)).name, "pop");
    EXPECT_EQ(guess_song_genre(song(125)).name, "house");
    EXPECT_EQ(guess_song_genre(song(94)).name, "lofi");
    EXPECT_FALSE(guess_song_genre(song(110)).from_metadata);
    // 1.3 hits a beat at 170 BPM.
    EXPECT_EQ(guess_song_genre(beat(170, 21, 0.5)).name, "drum and bass");
    // Same tempo and the same 1.625 hits a beat as the next case. Half-beat synth notes make it
    // techno, one-beat notes make it house.
    EXPECT_EQ(guess_song_genre(beat(130, 26, 0.5)).name, "techno");
    EXPECT_EQ(guess_song_genre(beat(130, 26, 1.0)).name, "house");
    EXPECT_EQ(guess_song_genre(beat(90, 16, 1.0)).name, "hip hop");
    // Two hits in 16 beats with long notes read as ambient, while the empty song at the same 110
    // BPM is pop.
    EXPECT_EQ(guess_song_genre(beat(110, 2, 2.0)).name, "ambient");
    // A looped clip counts its repeats.
    daw::Project looped = beat(130, 13, 0.5);
    // An 8-beat loop plays twice in the 16-beat clip. Counted once, the 13 notes would be just 0.8
    // hits a beat.
    looped.tracks[0].clips[0].loop_len = 8;
    looped.tracks[0].clips[0].len = 16;
    EXPECT_EQ(guess_song_genre(looped).name, "techno");

    daw::Project tagged = song(110);
    tagged.meta.emplace_back("ai.genre", " Dub ");
    const SongGenre dub = guess_song_genre(tagged);
    EXPECT_EQ(dub.name, "dub");
    EXPECT_TRUE(dub.is_dub);
    EXPECT_TRUE(dub.from_metadata);
    // A blank genre is a guess; no later entry is looked at.
    daw::Project blank = song(130);
    blank.meta.emplace_back("ai.genre", "  ");
    blank.meta.emplace_back("ai.genre", "dub");
    EXPECT_EQ(guess_song_genre(blank).name, "house");
    EXPECT_FALSE(guess_song_genre(blank).from_metadata);
    daw::Project odd = song(110);
    // A genre that is named but not known gives "unknown" and does not fall back to the tempo,
    // which would have said pop.
    odd.meta.emplace_back("ai.genre", "emo");
    EXPECT_EQ(guess_song_genre(odd).name, "unknown");
}

// An explicit setting wins over the genre. Without one, the target comes from the genre, and the
// label says so when that genre was guessed and not read from metadata.
TEST(ResolveMixLoudness, SettingOrGenre) {
    daw::Project house = song(128);
    const ResolvedLoudness auto_house = resolve_mix_loudness(std::nullopt, house);
    EXPECT_EQ(auto_house.target, -7.5f);
    EXPECT_EQ(auto_house.ceiling, -1.0f);
    EXPECT_EQ(auto_house.label, "a house master, genre guessed from the music");
    house.meta.emplace_back("ai.genre", "dub");
    EXPECT_EQ(resolve_mix_loudness(std::nullopt, house).label, "a dub master");
    EXPECT_EQ(resolve_mix_loudness(std::nullopt, house).target, -10);
    // The project is tagged dub by now, which would give -10; the preset's -14 must win.
    const ResolvedLoudness fixed_target = resolve_mix_loudness(loudness_preset_setting(1), house);
    EXPECT_EQ(fixed_target.target, -14);
    EXPECT_EQ(fixed_target.label, "Streaming -14");
}

TEST(MixPrompt, HeadLinesAndTail) {
    const std::string head =
        "Mix analysis of a song. For each track: index, name, instrument, spectral centroid in Hz, level where it "
        "plays in dBFS, share of time it plays, and its guessed role.\n";
    const std::string tail =
        "\nAnswer with JSON only: {\"style\": {\"loudness\": -14, \"brightness\": 0.0, \"punch\": 0.5, \"width\": "
        "0.5}, \"roles\": {\"0\": \"bass\", ...}}\nroles: drums, bass, vocal, lead, chords, pad, fx, other. loudness is "
        "the master target in LUFS (-16 gentle .. -9 club). brightness -1 dark .. 1 bright, punch 0..1, width 0..1. "
        "Correct a wrong guessed role, keep the rest.";
    // With no tracks the newline ending the head meets the one opening the tail, leaving a blank
    // line between them. Track lines go in at that point.
    EXPECT_EQ(mix_prompt_text({}), head + tail);
    PromptTrack t;
    t.track = 2;
    t.name = "Loop";
    t.instrument = "audio";
    // The three measures are picked to show rounding to whole numbers: 1234.6 becomes 1235 Hz,
    // -18.4 becomes -18 dB and a share of 0.757 becomes 76%.
    t.measure.centroid_hz = 1234.6f;
    t.measure.active_level_db = -18.4f;
    t.measure.active_share = 0.757f;
    t.role = kRolePad;
    const PromptTrack one[] = {t};
    EXPECT_EQ(mix_prompt_text(one),
              head + "2: \"Loop\" (audio) centroid 1235 Hz, level -18 dB, plays 76% of the time, guessed pad\n" + tail);
    // Pins the length alone; a rewording of equal length would pass.
    EXPECT_EQ(mix_system_text().size(), 135u);
}

TEST(MixReply, RolesAndStyle) {
    MixReply r = read_mix_reply(
        "Sure, here it is: {\"roles\": {\"+3\": \"bass\", \"2\": \"Vocals \", \"-1\": \"pad\", \"x\": \"lead\", "
        "\"4\": \"banjo\", \"\": \"pad\", \"+\": \"pad\", \"99999999999999999999999\": \"pad\"}} Enjoy!");
    EXPECT_TRUE(r.read);
    // Two of the eight entries count: "+3", and "2" whose "Vocals " is matched despite capital,
    // plural and trailing space. The rest fail on a negative, non-numeric, empty or overflowing
    // index, or on an unknown role.
    EXPECT_EQ(r.taken, 2u);
    EXPECT_EQ(r.roles, (std::map<std::size_t, MixRole>{{2, kRoleVocal}, {3, kRoleBass}}));
    EXPECT_FALSE(r.style);

    // Brightness 2 is held to 1. Punch is not a number and width is absent, so both take 0.5. The
    // -9 is not carried over: loudness stays NaN.
    r = read_mix_reply("{\"style\": {\"brightness\": 2, \"punch\": \"high\", \"loudness\": -9}}");
    EXPECT_EQ(r.taken, 0u);
    ASSERT_TRUE(r.style);
    EXPECT_EQ(r.style->brightness, 1);
    EXPECT_EQ(r.style->punch, 0.5f);
    EXPECT_EQ(r.style->width, 0.5f);
    EXPECT_TRUE(std::isnan(r.style->loudness));

    // A style that is not an object is dropped without spoiling the roles beside it.
    r = read_mix_reply("{\"style\": 5, \"roles\": {\"1\": \"drums\"}}");
    EXPECT_FALSE(r.style);
    EXPECT_EQ(r.taken, 1u);
    r = read_mix_reply("{\"style\": {\"width\": 0.25}}");
    EXPECT_EQ(r.style->brightness, 0);
    EXPECT_EQ(r.style->width, 0.25f);

    for (const char* bad : {"no json", "} before {", "{\"a\": 1} {\"b\": 2}", "{not json}", "{", ""}) {
        const MixReply b = read_mix_reply(bad);
        EXPECT_FALSE(b.read) << bad;
        EXPECT_EQ(b.taken, 0u);
    }
    // Repeated keys each count; the last one holds.
    r = read_mix_reply("{\"roles\": {\"1\": \"pad\", \"1\": \"lead\"}}");
    // taken counts accepted entries, not distinct tracks, so it can exceed roles.size().
    EXPECT_EQ(r.taken, 2u);
    EXPECT_EQ(r.roles.at(1), kRoleLead);
}

TEST(MixReply, HugeAndDeepRepliesReadQuickly) {
    // Deep nesting is refused, not recursed into.
    const std::string deep = std::string(200000, '[');
    EXPECT_FALSE(read_mix_reply("{\"roles\": " + deep + "}").read);
    // Many braces: one pass.
    std::string many;
    // A reader that started afresh at each of the 200000 opening braces would do quadratic work.
    // No time limit is set here, so such a slowdown shows as a long run and not as a failure.
    for (int i = 0; i < 200000; ++i) many += "{}";
    EXPECT_FALSE(read_mix_reply(many).read);
    std::string roles = "{\"roles\": {";
    for (int i = 0; i < 20000; ++i) roles += (i ? "," : "") + ("\"" + std::to_string(i) + "\": \"pad\"");
    roles += "}}";
    EXPECT_EQ(read_mix_reply(roles).taken, 20000u);
}

}  // namespace
}  // namespace tovu::mix
