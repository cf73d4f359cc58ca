/*
 * Checks the option parser, the MusicXML writer and the compressed container around it. Notes are
 * wrapped into clips, tracks and a project by the helpers, and xml_of sends the option text
 * through the parser before writing, so most score tests cover both steps. The results are
 * searched as text, which pins element order as well as content. Durations count four steps to a
 * quarter note, so a 4/4 measure is 16. The last test writes real files and hands them to outside
 * programs, and is skipped where the required ones are not installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daw/audio_check.h"
#include "notation/musicxml.h"
#include "notation/sheet_options.h"

namespace tovu::daw::notation {
namespace {
namespace fs = std::filesystem;

Note sheet_note(double start, double len, int key) {
    Note n;
    n.start = start;
    n.len = len;
    n.key = std::uint8_t(key);
    return n;
}

Track sheet_track(std::string name, std::vector<Clip> clips, std::string kind = "nova") {
    Track t;
    t.name = std::move(name);
    t.instrument_kind = std::move(kind);
    t.clips = std::move(clips);
    return t;
}

// Note starts are relative to the clip. A `loop` of 0 means the notes play once; a positive value
// repeats the first `loop` beats until the clip ends.
Clip sheet_clip(double start, double len, std::vector<Note> notes, double loop = 0.0) {
    Clip c = clip_new("c", start, len);
    c.notes = std::move(notes);
    c.loop_len = loop;
    return c;
}

// Starting from project_new() matters: the expected title Untitled and the tempo of 120 are its
// defaults and are not set here.
Project one_track(std::vector<Note> notes, double len = 4.0, std::string kind = "nova") {
    Project p = project_new();
    p.tracks.push_back(sheet_track("Lead", {sheet_clip(0, len, std::move(notes))}, std::move(kind)));
    return p;
}

// The default provider is empty, which stands for a score without lyrics.
MusicXmlScore xml_of(const Project& p, std::string_view options = "", LyricProvider lyrics = {}) {
    return write_musicxml(p, parse_sheet_options(options), lyrics);
}

// Made for whole tags. An empty `what` would match at every position and give size() + 1.
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SheetOptions, ParsesEveryKeyAndFallsBackToDefaults) {
    // Bars count from 1, and `to` = 0 means no upper limit: scores written without it run to the
    // last bar.
    SheetOptions d = parse_sheet_options("");
    EXPECT_TRUE(d.tracks.empty());
    EXPECT_EQ(d.bars, 4u);
    EXPECT_EQ(d.from, 1u);
    EXPECT_EQ(d.to, 0u);
    EXPECT_TRUE(d.landscape && d.lyrics && d.names && d.octaves && d.style);
    EXPECT_FALSE(d.dark || d.square);
    EXPECT_EQ(d.font, 1);
    EXPECT_EQ(d.scheme, 0);

    // Three outcomes are told apart. A readable number outside 1 to 16 is clamped (0 gives 1, 40
    // gives 16); text that is no number, has a minus sign or overflows keeps the default 4; and a
    // repeated key takes its last value. Keys are case-sensitive, and blanks around key and value
    // are ignored.
    struct Case {
        const char* text;
        std::uint64_t bars;
    } bars[] = {{"bars=0", 1}, {"bars=40", 16}, {"bars=x", 4}, {"bars=+8", 8}, {"bars=-3", 4},
                {"bars=+", 4}, {"bars=99999999999999999999", 4}, {" bars = 7 ;bars=9", 9}, {"Bars=7", 4},
                {"bars", 4}};
    for (const Case& c : bars) EXPECT_EQ(parse_sheet_options(c.text).bars, c.bars) << c.text;

    EXPECT_EQ(parse_sheet_options("from=0").from, 1u);
    EXPECT_EQ(parse_sheet_options("to=z").to, 0u);
    // A flag that defaults to on is switched off by 0; an empty value or a word such as "no"
    // leaves it on.
    EXPECT_FALSE(parse_sheet_options("landscape=0").landscape);
    EXPECT_TRUE(parse_sheet_options("landscape=").landscape);
    EXPECT_TRUE(parse_sheet_options("landscape=no").landscape);
    // A flag that defaults to off needs exactly 1, so "true" does not switch it on.
    EXPECT_FALSE(parse_sheet_options("dark=true").dark);
    EXPECT_TRUE(parse_sheet_options("dark=1;square=1").square);
    EXPECT_FALSE(parse_sheet_options("style=grid").style);
    EXPECT_EQ(parse_sheet_options("font=english").font, 0);
    EXPECT_EQ(parse_sheet_options("font=chesilin").font, 2);
    EXPECT_EQ(parse_sheet_options("scheme=ink").scheme, 2);
    EXPECT_EQ(parse_sheet_options("scheme=track").scheme, 3);
    EXPECT_EQ(parse_sheet_options("title=  A & B  ").title, "A & B");
    // Blank and unreadable entries are dropped while the rest keep their written order. 0 is a
    // valid entry because tracks are counted from zero.
    EXPECT_EQ(parse_sheet_options("tracks= 2 , x, 0,, 3 ").tracks, (std::vector<std::uint64_t>{2, 0, 3}));
    // Duplicates survive on purpose of the format: the same track can be printed as two parts, as
    // the loop test below does.
    EXPECT_EQ(parse_sheet_options("tracks=1,1").tracks, (std::vector<std::uint64_t>{1, 1}));
}

TEST(MusicXml, OneMiddleCQuarterGivesBassClefNoteAndDottedHalfRest) {
    // One beat is 4 steps, a quarter. The 12 steps left in the bar fit a single dotted half rest
    // (8 + 4), so only one rest is expected.
    MusicXmlScore s = xml_of(one_track({sheet_note(0, 1, 60)}));
    ASSERT_EQ(s.parts, 1u);
    std::size_t third_line = 0;
    // Each pass moves just past the next newline, so the result is the combined length of the
    // first three lines. Any edit to that fixed opening text changes the 193.
    for (int i = 0; i < 3; ++i) third_line = s.text.find('\n', third_line) + 1;
    EXPECT_EQ(third_line, 193u);
    EXPECT_NE(s.text.find("<clef><sign>F</sign><line>4</line></clef></attributes>\n"), std::string::npos);
    EXPECT_NE(s.text.find("<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><voice>1</voice>"
                          "<type>quarter</type><staff>1</staff></note>\n"
                          "<note><rest/><duration>12</duration><voice>1</voice><type>half</type><dot/>"
                          "<staff>1</staff></note>\n</measure>\n"),
              std::string::npos)
        << s.text;
    EXPECT_NE(s.text.find("<per-minute>120</per-minute></metronome></direction-type><sound tempo=\"120\"/>"),
              std::string::npos);
    EXPECT_NE(s.text.find("<work><work-title>Untitled</work-title></work>"), std::string::npos);
    EXPECT_TRUE(s.text.ends_with("</part>\n</score-partwise>\n"));
}

TEST(MusicXml, EmptyRangesGiveNoScore) {
    // The clip spans 4 bars but the only note sits in bar 1. Bars 2 to 4 therefore exist and are
    // still empty, which is enough for no part to be written.
    Project p = one_track({sheet_note(0, 1, 60)}, 16.0);
    EXPECT_EQ(xml_of(p, "from=2").parts, 0u);
    // A range whose start lies after its end gives empty text, not a score without parts.
    EXPECT_EQ(xml_of(p, "from=9;to=4").text, "");
    EXPECT_EQ(xml_of(project_new()).parts, 0u);
    EXPECT_EQ(xml_of(p, "tracks=5").parts, 0u);
    Project audio = one_track({sheet_note(0, 1, 60)}, 16.0);
    // The track keeps its note, so this shows that the audio flag alone excludes it.
    audio.tracks[0].is_audio = true;
    EXPECT_EQ(xml_of(audio).parts, 0u);
}

TEST(MusicXml, NoteValuesSplitIntoTiedPieces) {
    struct Case {
        double start, len;
        std::vector<const char*> pieces;  // durations in order
    } cases[] = {
        {1.5, 2.5, {"3", "1", "3", "1", "2"}},  // steps 6 to 16
        {1.0, 2.0, {"6", "2"}},                 // half note on beat 2
        {0.0, 4.0, {"16"}},
    };
    for (const Case& c : cases) {
        std::string t = xml_of(one_track({sheet_note(c.start, c.len, 64)})).text;
        std::string want;
        std::size_t at = 0;
        for (const char* d : c.pieces) {
            // The closing "<" keeps a duration of 1 from matching 16.
            std::string needle = std::string("<pitch><step>E</step><octave>4</octave></pitch><duration>") + d + "<";
            at = t.find(needle, at);
            // This has to stop the test: after a miss `at` is npos, and the increment below would
            // wrap it to 0 and search from the top again.
            ASSERT_NE(at, std::string::npos) << c.start << " piece " << d << "\n" << t;
            // Stepping past the hit makes the next search find a later piece, so order is checked
            // and two equal pieces in a row need two notes.
            ++at;
        }
        // Each join between pieces has one start and one stop, so n pieces give n - 1 of both and
        // an unsplit note gives none.
        EXPECT_EQ(count_of(t, "<tie type=\"start\"/>"), c.pieces.size() - 1) << c.start;
        EXPECT_EQ(count_of(t, "<tie type=\"stop\"/>"), c.pieces.size() - 1) << c.start;
    }
}

TEST(MusicXml, MeasuresRestsAndBarCrossingChords) {
    // Notes only in bar 3 of four: whole-measure rests around them.
    std::string t = xml_of(one_track({sheet_note(8, 4, 67)}, 16)).text;
    EXPECT_EQ(count_of(t, "<rest measure=\"yes\"/><duration>16</duration><voice>1</voice><staff>1</staff>"), 3u);
    EXPECT_EQ(count_of(t, "<measure number="), 4u);
    EXPECT_NE(t.find("<clef><sign>G</sign><line>2</line></clef>"), std::string::npos);

    // A chord over the bar line, with a lyric only in its first measure.
    Project p = one_track({sheet_note(3, 2, 64), sheet_note(3, 2, 67), sheet_note(3, 2, 67)}, 8);
    LyricProvider lyr = [](std::size_t) {
        // The first mark is followed by one that continues its word, hence the syllabic "begin".
        // The second starts at beat 6, where no note begins, so it has nothing to hang on.
        return std::vector<LyricMark>{{"la & <", 3.0, 5.0, true}, {"di", 6.0, 7.0, false}};
    };
    t = xml_of(p, "", lyr).text;
    // Only the second and later notes of a chord carry the tag. Two keys give one tag per piece,
    // and there are two pieces; a kept duplicate would make it 4.
    EXPECT_EQ(count_of(t, "<chord/>"), 2u);  // the repeated key collapses
    EXPECT_EQ(count_of(t, "<lyric number=\"1\"><syllabic>begin</syllabic><text>la &amp; &lt;</text></lyric>"), 1u);
    std::size_t bar2 = t.find("<measure number=\"2\">");
    ASSERT_NE(bar2, std::string::npos);
    // rfind looks backward from the start of bar 2, so the tie start has to lie in bar 1; the next
    // search looks forward for its stop.
    EXPECT_NE(t.rfind("<tie type=\"start\"/>", bar2), std::string::npos);
    EXPECT_NE(t.find("<duration>4</duration><tie type=\"stop\"/><voice>1", bar2), std::string::npos);
    EXPECT_EQ(t.find("<lyric", bar2), std::string::npos);
}

TEST(MusicXml, StavesPitchesAndDrums) {
    // Keys 50 and 70 lie far enough apart to need two staves. The backup of 16 steps returns to
    // the start of the measure before the lower staff is written, and that staff uses voice 5.
    std::string grand = xml_of(one_track({sheet_note(0, 1, 50), sheet_note(0, 1, 70)})).text;
    EXPECT_NE(grand.find("<staves>2</staves>"), std::string::npos);
    EXPECT_NE(grand.find("<backup><duration>16</duration></backup>\n"), std::string::npos);
    EXPECT_NE(grand.find("<step>D</step><octave>3</octave></pitch><duration>4</duration><voice>5</voice>"),
              std::string::npos);
    // Key 70 is 5 x 12 + 10: semitone 10 is written as A sharp, and the octave is 5 - 1 = 4.
    EXPECT_NE(grand.find("<step>A</step><alter>1</alter><octave>4</octave>"), std::string::npos);

    // The ends of the key range: 0 / 12 - 1 gives octave -1, and 127 is 10 x 12 + 7, a G in octave
    // 9.
    std::string edges = xml_of(one_track({sheet_note(0, 1, 0), sheet_note(1, 1, 127)})).text;
    EXPECT_NE(edges.find("<step>C</step><octave>-1</octave>"), std::string::npos);
    EXPECT_NE(edges.find("<step>G</step><octave>9</octave>"), std::string::npos);

    // The kick is 8 beats long in a 4-beat clip and must still come out as one untied quarter,
    // because a drum hit is not held for its stored length.
    std::string drums = xml_of(one_track({sheet_note(0, 8, 36), sheet_note(1, 1, 42), sheet_note(2, 1, 54)}, 4, "drums")).text;
    EXPECT_NE(drums.find("<clef><sign>percussion</sign></clef>"), std::string::npos);
    EXPECT_NE(drums.find("<display-step>F</display-step><display-octave>4</display-octave></unpitched><duration>4"
                         "</duration><voice>1</voice><type>quarter</type><notehead>normal</notehead>"),
              std::string::npos);
    EXPECT_NE(drums.find("<display-step>G</display-step><display-octave>5</display-octave></unpitched><duration>4</duration><voice>1</voice><type>quarter</type><notehead>x</notehead>"),
              std::string::npos);
    EXPECT_NE(drums.find("<notehead>triangle</notehead>"), std::string::npos);
    EXPECT_EQ(drums.find("<tie"), std::string::npos);
}

TEST(MusicXml, LoopsTitleTempoAndRepeatedParts) {
    Project p = project_new();
    p.tempo_bpm = 92.5;
    p.tracks.push_back(sheet_track("A \"x\" & 'y'", {sheet_clip(0, 4, {sheet_note(0, 0.5, 60)}, 1.0)}));
    // The title option takes the place of the project name, and naming track 0 twice prints it as
    // two parts.
    MusicXmlScore s = xml_of(p, "title=Mine & yours;tracks=0,0");
    EXPECT_EQ(s.parts, 2u);
    EXPECT_NE(s.text.find("<work-title>Mine &amp; yours</work-title>"), std::string::npos);
    // In text, double quotes and ampersands are escaped while the apostrophe stays as it is.
    EXPECT_NE(s.text.find("<part-name>A &quot;x&quot; &amp; 'y'</part-name>"), std::string::npos);
    // The tempo appears once for the score, not once per part.
    EXPECT_EQ(count_of(s.text, "<per-minute>92.5</per-minute>"), 1u);
    // The 1-beat loop runs four times in the 4-beat clip, and the part is printed twice: 4 x 2 =
    // 8. Each pass is an eighth note followed by an eighth rest.
    EXPECT_EQ(count_of(s.text, "<pitch>"), 8u);  // four loop repeats, two parts
    EXPECT_EQ(count_of(s.text, "<note><rest/><duration>2</duration>"), 8u);  // the eighth after each
}

TEST(MusicXml, ContainerHoldsManifestAndScore) {
    std::string zip = write_mxl_container("<x/>");
    // A zip local file header has 30 fixed bytes, with the file name right after them, so the
    // offsets read below are in range.
    ASSERT_GE(zip.size(), 30u);
    EXPECT_EQ(zip.substr(0, 4), std::string("PK\x03\x04", 4));
    // The compressed size sits at offset 18, low byte first. Two of its four bytes are enough for
    // a small manifest, and the casts keep a byte above 127 from becoming negative.
    std::size_t manifest_len = std::uint8_t(zip[18]) | std::uint8_t(zip[19]) << 8;
    EXPECT_EQ(manifest_len, 171u);
    EXPECT_EQ(zip.substr(30, 22), "META-INF/container.xml");
    EXPECT_NE(zip.find("media-type=\"application/vnd.recordare.musicxml+xml\""), std::string::npos);
    // The content follows the entry name directly, which holds only while entries are stored
    // uncompressed and carry no extra field.
    EXPECT_NE(zip.find("score.xml<x/>"), std::string::npos);
    // 22 bytes is the size of an archive with no entries, so even an empty score must still be
    // packed with its manifest.
    EXPECT_GT(write_mxl_container("").size(), 22u);
}

// Every score written opens in xmllint and its container passes unzip -t.
TEST(MusicXml, ScoreAndContainerOpenInOutsideReaders) {
    auto unzip = testing::find_program("unzip");
    auto xmllint = testing::find_program("xmllint");
    if (!unzip || !xmllint) GTEST_SKIP() << "unzip or xmllint not installed";
    // Chosen to exercise much at once: two staves, and a note from beat 1.5 to 6.5 that is tied
    // over the bar line at 4.
    Project p = one_track({sheet_note(0, 1, 50), sheet_note(0, 1, 70), sheet_note(1.5, 5, 61)}, 12);
    // Control characters have no form in XML 1.0: written as they came, they
    // would make the file one no reader opens.
    p.name = "Song <&> \x01\x1B\"one\"";
    p.tracks.push_back(sheet_track("Kit", {sheet_clip(0, 4, {sheet_note(0, 1, 36), sheet_note(0, 1, 42)})}, "drums"));
    LyricProvider lyr = [](std::size_t) { return std::vector<LyricMark>{{"a<b\x02", 0.0, 1.0, true}}; };
    MusicXmlScore s = xml_of(p, "", lyr);
    ASSERT_EQ(s.parts, 2u);
    // The process id keeps test runs going on at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("tovu-musicxml-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a program reads it.
        std::ofstream(dir / "s.musicxml", std::ios::binary) << s.text;
        std::ofstream(dir / "s.mxl", std::ios::binary) << write_mxl_container(s.text);
    }
    // --nonet keeps xmllint from fetching the document type over the network, so the result does
    // not depend on a connection.
    auto lint = testing::run_capture({xmllint->string(), "--noout", "--nonet", (dir / "s.musicxml").string()});
    EXPECT_TRUE(lint.has_value()) << "xmllint refused the score";
    auto test = testing::run_capture({unzip->string(), "-t", (dir / "s.mxl").string()});
    ASSERT_TRUE(test.has_value());
    EXPECT_NE(test->find("No errors detected"), std::string::npos) << *test;
    // -p prints the bare entry, which allows a byte-for-byte comparison with the text that was
    // packed.
    auto inner = testing::run_capture({unzip->string(), "-p", (dir / "s.mxl").string(), "score.xml"});
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(*inner, s.text);
    // lilypond's converter reads the score and its container.
    if (auto ly = testing::find_program("musicxml2ly")) {
        EXPECT_TRUE(testing::run_capture({ly->string(), "--output=" + (dir / "s.ly").string(), (dir / "s.musicxml").string()})
                        .has_value());
        EXPECT_GT(fs::file_size(dir / "s.ly"), 100u);
        EXPECT_TRUE(testing::run_capture({ly->string(), "--compressed", "--output=" + (dir / "z.ly").string(),
                                          (dir / "s.mxl").string()})
                        .has_value());
        EXPECT_TRUE(fs::exists(dir / "z.ly"));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tovu::daw::notation
