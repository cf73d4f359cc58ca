/*
 * Checks how an imported song is measured, put into words and turned into a prompt for a model,
 * and how its style is guessed without one. Note spans go through the polyphony measurements,
 * whose wording reappears in the part lines of describe_import_parts. Those lines open the import
 * prompt, and the role list and an optional sentence on samples follow. The expected strings are
 * compared as whole texts, so a changed word or space in one function can fail tests of another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assist/commands.h"
#include "assist/import_describe.h"
#include "assist/import_prompt.h"
#include "assist/import_reply.h"
#include "assist/import_style.h"
#include "assist/polyphony.h"
#include "golden.h"

using namespace tovu::assist;

namespace {

using Spans = std::vector<std::pair<double, double>>;

// Program 0 is a real instrument, the grand piano, so has_program must say whether one was given.
// Without a program, source or sample a part with notes is described as General MIDI drums.
ImportPart midi_part(std::string name, std::optional<std::uint8_t> program, std::vector<ImportNote> notes) {
    ImportPart p;
    p.name = std::move(name);
    p.has_program = program.has_value();
    p.program = program.value_or(0);
    p.notes = std::move(notes);
    return p;
}

// n notes of one key, one per `step` beats.
std::vector<ImportNote> row(int n, double step, double length, unsigned key, float vel = 0.8f) {
    std::vector<ImportNote> v;
    for (int i = 0; i < n; ++i) v.push_back({i * step, length, static_cast<std::uint8_t>(key), vel});
    return v;
}

// The keys of a chord share start and length exactly, and the velocity is fixed at 0.5, which is
// the average that the chord parts below expect.
std::vector<ImportNote> chords(int n, double step, double length, std::vector<unsigned> keys) {
    std::vector<ImportNote> v;
    for (int i = 0; i < n; ++i)
        for (unsigned k : keys) v.push_back({i * step, length, static_cast<std::uint8_t>(k), 0.5f});
    return v;
}

}  // namespace

TEST(Polyphony, Measurements) {
    Spans twenty;
    // Note 10 starts at 9.7, while note 9 still sounds until 10. That makes 0.3 beats of overlap
    // in 19.7 beats of sound and one overlapping start in twenty, which the table still expects to
    // be called mono.
    for (int i = 0; i < 20; ++i) twenty.emplace_back(i == 10 ? 9.7 : i, 1.0);
    // Spans are start and length, in no set order. An overlap of 0.1 is cut as legato, but one of
    // 0.3 stays: notes from 0 to 1 and from 0.7 to 1.7 overlap for 0.3 of 1.7 beats, which prints
    // as 18%. Spans whose length is zero, negative or not finite, or whose start is not finite, do
    // not count as notes.
    struct Case {
        const char* what;
        Spans spans;
        std::uint64_t notes, max_voices;
        double overlap, starts;
        const char* words;
    } cases[] = {
        {"nothing", {}, 0, 0, 0, 0, "no notes"},
        {"unusable only", {{0, 0}, {1, -1}, {NAN, 1}, {2, INFINITY}, {INFINITY, 1}}, 0, 0, 0, 0, "no notes"},
        {"legato overlap is cut", {{0, 1}, {0.9, 1}}, 2, 1, 0, 0, "mono (one note at a time)"},
        {"longer overlap stays", {{0.7, 1}, {0, 1}}, 2, 2, 0.3 / 1.7, 0.5, "poly (up to 2 notes at once, 18% of the time)"},
        {"a rare overlap", twenty, 20, 2, 0.3 / 19.7, 0.05, "mono (one note at a time, a rare overlap)"},
        // The trim of the first note looks past the rolled chord tone.
        {"rolled chord", {{0, 1}, {0.01, 1}, {0.9, 1}}, 3, 2, 0.9 / 1.9, 2.0 / 3, "poly (up to 2 notes at once, 47% of the time)"},
        {"back to back", {{0, 1}, {1, 1}, {2, 1}}, 3, 1, 0, 0, "mono (one note at a time)"},
        {"triads", {{0, 2}, {0, 2}, {0, 2}, {2, 2}, {2, 2}, {2, 2}}, 6, 3, 1.0, 1.0, "poly (up to 3 notes at once, 100% of the time)"},
        {"bad spans ignored", {{0, 1}, {NAN, 5}, {0.9, 1}}, 2, 1, 0, 0, "mono (one note at a time)"},
    };
    for (const auto& c : cases) {
        const PolyphonyStats s = analyse_polyphony(c.spans);
        EXPECT_EQ(s.notes, c.notes) << c.what;
        EXPECT_EQ(s.max_voices, c.max_voices) << c.what;
        EXPECT_NEAR(s.overlap_share, c.overlap, 1e-6) << c.what;
        EXPECT_NEAR(s.overlap_start_share, c.starts, 1e-6) << c.what;
        EXPECT_EQ(voice_mode_description(s), c.words) << c.what;
    }
    // The chord test's thresholds are inclusive.
    EXPECT_TRUE(plays_chords({10, 2, 0.1f, 0}));
    // The last two numbers are the share of time and the share of starts, and reaching either
    // limit is enough. The last line below shows that a single voice is never taken as chords,
    // however large the shares.
    EXPECT_TRUE(plays_chords({10, 2, 0, 0.08f}));
    EXPECT_FALSE(plays_chords({10, 2, 0.099f, 0.079f}));
    EXPECT_FALSE(plays_chords({10, 1, 1, 1}));
}

TEST(Polyphony, NoteOverlap) {
    // A note counts itself, so one note alone gives 1 and only an empty list gives 0. For spans
    // from 0 to 2 and from 1 to 3 the first start hears one note and the second hears two, so the
    // mean is 1.5.
    struct Case {
        Spans spans;
        std::uint32_t largest;
        float mean;
    } cases[] = {
        {{}, 0, 0},
        {{{0, 1}, {1, 1}}, 1, 1},                          // touching notes do not overlap
        {{{0, 4}, {0, 4}, {0, 4}, {0, 4}}, 4, 4},          // every tone of a chord hears the others
        {{{0, 2}, {0, 2}, {0, 2}, {2, 2}, {2, 2}, {2, 2}}, 3, 3},
        {{{0, 2}, {1, 2}}, 2, 1.5f},
        {{{0, 1}, {NAN, 1}, {0.5, INFINITY}}, 1, 1},
    };
    for (const auto& c : cases) {
        const NoteOverlap o = note_overlap_stats(c.spans);
        EXPECT_EQ(o.largest, c.largest);
        EXPECT_FLOAT_EQ(o.mean_at_start, c.mean);
    }
}

TEST(ImportDescribe, NoteNamesAndPlugins) {
    // The octave is the key divided by 12, less one, and the remainder picks the letter: 28 is 2
    // times 12 plus 4, so E1. The lowest octave is therefore -1, and black keys are written as
    // sharps.
    const std::pair<unsigned, const char*> names[] = {{60, "C4"}, {0, "C-1"}, {11, "B-1"}, {61, "C#4"}, {127, "G9"}, {28, "E1"}};
    for (const auto& [k, n] : names) EXPECT_EQ(note_name(k), n);
    // Names are recognised by a part of them, so the order of the rules matters where more than
    // one could fit: "Deep Pads" must come out as keyboards and not as a pad, and "Reese Growl" as
    // the growling bass. An unknown or empty name adds no text at all.
    const std::pair<const char*, const char*> plugins[] = {
        {"FPC Kit", " (a drum machine or beat slicer: drums)"},
        {"Deep Pads", " (keyboards)"},
        {"Sytrus", " (an FM / additive synth: leads, pads and basses; Razuv is the closest)"},
        {"3x Osc", " (a plain oscillator: simple saw, square or sine voices; Tovu Rodiv E is the closest)"},
        {"Fruity DX10", " (a simple synth or FM keys / pluck)"},
        {"DirectWave Voice", " (a vocal or vocoder sound: Tovu Voice)"},
        {"FLEX", " (a preset-based synth: leads, plucks and pads of every kind)"},
        {"BooBass", " (a bass instrument)"},
        {"Reese Growl", " (a growling bass: Tovu Zarad)"},
        {"Orchestra", " (strings)"},
        {"Trumpet", " (brass)"},
        {"Guitar", " (guitar)"},
        {"Ambient", " (a pad)"},
        {"", ""},
        {"Unknown Thing", ""},
    };
    for (const auto& [p, d] : plugins) EXPECT_EQ(describe_source_plugin(p), d) << p;
}

TEST(ImportDescribe, HeaderAndParts) {
    // The tempo is rounded to whole beats per minute, and the length in beats is rounded to bars
    // of four, with 1 as the least: 62 beats are 15.5 bars and print as 16. A tempo that is no
    // number reads like a missing one.
    struct HeaderCase {
        std::optional<double> tempo;
        double length;
        const char* header;
    } headers[] = {
        {std::nullopt, 64, "File: song.mid\nTempo: unknown BPM, length 16 bars, 0 parts.\n"},
        {120.4, 62, "File: song.mid\nTempo: 120 BPM, length 16 bars, 0 parts.\n"},
        {99.5, 0, "File: song.mid\nTempo: 100 BPM, length 1 bars, 0 parts.\n"},
        {NAN, NAN, "File: song.mid\nTempo: unknown BPM, length 1 bars, 0 parts.\n"},
    };
    for (const auto& h : headers) {
        ImportSong s;
        s.tempo = h.tempo;
        s.length = h.length;
        EXPECT_EQ(describe_import_parts("song.mid", s), h.header);
    }

    ImportSong song;
    song.tempo = 128;
    song.length = 16;  // 4 bars
    ImportPart audio;
    audio.name = "Vox";
    audio.audio_placements = 3;
    ImportPart drum_sample = midi_part("Clap", std::nullopt, row(2, 1, 0.5, 39));
    drum_sample.sample_slot = 4;
    drum_sample.drum_sample = true;
    ImportPart silent_sample;
    silent_sample.name = "Piano smp";
    // Slot 0 is a valid slot: this part is expected to read as a sampled instrument. As it has no
    // notes, its range prints as the name of key 0 at both ends.
    silent_sample.sample_slot = 0;
    // Sixteen notes a bar over the four bars, which the text calls very busy. The parts with four
    // a bar or fewer are called sparse.
    ImportPart fl_drums = midi_part("Beat", std::nullopt, row(64, 0.25, 0.1, 36, 1.0f));
    fl_drums.source = "FPC";
    ImportPart keys = midi_part("Keys", 0, row(8, 2, 1, 60, 0.5f));
    keys.source = "Deep Pads";
    song.parts = {audio,
                  drum_sample,
                  silent_sample,
                  fl_drums,
                  keys,
                  midi_part("Pad", 89, chords(4, 4, 4, {52, 55, 59, 62})),
                  midi_part("Triads", 48, chords(4, 4, 2, {60, 64, 67})),
                  midi_part("Sub", 38, row(16, 1, 0.2, 28, 0.9f)),
                  midi_part("Empty", 80, {}),
                  midi_part("Hi", 80, row(4, 1, 2.5, 90)),
                  midi_part("Rub", 33, {{0, 1, 50, 1}, {0.5, 1, 52, 0.6f}})};
    // General MIDI programs are stored from 0 and printed from 1, so program 38 reads 39. For part
    // 9, four notes of 2.5 beats start one beat apart: two or more sound from beat 1 to 4.5 of
    // 5.5, hence 64%. For part 10, half a beat of 1.5 overlaps, hence 33%, and velocities 1 and
    // 0.6 average 0.80.
    const std::string want =
        "File: x.flp\nTempo: 128 BPM, length 4 bars, 11 parts.\n"
        "Part 0: \"Vox\" - audio samples (3 placements); no instrument is needed\n"
        "Part 1: \"Clap\" - a drum / percussion sample (its own sample, played at different pitches for variety), 2 notes, range D#2-D#2\n"
        "Part 2: \"Piano smp\" - a sampled instrument, 0 notes, range C-1-C-1\n"
        "Part 3: \"Beat\" - drums (General MIDI percussion), bass register, single notes, very busy (64 notes, range C2-C2), avg velocity 1.00, voices: drums\n"
        "Part 4: \"Keys\" - GM program 1 \"Acoustic Grand Piano\" played by the FL Studio plugin \"Deep Pads\" (keyboards), middle register, single notes, sparse (8 notes, range C4-C4), avg velocity 0.50, voices: mono (one note at a time)\n"
        "Part 5: \"Pad\" - GM program 90 \"Warm Pad\", middle register, chords of up to 4 notes, long sustained notes, sparse (16 notes, range E3-D4), avg velocity 0.50, voices: poly (up to 4 notes at once, 100% of the time)\n"
        "Part 6: \"Triads\" - GM program 49 \"String Ensemble 1\", middle register, chords of up to 3 notes, sparse (12 notes, range C4-G4), avg velocity 0.50, voices: poly (up to 3 notes at once, 100% of the time)\n"
        "Part 7: \"Sub\" - GM program 39 \"Synth Bass 1\", bass register, single notes, staccato, sparse (16 notes, range E1-E1), avg velocity 0.90, voices: mono (one note at a time)\n"
        "Part 8: \"Empty\" - GM program 81 \"Square Lead\", no notes\n"
        "Part 9: \"Hi\" - GM program 81 \"Square Lead\", very high register, a few overlapping notes, sparse (4 notes, range F#6-F#6), avg velocity 0.80, voices: poly (up to 3 notes at once, 64% of the time)\n"
        "Part 10: \"Rub\" - GM program 34 \"Finger Bass\", low register, a few overlapping notes, sparse (2 notes, range D3-E3), avg velocity 0.80, voices: poly (up to 2 notes at once, 33% of the time)\n";
    EXPECT_EQ(describe_import_parts("x.flp", song), want);

    // Parts past the fortieth are counted but not listed.
    ImportSong many;
    many.length = 4;
    // Five parts more than are listed, so the header must give the full count while the last line
    // is that of part 39.
    for (int i = 0; i < 45; ++i) many.parts.push_back(midi_part("P" + std::to_string(i), 0, {}));
    const std::string text = describe_import_parts("", many);
    // The first line is "File: " with an empty name, so its line break is at position 6. Searching
    // from 7 finds the end of the second line, and the piece compared is the two header lines.
    EXPECT_EQ(text.substr(0, text.find('\n', 7) + 1), "File: \nTempo: unknown BPM, length 1 bars, 45 parts.\n");
    EXPECT_NE(text.find("Part 39: \"P39\""), std::string::npos);
    EXPECT_EQ(text.find("Part 40:"), std::string::npos);
}

TEST(ImportPrompt, GoldenTexts) {
    const ImportExample dub = import_example_dubstep();
    const ImportExample house = import_example_house();
    EXPECT_EQ(dub.prompt, golden_text("import_example_dubstep.txt"));
    EXPECT_EQ(house.prompt, golden_text("import_example_house.txt"));
    // Pins the fixed replies by their length in bytes, while the prompts are compared with the
    // golden texts in full. A change to a reply must keep it readable for parse_import_reply,
    // which is checked next.
    EXPECT_EQ(dub.reply.size(), 231u);
    EXPECT_EQ(house.reply.size(), 195u);
    // The fixed replies are what the import reader understands.
    const ImportReply r = parse_import_reply(dub.reply);
    EXPECT_EQ(r.style, "dubstep");
    // Stops the test on a wrong count, since the next line indexes into the list.
    ASSERT_EQ(r.roles.size(), 6u);
    EXPECT_EQ(r.roles[1].second, "wobble bass");
    EXPECT_EQ(parse_import_reply(house.reply).roles[4].second, "arp");

    // The golden text belongs to exactly this song: 90 BPM, two bars and one lead part. A change
    // here needs the matching change in genre_prompt.txt.
    ImportSong song;
    song.tempo = 90;
    song.length = 8;
    song.parts = {midi_part("Lead", 81, row(4, 2, 1, 72))};
    EXPECT_EQ(build_genre_prompt("tune.mid", song), golden_text("genre_prompt.txt"));
}

TEST(ImportPrompt, Pieces) {
    // The role list is taken from import_roles_text, so adding a role does not break this test.
    // The words around it are fixed here.
    const std::string roles = "\nRoles to choose from: " + import_roles_text() +
                              ".\nGive the role of every part. Use a variety of roles that fit together as one song.";
    ImportSong none;
    none.length = 4;
    // Comparing the whole text proves that nothing stands between the description and the roles,
    // and that a song without parts gets no sentence about samples.
    EXPECT_EQ(build_import_prompt("a.mid", none), describe_import_parts("a.mid", none) + roles);

    // The sample sentence follows the flag, even on a silent part.
    ImportSong flagged = none;
    ImportPart hit;
    hit.name = "Crash";
    hit.sample_slot = 1;
    hit.drum_sample = true;
    flagged.parts = {hit};
    const std::string p = build_import_prompt("b.flp", flagged);
    // The expected ending holds both the roles and the sample sentence, which fixes their order as
    // well as their wording.
    EXPECT_TRUE(p.ends_with(roles +
                            "\nFor a drum or percussion part also give \"sample\": two or three words to look for a "
                            "matching drum sample with in a sample library (like \"crash cymbal\", \"snare\", \"closed "
                            "hat\", \"kick\", \"low tom\")."));
    // The part keeps its sample slot, so it is the flag alone that removes the sentence.
    flagged.parts[0].drum_sample = false;
    EXPECT_TRUE(build_import_prompt("b.flp", flagged).ends_with(roles));
}

TEST(ImportPrompt, ExampleChoice) {
    const std::string dub = import_example_dubstep().prompt, house = import_example_house().prompt;
    // The genre is compared as an exact word: a capital, a leading space or the spelling "color"
    // leads to the other example. The word "house" itself is among those answered with the dubstep
    // one, and genres that are not listed get the house example.
    struct Case {
        const char* genre;
        bool dubstep;
    } cases[] = {{"house", true},   {"melodic dubstep", true}, {"colour bass", true}, {"edm", true},
                 {"House", false},  {"color bass", false},     {"pop", false},        {"rock", false},
                 {"", false},       {" house", false}};
    for (const auto& c : cases) {
        const auto answer = run_assist_command("daw_ai_example", {c.genre}, false);
        ASSERT_TRUE(answer) << c.genre;
        const auto& list = std::get<std::vector<std::string>>(*answer);
        // The answer is the prompt followed by the reply, and the size is checked before either is
        // read.
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0], c.dubstep ? dub : house) << c.genre;
        EXPECT_EQ(list[1], c.dubstep ? import_example_dubstep().reply : import_example_house().reply) << c.genre;
    }
    // Leaving out the genre must still give an answer and not a refusal.
    EXPECT_TRUE(run_assist_command("daw_ai_example", {}, false));
}

TEST(ImportStyle, Guesses) {
    // Spreads the kicks (key 36) and closed hats (key 42) evenly over the bars. For 3.2 kicks a
    // bar over 10 bars this makes 32 kicks, one every 1.25 beats. With no hats the second loop
    // does not run, so its division by h is never reached.
    const auto drums_kicks = [](double per_bar, double bars, double hats_per_bar = 0) {
        ImportPart d = midi_part("Drums", std::nullopt, {});
        const int k = static_cast<int>(std::lround(per_bar * bars)), h = static_cast<int>(std::lround(hats_per_bar * bars));
        for (int i = 0; i < k; ++i) d.notes.push_back({i * 4 * bars / k, 0.1, 36, 1});
        for (int i = 0; i < h; ++i) d.notes.push_back({i * 4 * bars / h, 0.1, 42, 1});
        return d;
    };
    const auto song = [](std::optional<double> tempo, double length, std::vector<ImportPart> parts) {
        ImportSong s;
        s.tempo = tempo;
        s.length = length;
        s.parts = std::move(parts);
        return s;
    };
    const auto pitched = [](const char* name, std::uint8_t program) { return midi_part(name, program, row(4, 1, 1, 60)); };
    ImportPart audio;
    audio.name = "Audio";
    audio.audio_placements = 2;
    std::vector<ImportPart> six_acoustic;
    // Programs 40 to 45 are kept in both lists. Only the name of the third part differs, so the
    // orchestral and folk rows show that the word "Violins" decides between them.
    for (int i = 0; i < 6; ++i) six_acoustic.push_back(pitched(i == 2 ? "Violins" : "Part", 40 + i));
    std::vector<ImportPart> six_plain = six_acoustic;
    six_plain[2].name = "Part";
    // The rows come in pairs around a limit. Words in the names go first: "Tones" contains "nes"
    // and gives chiptune although the drums would fit a dance style. With four kicks a bar the
    // tempo decides, from disco at 108.9 through deep house at 122.9 to hardstyle at 150, and a
    // negative tempo falls at the slow end. Audio placements count as drums, which turns ambient
    // into lofi at 80. A tempo and length that are both NaN must still give an answer.
    struct Case {
        const char* what;
        ImportSong s;
        const char* style;
    } cases[] = {
        {"nes in Tones", song(120, 64, {pitched("Tones", 0), drums_kicks(4, 16)}), "chiptune"},
        {"Chipmunk", song(120, 64, {pitched("Chipmunk voice", 0)}), "chiptune"},
        {"plugin name", song(120, 64, {[&] { auto p = pitched("Lead", 81); p.source = "Reese"; return p; }()}), "dubstep"},
        {"first Rap", song(80, 64, {pitched("Rap", 0)}), "ambient"},
        {"later Rap", song(80, 64, {pitched("Keys", 0), pitched("Rap", 0)}), "hip hop"},
        {"no parts", song(89.9, 64, {}), "ambient"},
        {"no parts at 90", song(90, 64, {}), "cinematic"},
        {"no parts no tempo", song(std::nullopt, 64, {}), "cinematic"},
        {"three pitched", song(100, 64, {pitched("Piano", 0), pitched("Piano 2", 1), pitched("Synth", 81)}), "cinematic"},
        {"audio is a drum part", song(80, 64, {audio, pitched("Pad A", 89), pitched("Pad B", 90)}), "lofi"},
        {"house", song(128, 64, {drums_kicks(4, 16), pitched("Bass", 38)}), "house"},
        {"deep house", song(122.9, 64, {drums_kicks(4, 16), pitched("Bass", 38)}), "deep house"},
        {"dnb", song(174, 64, {drums_kicks(4, 16), pitched("Bass", 38)}), "drum and bass"},
        {"disco", song(108.9, 64, {drums_kicks(4, 16), pitched("Bass", 38)}), "disco"},
        {"trance", song(140, 64, {drums_kicks(4, 16), pitched("Bass", 38)}), "trance"},
        {"hardstyle", song(150, 64, {drums_kicks(4, 16), pitched("Bass", 38)}), "hardstyle"},
        {"negative tempo", song(-140, 64, {drums_kicks(4, 16), pitched("Bass", 38)}), "disco"},
        {"3.2 kicks is not four on the floor", song(128, 40, {drums_kicks(3.2, 10), pitched("Bass", 38)}), "pop"},
        {"trap beat", song(140, 64, {drums_kicks(2, 16, 16), pitched("Bass", 38)}), "trap"},
        {"14 hats is not trap", song(140, 64, {drums_kicks(2, 16, 14), pitched("Bass", 38)}), "pop"},
        {"fast synths", song(160, 64, {drums_kicks(2, 16), pitched("Bass", 38)}), "drum and bass"},
        {"slow synths", song(94, 64, {drums_kicks(2, 16), pitched("Bass", 38)}), "lofi"},
        {"violins", song(80, 64, [&] { auto v = six_acoustic; v.push_back(drums_kicks(1, 16)); return v; }()), "orchestral"},
        {"no violins", song(80, 64, [&] { auto v = six_plain; v.push_back(drums_kicks(1, 16)); return v; }()), "folk"},
        {"acoustic at 100", song(100, 64, [&] { auto v = six_plain; v.push_back(drums_kicks(1, 16)); return v; }()), "rock"},
        {"NaN everything", song(NAN, NAN, {drums_kicks(4, 16), pitched("Bass", 38)}), "lofi"},
    };
    for (const auto& c : cases) EXPECT_EQ(guess_import_style(c.s), c.style) << c.what;
}
