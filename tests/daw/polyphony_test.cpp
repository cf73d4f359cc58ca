/*
 * Checks how overlapping notes are measured and how that measure steers an instrument's voice
 * mode. Note spans, given directly or gathered from a track's clips, become a PolyphonyStats with
 * a voice count and overlap shares. A text is made from those figures, and fit_voice_mode puts the
 * same text in its message when it moves a mono instrument to poly. Separate tests cover the bands
 * that turn a number into a mode word, the classes of role names, and the mode read from patch
 * files in a temporary folder.
 */
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "daw/inst/instrument_factory.h"
#include "daw/project/polyphony.h"

using namespace tovu::daw;

namespace {

// Each pair is a note's start and length within the clip, and the clip itself starts at 4.0.
Track poly_track_with(std::vector<std::pair<double, double>> notes, std::string kind = "nova") {
    Track t;
    t.name = "Lead";
    t.instrument_kind = kind;
    Clip c;
    c.start = 4.0;
    for (auto [s, l] : notes) {
        Note n;
        n.start = s;
        n.len = l;
        c.notes.push_back(n);
    }
    t.clips.push_back(std::move(c));
    return t;
}

}  // namespace

TEST(Polyphony, MeasuresAndDescribes) {
    struct Case {
        const char* what;
        std::vector<NoteSpan> spans;
        std::uint64_t notes, voices;
        float share, start_share;
        const char* text;
    };
    std::vector<NoteSpan> twenty;
    // Note 10 starts at 9.7 while note 9 lasts until 10. That one overlap is 0.3 of 20 - 0.3 =
    // 19.7 sounding beats, and one overlapping start among 20 notes gives 0.05.
    for (int i = 0; i < 20; ++i) twenty.push_back({i == 10 ? 9.7 : double(i), 1.0});
    // An overlap of 0.1 beats is trimmed and leaves one voice, while 0.3 beats is kept: 0.3 of 1.7
    // sounding beats is 0.176, printed as 18%. Spans with a zero or negative length, or with a
    // non-finite start or length, are not even counted as notes.
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0.0f, 0.0f, "no notes"},
        {"unusable", {{0, 0}, {1, -1}, {NAN, 1}, {0, INFINITY}}, 0, 0, 0.0f, 0.0f, "no notes"},
        {"legato tail trimmed", {{0, 1}, {0.9, 1}}, 2, 1, 0.0f, 0.0f, "mono (one note at a time)"},
        {"overlap kept", {{0, 1}, {0.7, 1}}, 2, 2, 0.3f / 1.7f, 0.5f, "poly (up to 2 notes at once, 18% of the time)"},
        {"rare overlap", twenty, 20, 2, 0.3f / 19.7f, 0.05f, "mono (one note at a time, a rare overlap)"},
        {"back to back", {{0, 1}, {1, 1}, {2, 1}}, 3, 1, 0.0f, 0.0f, "mono (one note at a time)"},
        {"triad", {{0, 2}, {0, 2}, {0.01, 2}}, 3, 3, 2.0f / 2.01f, 1.0f, "poly (up to 3 notes at once, 100% of the time)"},
    };
    for (const Case& c : cases) {
        const PolyphonyStats s = analyse_polyphony(c.spans);
        EXPECT_EQ(s.notes, c.notes) << c.what;
        EXPECT_EQ(s.max_voices, c.voices) << c.what;
        EXPECT_NEAR(s.overlap_share, c.share, 1e-5) << c.what;
        EXPECT_NEAR(s.overlap_start_share, c.start_share, 1e-6) << c.what;
        EXPECT_EQ(voice_mode_description(s), c.text) << c.what;
    }
}

TEST(Polyphony, RolledChordToneIsNotTheNextNote) {
    // 0.01 beats after the first note: passed over; the next real note at
    // 0.9 is what the first note's tail is trimmed to.
    const std::vector<NoteSpan> spans = {{0, 1}, {0.01, 0.5}, {0.9, 1}};
    // The first note is cut at 0.9 and the rolled tone counts from 0 to 0.51, so 0.51 of 1.9
    // sounding beats overlap. Without the cut, the stretch from 0.9 to 1 would add another 0.1.
    const PolyphonyStats s = analyse_polyphony(spans);
    EXPECT_EQ(s.max_voices, 2u);  // the rolled tone still sounds with the first note
    // The chord tone joins the first note's group, so both count from beat 0.
    EXPECT_NEAR(s.overlap_share, 0.51f / 1.9f, 1e-5);
}

TEST(Polyphony, TrackSpansUseClipStartsAndSkipAudio) {
    Track t = poly_track_with({{0, 1}, {0.7, 1}});
    // This clip holds a note as well as audio content, so the count would be 3 if audio clips were
    // not passed over.
    Clip audio;
    audio.audio = AudioClipContent{};
    audio.notes.push_back(Note{});
    t.clips.push_back(audio);
    EXPECT_EQ(track_polyphony(t).notes, 2u);
    std::vector<Note> notes(2);
    notes[1].start = 0.5;
    EXPECT_EQ(polyphony_of_spans(notes).max_voices, 2u);
}

TEST(Polyphony, FitVoiceModeSwitchesChordPartsToPoly) {
    Track t = poly_track_with({{0, 1}, {0.7, 1}});
    t.instrument = make_instrument("nova", 48000.0f);
    ASSERT_TRUE(t.instrument);
    // 0.5 lies in the mono band, so the overlapping part gives fit_voice_mode something to change.
    t.instrument->set_param("voice mode", 0.5f);
    EXPECT_EQ(fit_voice_mode(t), "Lead: voice mode mono -> poly (the part plays chords: poly (up to 2 notes at once, 18% of the time))");
    EXPECT_EQ(voice_mode_word(*t.instrument->get_param("voice mode")), "poly");
    EXPECT_EQ(fit_voice_mode(t), "");  // already poly

    // Differs from the first track in the capital of its kind and in its legato setting; the call
    // reports nothing and the mode stays as set.
    Track cap = poly_track_with({{0, 1}, {0.7, 1}}, "Nova");
    cap.instrument = make_instrument("nova", 48000.0f);
    cap.instrument->set_param("voice mode", 1.0f);
    EXPECT_EQ(fit_voice_mode(cap), "");
    EXPECT_EQ(voice_mode_word(*cap.instrument->get_param("voice mode")), "legato");

    // Back-to-back notes need one voice, so a legato setting suits the part and no message is due.
    Track line = poly_track_with({{0, 1}, {1, 1}});
    line.instrument = make_instrument("nova", 48000.0f);
    line.instrument->set_param("voice mode", 1.0f);
    EXPECT_EQ(fit_voice_mode(line), "");
    Track bare = poly_track_with({{0, 1}, {0.7, 1}});
    EXPECT_EQ(fit_voice_mode(bare), "");  // no instrument
}

TEST(Polyphony, VoiceModeWords) {
    // The bands are half-open: poly below 0.25, mono from 0.25 up to 0.75, legato from 0.75.
    // Values outside 0 to 1 fall into the end bands, and NaN reads as poly.
    const std::pair<float, const char*> cases[] = {{0.0f, "poly"},  {0.2499f, "poly"}, {0.25f, "mono"},
                                                   {0.74f, "mono"}, {0.75f, "legato"}, {5.0f, "legato"},
                                                   {-1.0f, "poly"}, {NAN, "poly"}};
    for (auto [v, w] : cases) EXPECT_EQ(voice_mode_word(v), w) << v;
    EXPECT_TRUE(voice_mode_is_mono(0.5f));
    EXPECT_FALSE(voice_mode_is_mono(0.1f));
}

TEST(Polyphony, RolePolyClass) {
    // Some words count anywhere in the name, even inside a word after non-ASCII bytes, and "pad"
    // wins over "bass". Others count as the whole name: "Piano" is Chordal but "grand piano" is
    // Either.
    const std::pair<const char*, VoiceClass> cases[] = {
        {"Warm Pad", VoiceClass::Chordal},  {"bass pad", VoiceClass::Chordal},  {"STAB chord", VoiceClass::Chordal},
        {"keys", VoiceClass::Chordal},      {"Piano", VoiceClass::Chordal},     {"grand piano", VoiceClass::Either},
        {"sub lead", VoiceClass::OneNote},  {"808", VoiceClass::OneNote},       {"Voice", VoiceClass::OneNote},
        {"voice lead", VoiceClass::OneNote}, {"a voice", VoiceClass::Either},   {"pluck", VoiceClass::Either},
        {"ÉPAD", VoiceClass::Chordal},      {"", VoiceClass::Either}};
    for (auto [name, cls] : cases) EXPECT_EQ(role_poly_class(name), cls) << name;
}

TEST(Polyphony, PatchFilesAndPresetNames) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("tovu_polyphony_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto write = [&](const char* name, const char* text) {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    const std::string mono = write("a.tovu", "type = nova\r\nname = \"Crystal Pluck\"\r\nvoice mode = Mono\r\n");
    const std::string number = write("b.tovu", "type = \"nova\"\nvoice_mode = 0.8\n");
    // Were 0.9 still in force after the quoted line, the answer would be legato.
    const std::string cleared = write("c.tovu", "type = nova\nname = \"Warm Sub\"\nvoice mode = 0.9\nvoice mode = \"mono\"\n");
    const std::string other = write("d.tovu", "type = synth\nvoice mode = mono\n");
    const std::string unnamed = write("e.tovu", "type = nova\n");
    EXPECT_EQ(patch_file_voice_mode(mono), "mono");
    EXPECT_EQ(patch_file_voice_mode(number), "legato");
    EXPECT_EQ(patch_file_voice_mode(cleared), "mono");  // Warm Sub's own mode; the quoted word clears
    EXPECT_EQ(patch_file_voice_mode(other), std::nullopt);
    EXPECT_EQ(patch_file_voice_mode(unnamed), "poly");
    EXPECT_EQ(patch_file_voice_mode((dir / "missing.tovu").string()), std::nullopt);

    // Reached even when a check above fails, because EXPECT macros do not leave the test.
    fs::remove_all(dir);
}
