#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daw/audio_check.h"
#include "notation/karaoke_page.h"
#include "notation/karaoke_style.h"
#include "notation/karaoke_timing.h"
#include "notation/karaoke_writers.h"
#include "notation/lyric_tracks.h"
#include "notation/score_fonts.h"

namespace tovu::daw::notation {
namespace {

Note sung(double start, double len, int key, std::string lyric) {
    Note n;
    n.start = start;
    n.len = len;
    n.key = std::uint8_t(key);
    n.lyric = std::move(lyric);
    return n;
}

// 60 BPM: one beat is one second.
Project song(std::vector<std::vector<Note>> tracks) {
    Project p;
    p.name = "Tune";
    p.tempo_bpm = 60;
    for (auto& notes : tracks) {
        Track t;
        Clip c = clip_new("c", 0, 64);
        c.notes = std::move(notes);
        t.clips.push_back(std::move(c));
        p.tracks.push_back(std::move(t));
    }
    return p;
}

TEST(KaraokeTiming, SyllablesWordsChordsAndHeldVowels) {
    Project p = song({{sung(0, 2, 60, "hel-lo"), sung(2, 1, 62, " world"), sung(3, 1, 64, "~"),
                       sung(5, 1, 50, ""), sung(5, 2, 55, "chord"), sung(5, 1, 52, ""), sung(8, 1, 60, "- -"),
                       sung(20, 1, 60, "~"), sung(30, 1, 60, "~ah")}});
    KaraokeTimeline tl = karaoke_line_timing(p, {});
    std::vector<KaraokeSyllable> all;
    for (const KaraokeLine& l : tl.lines) all.insert(all.end(), l.begin(), l.end());
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].text, "hel");
    EXPECT_TRUE(all[0].word_start);  // the very first syllable
    EXPECT_DOUBLE_EQ(all[0].end, 1.0);
    EXPECT_EQ(all[1].text, "lo");
    EXPECT_FALSE(all[1].word_start);
    EXPECT_EQ(all[2].text, "world");
    EXPECT_TRUE(all[2].word_start);
    EXPECT_DOUBLE_EQ(all[2].end, 4.0);  // "~" within 0.6 s holds the vowel
    EXPECT_EQ(all[3].text, "chord");
    EXPECT_EQ(all[3].key, 50);  // the lowest key of the chord
    EXPECT_DOUBLE_EQ(all[3].end, 7.0);
    EXPECT_EQ(all[4].text, "ah");
    EXPECT_EQ(tl.notes.size(), 7u);  // one note per merged item, "- -" and the lone "~" included
    EXPECT_EQ(tl.title, "Tune");
    EXPECT_DOUBLE_EQ(tl.duration, 64.0);
    ASSERT_EQ(tl.lines.size(), 2u);  // the rest before "ah" breaks the line
}

TEST(KaraokeTiming, ClipLyricTextIsFittedOntoTheNotes) {
    Project p = song({{sung(0, 1, 60, "x"), sung(1, 1, 62, "y"), sung(2, 1, 64, "z")}});
    p.tracks[0].clips[0].lyric_text = "sing to me";
    std::vector<std::string> texts;
    for (const KaraokeLine& l : karaoke_line_timing(p, {}).lines) {
        for (const KaraokeSyllable& s : l) texts.push_back(s.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"sing", "to", "me"}));  // the notes' own lyrics give way
}

// (text, start, end) of every timed syllable of a clip.
struct Timed {
    std::string text;
    double start, end;
    bool operator==(const Timed&) const = default;
};
std::vector<Timed> timed(const Clip& c) {
    std::vector<Timed> out;
    for (const TimedSyllable& s : clip_lyric_timeline(c)) out.push_back({s.text, s.start_beat, s.end_beat});
    return out;
}

TEST(KaraokeTiming, ClipTimelineUnrollsLoopsAndCutsNotesAtThePassEnd) {
    Clip c = clip_new("c", 16, 10);
    c.notes = {sung(0, 1, 60, "a"), sung(3, 2, 62, "b"), sung(1, 0.01, 64, "")};
    struct Case {
        double loop;
        std::vector<Timed> want;
    };
    const std::vector<Timed> once{{"a", 16, 17}, {"b", 19, 21}, {"", 17, 17.05}};
    for (const Case& k : {Case{0.2, once}, Case{10, once}, Case{12, once}, Case{0, once},
                          // passes of 4, 4 and 2 beats: "b" (at 3) only in the first two, cut to the pass end
                          Case{4, {{"a", 16, 17}, {"b", 19, 20}, {"", 17, 17.05},
                                   {"a", 20, 21}, {"b", 23, 24}, {"", 21, 21.05},
                                   {"a", 24, 25}, {"", 25, 25.05}}}}) {
        c.loop_len = k.loop;
        EXPECT_EQ(timed(c), k.want) << "loop " << k.loop;
    }
    // A note running to the very end of its pass still lasts 0.05 beat.
    c.loop_len = 4;
    c.notes = {sung(3.99, 1, 60, "z")};
    const std::vector<Timed> z = timed(c);
    ASSERT_EQ(z.size(), 2u);
    EXPECT_NEAR(z[0].end - z[0].start, 0.05, 1e-9);
    // A loop repeated more than 512 times stops at 512 passes.
    c.len = 1000;
    c.loop_len = 0.25;
    c.notes = {sung(0, 0.1, 60, "t")};
    EXPECT_EQ(clip_lyric_timeline(c).size(), 512u);
}

TEST(KaraokeTiming, ClipTimelineFitsTheClipsLyricTextWithItsFitOptions) {
    Clip c = clip_new("c", 4, 8);
    c.notes = {sung(0, 1, 60, "x"), sung(1, 1, 62, "y"), sung(2, 1, 64, "z"), sung(3, 1, 65, "w")};
    c.lyric_text = "la di";
    // Without a "fit" text the bare options apply: two syllables over
    // four notes leave the rest of the notes holding or empty.
    std::vector<std::string> plain;
    for (const TimedSyllable& s : clip_lyric_timeline(c)) plain.push_back(s.text);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_NE(plain[0].find("la"), std::string::npos);
    // "fit::1" cycles the syllables over the notes.
    c.lyric_lang = "fit::1";
    std::vector<std::string> cycled;
    for (const TimedSyllable& s : clip_lyric_timeline(c)) cycled.push_back(s.text);
    ASSERT_EQ(cycled.size(), 4u);
    EXPECT_NE(cycled[2].find("la"), std::string::npos);
    EXPECT_NE(cycled[3].find("di"), std::string::npos);
    // An audio clip has no syllables.
    Clip a = clip_new("a", 0, 4);
    a.audio = AudioClipContent{};
    a.lyric_text = "la";
    EXPECT_TRUE(clip_lyric_timeline(a).empty());
}

TEST(KaraokeTiming, LinesBreakOnWeightAndLineFeeds) {
    std::vector<Note> notes;
    for (int i = 0; i < 12; ++i) notes.push_back(sung(i * 0.5, 0.5, 60, " word"));
    notes.push_back(sung(6, 0.5, 60, "x\nnext"));
    Project p = song({notes});
    KaraokeTimeline tl = karaoke_line_timing(p, {});
    ASSERT_EQ(tl.lines.size(), 3u);
    EXPECT_EQ(tl.lines[0].size(), 9u);  // 9 × 5 = 45 > 40: the next word starts a line
    EXPECT_EQ(join_line_text(tl.lines[1]), "word word word");
    EXPECT_EQ(tl.lines[2][0].text, "xnext");
    EXPECT_TRUE(tl.lines[2][0].line_break);
}

TEST(KaraokeTiming, TracksInterleaveAndIndicesAreChecked) {
    Project p = song({{sung(0, 1, 60, "a"), sung(2, 1, 60, " c")}, {sung(1, 1, 60, " b")}});
    KaraokeTimeline tl = karaoke_line_timing(p, {0, 1, 7});
    ASSERT_EQ(tl.lines.size(), 1u);
    EXPECT_EQ(join_line_text(tl.lines[0]), "a b c");
    EXPECT_EQ(tl.lines[0][1].track, 1u);
    auto marks = track_lyric_syllables(p, 1);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].text, "b");
    EXPECT_DOUBLE_EQ(marks[0].start_beat, 1.0);
    EXPECT_TRUE(karaoke_line_timing(Project{}, {}).lines.empty());
}

TEST(KaraokeTiming, WindowsWaitForTheSlotToFree) {
    auto line = [](double s, double e) { return KaraokeLine{KaraokeSyllable{"x", s, e}}; };
    std::vector<KaraokeLine> lines{line(2, 4), line(4.2, 6), line(6.1, 8)};
    auto w = karaoke_line_windows(lines, 2, 2.0, 0.5);
    EXPECT_DOUBLE_EQ(w[0].first, 0.0);
    // Line 0 hides when line 2 is due: max(6.1 - 2, 4 + 0.1).
    EXPECT_DOUBLE_EQ(w[0].second, 4.1);
    EXPECT_DOUBLE_EQ(w[2].first, std::min(std::max(4.1, 4.5 + 0.15), 6.1 - 0.4));
    EXPECT_EQ(daw_collect_split_values(" 2, x,, +3 ,-1", ','), (std::vector<std::size_t>{2, 3}));
}

// One slot holds one line: a line has left before the next one shows,
// also when the next is sung right after the last syllable.
TEST(KaraokeTiming, OneSlotWindowsNeverOverlap) {
    auto line = [](double s, double e) { return KaraokeLine{KaraokeSyllable{"x", s, e}}; };
    std::vector<KaraokeLine> lines{line(38.0, 39.999), line(40.0, 41.0), line(41.05, 42.0), line(60.0, 61.0)};
    for (double lead : {1.0, 2.0}) {
        auto w = karaoke_line_windows(lines, 1, lead, 0.4);
        for (std::size_t i = 0; i + 1 < w.size(); ++i) {
            EXPECT_LE(w[i].second, w[i + 1].first) << "line " << i << " lead " << lead;
            EXPECT_LE(w[i].first, w[i].second) << "line " << i << " lead " << lead;
        }
        EXPECT_DOUBLE_EQ(w[1].first, 39.8);  // still shown 0.2 s before it is sung
        EXPECT_DOUBLE_EQ(w[3].second, 61.4);
    }
    KaraokeTimeline tl;
    tl.lines = lines;
    std::string srt = write_srt_lines(tl, KaraokeStyle{});
    EXPECT_NE(srt.find("1\n00:00:37,000 --> 00:00:39,800\n"), std::string::npos) << srt;
    // Two voices: the second line starts while the first is still sung.
    // Neither file shows two cues at once.
    tl.lines = {{KaraokeSyllable{"a", 10, 11}, KaraokeSyllable{"b", 11, 12}, KaraokeSyllable{"c", 12, 13}},
                {KaraokeSyllable{"d", 11.5, 12.5}}};
    auto ms = [](const std::string& stamp) {
        return std::stol(stamp.substr(0, 2)) * 3600000 + std::stol(stamp.substr(3, 2)) * 60000 +
               std::stol(stamp.substr(6, 2)) * 1000 + std::stol(stamp.substr(9, 3));
    };
    for (const std::string& file : {write_srt_lines(tl, KaraokeStyle{}), write_srt_lyrics(tl, KaraokeStyle{})}) {
        long last_end = 0;
        for (std::size_t at = file.find(" --> "); at != std::string::npos; at = file.find(" --> ", at + 1)) {
            long from = ms(file.substr(at - 12, 12)), to = ms(file.substr(at + 5, 12));
            EXPECT_LE(last_end, from) << file;
            EXPECT_LE(from, to) << file;
            last_end = to;
        }
    }
}

// A line sung without a rest, a line feed or a space (one note holding
// 40,000 hyphenated syllables) is cut into display lines of bounded
// length, so the coloured subtitles, which repeat the line once per
// syllable, grow with the lyrics rather than with their square.
TEST(KaraokeTiming, EndlessLinesAreCutToBoundedLength) {
    std::string lyric = "a";
    for (int i = 1; i < 40000; ++i) lyric += "-a";
    Project p = song({{sung(0, 400, 60, lyric)}});
    KaraokeTimeline tl = karaoke_line_timing(p, {});
    std::size_t syllables = 0, longest = 0;
    for (const KaraokeLine& l : tl.lines) {
        syllables += l.size();
        longest = std::max(longest, join_line_text(l).size());
    }
    EXPECT_EQ(syllables, 40000u);
    ASSERT_LE(longest, 120u);
    std::string coloured = write_srt_lyrics(tl, KaraokeStyle{});
    EXPECT_LT(coloured.size(), std::size_t{40} << 20);
    EXPECT_LT(write_ass(tl, KaraokeStyle{}, "").size(), std::size_t{8} << 20);
    // A short line without word starts is left whole.
    KaraokeTimeline short_line = karaoke_line_timing(song({{sung(0, 4, 60, "a-b-c-d-e-f-g-h")}}), {});
    ASSERT_EQ(short_line.lines.size(), 1u);
    EXPECT_EQ(short_line.lines[0].size(), 8u);
}

// A chop track's notes name stretches of a sample ("@start:end:cents"):
// they are never sung, so neither the default choice of tracks nor an
// explicit one puts them into the timeline or any written file.
TEST(KaraokeTiming, SampleReferencesAreNeverSung) {
    Project p = song({{sung(0, 1, 60, "fad"), sung(1, 1, 62, "ing"), sung(2, 1, 64, " light")},
                      {sung(0.5, 1, 60, "@739776:816000:1603"), sung(1.5, 1, 60, "@0:100:0"), sung(4, 1, 60, "@5:9:0r")}});
    EXPECT_EQ(tracks_with_lyrics(p), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}}));
    for (const std::vector<std::size_t>& chosen : {std::vector<std::size_t>{}, std::vector<std::size_t>{0, 1}}) {
        KaraokeTimeline tl = karaoke_line_timing(p, chosen);
        ASSERT_EQ(tl.lines.size(), 1u);
        EXPECT_EQ(join_line_text(tl.lines[0]), "fading light");
        KaraokeStyle style;
        for (const std::string& file : {write_lrc_lyrics(tl, style), write_srt_lines(tl, style), write_srt_lyrics(tl, style),
                                        write_lyric_html(tl, style, {})})
            EXPECT_EQ(file.find('@'), std::string::npos) << file;
    }
    EXPECT_TRUE(track_lyric_syllables(p, 1).empty());
    EXPECT_TRUE(karaoke_line_timing(song({{sung(0, 1, 60, "@1:2:0")}}), {}).lines.empty());
}

TEST(KaraokeStyle, ParsesClampsAndIgnores) {
    KaraokeStyle s = parse_karaoke_style("lines=0;size=8;bold=true;cursor=Ball;sung=#00ff00;outline=-3;;junk;x=1;w=640;h=480");
    EXPECT_EQ(s.lines, 1u);
    EXPECT_EQ(s.size, 16.0f);
    EXPECT_FALSE(s.bold);
    EXPECT_EQ(s.cursor, KaraokeCursor::sweep);
    EXPECT_EQ(s.sung, 0x00FF00u);
    EXPECT_EQ(s.outline, 0u);
    EXPECT_EQ(s.w, 640u);
    EXPECT_EQ(s.h, 480u);
    s = parse_karaoke_style("lines=9;size=x;cursor=ball;sung=##FFc83c; title = A ");
    EXPECT_EQ(s.lines, 4u);
    EXPECT_EQ(s.size, 64.0f);
    EXPECT_EQ(s.cursor, KaraokeCursor::ball);
    EXPECT_EQ(s.title, "A");
    EXPECT_EQ(parse_hex_colour(" #1a2B3c"), 0x1A2B3Cu);
    EXPECT_FALSE(parse_hex_colour("#").has_value());
    EXPECT_FALSE(parse_hex_colour("12g").has_value());
}

// A minimal TrueType file: a table directory with one "name" table.
std::string font_with_names(std::vector<std::pair<int, std::string>> names, bool collection) {
    auto u16 = [](std::string& s, unsigned v) { s += char(v >> 8), s += char(v & 0xFF); };
    auto u32 = [&](std::string& s, unsigned v) { u16(s, v >> 16), u16(s, v & 0xFFFF); };
    std::string storage, table;
    u16(table, 0), u16(table, unsigned(names.size())), u16(table, unsigned(6 + 12 * names.size()));
    for (auto& [id, text] : names) {
        std::string utf16;
        for (char c : text) u16(utf16, unsigned(static_cast<unsigned char>(c)));
        u16(table, 3), u16(table, 1), u16(table, 0x409), u16(table, unsigned(id)), u16(table, unsigned(utf16.size())),
            u16(table, unsigned(storage.size()));
        storage += utf16;
    }
    table += storage;
    std::string head = collection ? std::string("ttcf") + std::string(4, '\0') + std::string(4, '\0') : std::string();
    std::size_t dir = collection ? 16 : 0;
    if (collection) u32(head, unsigned(dir));
    std::string font;
    u32(font, 0x00010000), u16(font, 1), u16(font, 0), u16(font, 0), u16(font, 0);
    font += "name";
    u32(font, 0), u32(font, unsigned(dir + 12 + 16)), u32(font, unsigned(table.size()));
    return head + font + table;
}

TEST(KaraokeStyle, FontFamilyFromTheNameTable) {
    EXPECT_EQ(font_family_name(font_with_names({{1, "Plain"}, {16, "Typo"}}, false)), "Typo");
    EXPECT_EQ(font_family_name(font_with_names({{1, "Plain"}, {16, "  "}}, false)), "Plain");
    EXPECT_EQ(font_family_name(font_with_names({{1, "Coll"}}, true)), "Coll");
    std::string cut = font_with_names({{1, "Plain"}}, false);
    EXPECT_FALSE(font_family_name(cut.substr(0, cut.size() - 2)).has_value());
    EXPECT_FALSE(font_family_name("ttcf").has_value());
    EXPECT_FALSE(font_family_name("").has_value());
}

KaraokeTimeline two_lines() {
    KaraokeTimeline tl;
    tl.title = "T";
    tl.duration = 3661;
    tl.lines = {{{"one", 5.0, 5.5, 0, 0, 0, true, false, 60}, {"two", 5.5, 5.5, 0, 0, 0, false, false, 61}},
                {{"three", 3660.0, 3661.0, 0, 0, 0, true, false, 62}}};
    return tl;
}

TEST(KaraokeWriters, SubtitlesLyricsAndAss) {
    KaraokeTimeline tl = two_lines();
    KaraokeStyle style;
    EXPECT_EQ(srt_stamp(3661.0005), "01:01:01,001");
    EXPECT_EQ(lrc_stamp(3661), "61:01.00");
    EXPECT_EQ(ass_stamp(3661.5), "1:01:01.50");
    std::string srt = write_srt_lines(tl, style);
    EXPECT_TRUE(srt.starts_with("1\n00:00:04,000 --> 00:00:05,900\nonetwo\n\n2\n")) << srt;  // lead capped at 1 s
    std::string coloured = write_srt_lyrics(tl, style);
    EXPECT_NE(coloured.find("<font color=\"#FFC83C\">one</font>two"), std::string::npos);
    EXPECT_NE(coloured.find("\n5\n"), std::string::npos);
    EXPECT_EQ(coloured.find("\n6\n"), std::string::npos);
    // Two syllables sung together: the entry between them lasts no time and
    // is dropped, and the numbering has no hole.
    KaraokeTimeline together = tl;
    together.lines[0][1].start = 5.0;
    coloured = write_srt_lyrics(together, style);
    EXPECT_NE(coloured.find("\n4\n"), std::string::npos);
    EXPECT_EQ(coloured.find("\n5\n"), std::string::npos);
    std::string lrc = write_lrc_lyrics(tl, style);
    EXPECT_TRUE(lrc.starts_with("[ti:T]\n[la:song]\n[length:61:01]\n[00:05.00]<00:05.00>one<00:05.50>two<00:05.50>\n"));
    style.upper = true;
    style.pitchcolor = true;
    std::string ass = write_ass(tl, style, "");
    EXPECT_NE(ass.find("Style: Karaoke,Arial,64,&H003CC8FF,&H00FFFFFF,&H00000000,&H66000000,-1,0,0,0,100,100,0,0,1,4.0,2.0,5,20,20,20,1\n"),
              std::string::npos);
    EXPECT_NE(ass.find("{\\an5\\pos(960,670)}{\\k200}{\\kf50\\1c&H4646FA&}ONE{\\kf1\\1c&HFAA046&}TWO\n"), std::string::npos);
    EXPECT_NE(ass.find("Dialogue: 1,0:00:02.00,0:00:03.00,Count,,0,0,0,,{\\an5\\pos(960,567)\\fad(80,80)}"
                       "\xE2\x97\x8F \xE2\x97\x8F \xE2\x97\x8F\n"),
              std::string::npos);
    // ffmpeg's own readers open every subtitle and lyric file.
    if (auto ffprobe = testing::find_program("ffprobe")) {
        namespace fs = std::filesystem;
        fs::path dir = fs::temp_directory_path() / ("tovu-karaoke-files-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "k.srt", std::ios::binary) << write_srt_lines(tl, style);
        std::ofstream(dir / "k_karaoke.srt", std::ios::binary) << write_srt_lyrics(tl, style);
        std::ofstream(dir / "k.lrc", std::ios::binary) << write_lrc_lyrics(tl, style);
        std::ofstream(dir / "k.ass", std::ios::binary) << ass;
        for (const char* name : {"k.srt", "k_karaoke.srt", "k.lrc", "k.ass"}) {
            auto out = testing::run_capture({ffprobe->string(), "-v", "error", "-show_entries", "stream=codec_name", "-of",
                                             "csv=p=0", (dir / name).string()});
            ASSERT_TRUE(out.has_value()) << name;
            EXPECT_FALSE(out->empty()) << name;
        }
        fs::remove_all(dir);
    }
    KaraokeTimeline empty;
    EXPECT_EQ(write_srt_lines(empty, style), "");
    EXPECT_EQ(write_lrc_lyrics(empty, style), "[ti:]\n[la:song]\n[length:00:00]\n");
    EXPECT_NE(write_ass(empty, style, "F").find("[Events]\n"), std::string::npos);
}

// Lyrics and titles are text on screen: control characters (a terminal
// escape, a NUL, a line feed that would start a new header line) are
// dropped, and ASS override syntax in a lyric is written so that the
// renderer shows it instead of obeying it.
TEST(KaraokeWriters, HostileLyricsStayText) {
    KaraokeTimeline tl = two_lines();
    tl.title = std::string("T\n[Events]\0\x1B[2J", 15);
    tl.lines[0][0].text = "{\\an8\\pos(0,0)}X";
    tl.lines[0][1].text = "\x1B]0;pwn\x07\xC2\x9B" "6n\\N\\h";
    tl.lines[1][0].text = std::string("ba\0d\r", 5) + "\xC2\x9B" "m";
    KaraokeStyle style;
    style.countdown = false;
    auto controls = [](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                      static_cast<unsigned char>(text[i + 1]) <= 0x9F;
            n += (c < 0x20 && c != '\n') || c == 0x7F || c1 ? 1 : 0;
        }
        return n;
    };
    std::string ass = write_ass(tl, style, std::string("Fo\nnt", 5));
    for (const std::string& file : {write_srt_lines(tl, style), write_srt_lyrics(tl, style), write_lrc_lyrics(tl, style), ass}) {
        EXPECT_EQ(controls(file), 0u) << file;
        EXPECT_EQ(file.find("pwn\x07"), std::string::npos);
    }
    EXPECT_NE(write_srt_lines(tl, style).find("{\\an8\\pos(0,0)}X]0;pwn6n\\N\\h"), std::string::npos);
    EXPECT_NE(write_lrc_lyrics(tl, style).find("[ti:T[Events][2J]\n"), std::string::npos);
    EXPECT_NE(ass.find("Title: T[Events][2J\n"), std::string::npos);
    EXPECT_NE(ass.find("Style: Karaoke,Font,"), std::string::npos);
    // Every override block of a dialogue line is one the writer made; the
    // lyric's braces are the renderer's literal braces and its backslashes
    // are followed by a word joiner, so "\an8", "\N" and "\h" start nothing.
    const std::string wj = "\xE2\x81\xA0";
    EXPECT_NE(ass.find("}\\{\\" + wj + "an8\\" + wj + "pos(0,0)\\}X"), std::string::npos) << ass;
    EXPECT_NE(ass.find("]0;pwn6n\\" + wj + "N\\" + wj + "h"), std::string::npos) << ass;
    for (std::size_t at = ass.find("Dialogue: "); at != std::string::npos; at = ass.find("Dialogue: ", at + 1)) {
        std::string text = ass.substr(at, ass.find('\n', at) - at);
        for (std::size_t b = text.find('{'); b != std::string::npos; b = text.find('{', b + 1)) {
            if (b > 0 && text[b - 1] == '\\') continue;  // a literal brace
            std::string_view block(text.data() + b, text.find('}', b) - b);
            EXPECT_TRUE(block.starts_with("{\\an5\\pos(") || block.starts_with("{\\k")) << text;
        }
    }
}

TEST(KaraokePage, EscapesDataAndFillsEveryPlaceholder) {
    // Tabs and other controls a script string may hold stay as they are; a
    // carriage return would end the string.
    EXPECT_EQ(karaoke_json_string("a<b\\c\"d\ne\r\tf\x01\x7f"), "\"a\\u003cb\\\\c\\\"d\\ne\\u000d\tf\x01\x7f\"");
    KaraokeTimeline tl = two_lines();
    tl.title = "A<B\r\n";
    tl.lines[0][0].text = "cr\r\nlf";
    KaraokeStyle style;
    std::string page = write_lyric_html(tl, style, {{"My Font-1", "abc", "font/otf"}});
    for (const char* ph : {"/*FONTS*/", "/*DATA*/", "/*SETTINGS*/", "/*FONTCHOICES*/", "/*PCS*/", "/*AUDIO*/", "<!--TITLE-->"}) {
        EXPECT_EQ(page.find(ph), std::string::npos) << ph;
    }
    EXPECT_NE(page.find("<title>A&lt;B"), std::string::npos);
    EXPECT_NE(page.find("\"title\":\"A\\u003cB\\u000d\\n\""), std::string::npos);
    EXPECT_NE(page.find("@font-face{font-family:'tdq_MyFont1';src:url(data:font/otf;base64,YWJj) format('opentype');}"),
              std::string::npos);
    EXPECT_NE(page.find("[\"My Font-1\",\"'tdq_MyFont1','Segoe UI',sans-serif\"]]"), std::string::npos);
    EXPECT_NE(page.find("\"size\":64,\"unsung\":\"#ffffff\",\"sung\":\"#ffc83c\""), std::string::npos);
    EXPECT_NE(page.find("\"cursor\":\"sweep\""), std::string::npos);
    EXPECT_NE(page.find("const PCS=[\"#fa4646\",\"#46a0fa\""), std::string::npos);
    EXPECT_NE(page.find("const AUDIO=\"\";"), std::string::npos);
    // Only the template's placeholders are filled: a lyric spelling one
    // stays text inside its string.
    tl.lines[0][1].text = "/*SETTINGS*/<!--TITLE-->/*DATA*/";
    tl.lines[1][0].text = "tab\there\x01";
    page = write_lyric_html(tl, style, {});
    EXPECT_NE(page.find(",\"/*SETTINGS*/\\u003c!--TITLE-->/*DATA*/\","), std::string::npos);
    EXPECT_EQ(page.find("\"font\":"), page.rfind("\"font\":"));
    EXPECT_NE(page.find("<title>A&lt;B\r\n - karaoke</title>"), std::string::npos);

    // The page runs in a real browser when one is installed.
    auto browser = testing::find_program("chromium");
    if (!browser) GTEST_SKIP() << "chromium not installed";
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tovu-karaoke-page-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "k.html", std::ios::binary) << page;
    std::vector<std::string> argv{browser->string(), "--headless=new", "--disable-gpu", "--no-first-run"};
    if (::geteuid() == 0) argv.push_back("--no-sandbox");
    argv.push_back("--user-data-dir=" + (dir / "profile").string());
    argv.push_back("--virtual-time-budget=2000");
    argv.push_back("--dump-dom");
    argv.push_back("file://" + (dir / "k.html").string());
    auto dom = testing::run_capture(argv);
    ASSERT_TRUE(dom.has_value());
    EXPECT_NE(dom->find("Karaoke look"), std::string::npos);  // the script ran and built the panel
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tovu::daw::notation
