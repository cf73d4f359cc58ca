/*
 * Checks the drawing of notated music at rising levels: number and colour formatting, the staff
 * plan, the cutting of notes at bar lines, rests, and finally whole systems as SVG text. The pure
 * helpers are called directly, while the later tests go through engrave(), which renders one track
 * and hands back both the SVG and the context. Most drawing checks count or find exact attribute
 * text such as a stroke width, so a change of a size, a colour or the number format breaks them
 * even where the picture still looks right. Times are in beats, with four beats to a bar.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "notation/engrave.h"
#include "notation/note_colours.h"
#include "notation/staff_plan.h"
#include "notation/svg_format.h"

namespace tovu::daw::notation {
namespace {

// The argument order differs from the struct: SheetNote takes the velocity before the key, here
// the key comes first so that the velocity can be left out.
SheetNote sn(double start, double end, int key, float vel = 0.8f) { return {start, end, vel, std::uint8_t(key)}; }

// Steps on by one character after each hit, so overlapping matches count too. The text looked for
// must not be empty, as that would match at every position.
std::size_t engrave_count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The context is kept beside the system because rendering fills in its head and staff placements,
// which tests read to check positions without parsing the SVG.
struct Engraved {
    EngravedSystem sys;
    EngraveContext ctx;
};

// The default span is two bars of width 300 with the system's top at y 100. Its fifth value, when
// true, brings the time signature. A test for treble staves must pass notes that reach key 62,
// since an empty part gets the bass clef.
Engraved engrave(std::vector<SheetNote> notes, bool drums = false, std::string name = "Lead",
                 std::vector<LyricMark> lyrics = {}, SystemSpan span = {0, 2, 300, 100, false, false},
                 std::string_view options = "") {
    Engraved e;
    e.ctx.options = parse_sheet_options(options);
    // The palette depends on the parsed options, so they must be set first.
    e.ctx.palette = sheet_palette(e.ctx.options.dark);
    e.ctx.lyric_font = "serif";
    Track t;
    t.name = std::move(name);
    // The top byte is alpha and is dropped in the SVG: this colour shows up as #123456.
    t.color = 0xff123456;
    std::vector<Track> tracks;
    tracks.push_back(std::move(t));
    e.sys = render_score_svg(e.ctx, tracks, 0, notes, drums, lyrics, span);
    return e;
}

TEST(SheetFormat, NumbersColoursAndText) {
    EXPECT_EQ(f1(164.0), "164.0");
    // The sign of zero survives, which is why path text such as "m-0.0 5.7" is expected further
    // down.
    EXPECT_EQ(f1(-0.0), "-0.0");
    EXPECT_EQ(f1(0.25), "0.2");  // ties to even on the exact value
    EXPECT_EQ(f2(1.0), "1.00");
    EXPECT_EQ(shortest(2.6), "2.6");
    EXPECT_EQ(shortest(1.0), "1");
    EXPECT_EQ(hex_colour(0xff00000a), "#00000a");
    // 45 percent of the way to black: 250 * 0.55 = 137.5 becomes 138 (0x8a), and 70 * 0.55 = 38.5
    // becomes 39 (0x27).
    EXPECT_EQ(mix_colour(0xfa4646, 0, 0.45f), 0x8a2727u);
    std::string out;
    svg_text(out, 1, 2.25, 12, "#000000", "start", "serif", "a<b & 'c'", "");
    // Only "<" and "&" of this text are escaped, the apostrophes stay. The empty last argument
    // still leaves its space before ">", and 2.25 prints as 2.2.
    EXPECT_EQ(out, "<text x=\"1.0\" y=\"2.2\" font-size=\"12.0\" fill=\"#000000\" text-anchor=\"start\" "
                   "font-family=\"serif\" >a&lt;b &amp; 'c'</text>\n");
}

TEST(SheetColours, PitchClassesAndSchemes) {
    const std::uint32_t want[12] = {0xFA4646, 0x46A0FA, 0xFAFA46, 0xA046FA, 0x46FA46, 0xFA46A0,
                                    0x46FAFA, 0xFAA046, 0x4646FA, 0xA0FA46, 0xFA46FA, 0x46FAA0};
    for (int pc = 0; pc < 12; ++pc) EXPECT_EQ(pitch_class_colour(std::uint8_t(60 + pc)), want[pc]) << pc;
    // The accents follow from the fills. Scheme 0 mixes the pitch colour 45 percent to black on
    // light paper and to white on dark. Scheme 1 ignores the dark flag: its fill is that lighter
    // mix, its accent the pitch colour 25 percent to black. Scheme 2 returns the two colours
    // passed in. Scheme 3 starts from the last argument, with an accent 40 percent to black: 0x80
    // = 128 gives 76.8, so 77 (0x4d).
    struct Case {
        bool dark;
        int scheme;
        int key;
        std::uint32_t fill, accent;
    } cases[] = {
        {false, 0, 60, 0xfa4646, 0x8a2727}, {true, 0, 60, 0xfa4646, 0xfc9999}, {false, 1, 60, 0xfc9999, 0xbc3535},
        {true, 1, 60, 0xfc9999, 0xbc3535},  {false, 2, 61, 0xfbfaf6, 0x1a1f2b}, {false, 3, 30, 0x204080, 0x13264d},
    };
    for (const Case& c : cases) {
        NoteColours nc = note_colours(c.dark, c.scheme, 0xfbfaf6, 0x1a1f2b, std::uint8_t(c.key), 0x204080);
        EXPECT_EQ(nc.fill, c.fill) << c.scheme << " " << c.key;
        EXPECT_EQ(nc.accent, c.accent) << c.scheme << " " << c.key;
    }
    // Black at key 127 is lifted 60 percent to white, whereas 0x204080 at key 30 above came back
    // unchanged.
    EXPECT_EQ(note_colours(false, 3, 0, 0, 127, 0x000000).fill, mix_colour(0, 0xffffff, 0.6f));
}

TEST(SheetStaffPlan, ClefsRoomAndSteps) {
    // The cases sit on both sides of each limit. A top key of 61 stays in the bass clef and 62
    // moves to treble; below a top key of 62, a lowest key of 55 still fits one staff and 54 asks
    // for a grand staff.
    struct Case {
        std::vector<SheetNote> notes;
        std::uint8_t clef;
        bool grand;
    } cases[] = {
        {{sn(0, 1, 61)}, kClefBass, false},
        {{sn(0, 1, 62), sn(1, 2, 55)}, kClefTreble, false},
        {{sn(0, 1, 62), sn(1, 2, 54)}, kClefTreble, true},
        {{}, kClefBass, false},
    };
    for (const Case& c : cases) {
        StaffPlan p = plan_staff(c.notes, c.notes, false);
        EXPECT_EQ(p.clef, c.clef);
        EXPECT_EQ(p.grand, c.grand);
        // The split key has a meaning only for a grand staff and is 0 otherwise.
        EXPECT_EQ(p.split_key, c.grand ? 60 : 0);
    }
    StaffPlan empty = plan_staff({}, {}, false);
    // These two margins and the staff's own 38 make up the system heights expected in the
    // engraving tests.
    EXPECT_DOUBLE_EQ(empty.above, 24.7);
    EXPECT_DOUBLE_EQ(empty.below, 28.5);
    EXPECT_EQ(plan_staff({sn(0, 1, 90)}, {sn(0, 1, 90)}, true).clef, kClefPercussion);
    // Steps count lines and spaces up from the bottom line, whose diatonic number is 30 in treble
    // and 18 in bass. Middle C is 28, so it lies at -2 under the treble staff and at 10 over the
    // bass staff, whose top line is step 8.
    EXPECT_EQ(diatonic_number(60) - 30, -2);
    EXPECT_EQ(diatonic_number(60) - 18, 10);
    EXPECT_EQ(diatonic_number(43), 18);
    EXPECT_EQ(drum_step(30), 7);
    EXPECT_EQ(drum_step(70), 7);
}

TEST(SheetStaffPlan, NotesAreCutAtBarLinesWithTies) {
    // The last value is the diatonic number of the bottom line. Key 64 has the number 30 as well,
    // hence step 0 below.
    std::vector<PlacedStaff> one{{100, kClefTreble, 30}};
    StaffPlan plan = plan_staff({sn(3, 6, 64)}, {}, false);
    auto segs = distribute_notes({sn(3, 6, 64)}, 0, 8, one, plan)[0];
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].start, 3);
    EXPECT_EQ(segs[0].end, 4);
    EXPECT_TRUE(segs[0].tie_out);
    EXPECT_FALSE(segs[0].tie_in);
    EXPECT_TRUE(segs[1].tie_in);
    EXPECT_FALSE(segs[1].tie_out);
    EXPECT_EQ(segs[1].step, 0);

    // The note outlasts the system, so its last piece stops at beat 8 and still ties out, to be
    // carried on by the next system.
    segs = distribute_notes({sn(2, 10, 64)}, 0, 8, one, plan)[0];
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[1].end, 8);
    EXPECT_TRUE(segs[1].tie_out);
    // Neither a note that ended before the system nor one that starts within a rounding error of
    // its end may leave a sliver of a segment.
    EXPECT_TRUE(distribute_notes({sn(-3, -1, 64), sn(7.9999995, 9, 64)}, 0, 8, one, plan)[0].empty());

    std::vector<PlacedStaff> grand{{100, kClefTreble, 30}, {200, kClefBass, 18}};
    StaffPlan gp = plan_staff({sn(0, 1, 50), sn(0, 1, 70)}, {}, false);
    // Key 60, the split key itself, belongs to the upper staff and 59 to the lower.
    auto both = distribute_notes({sn(0, 1, 60), sn(0, 1, 59)}, 0, 8, grand, gp);
    ASSERT_EQ(both[0].size(), 1u);
    EXPECT_EQ(both[0][0].key, 60);
    ASSERT_EQ(both[1].size(), 1u);
    EXPECT_EQ(both[1][0].key, 59);
}

TEST(SheetRests, SnappingAndRestFilling) {
    // The value counts halvings of a whole note, so the beats are 4 / 2^value, times 1.5 when
    // dotted: value 3 dotted is 0.5 * 1.5 = 0.75. Lengths halfway between two values go up, as 3.5
    // to 4, 2.5 to 3 and 0.625 to 0.75.
    struct Case {
        double len, beats;
        int value;
        bool dotted;
    } snaps[] = {{3.5, 4, 0, false}, {2.5, 3, 1, true},     {0.625, 0.75, 3, true}, {1.8, 2, 1, false},
                 {1.3, 1.5, 2, true}, {0.1, 0.125, 5, false}, {0.3, 0.25, 4, false}};
    for (const Case& c : snaps) {
        SnappedLength s = snap_length(c.len);
        EXPECT_EQ(s.beats, c.beats) << c.len;
        EXPECT_EQ(s.value, c.value) << c.len;
        EXPECT_EQ(s.dotted, c.dotted) << c.len;
    }
    // Empty bars: a whole rest centred in each (bar width 300, bars at 216 and 516).
    std::string empty = engrave({}).sys.svg;
    // The 15.2 wide rest is centred in the bar: 216 + 150 - 7.6 = 358.4. The staff's top line is
    // at 100 + 24.7 = 124.7, and one line space of 9.5 lower gives 134.2.
    EXPECT_NE(empty.find("<rect x=\"358.4\" y=\"134.2\" width=\"15.2\" height=\"5.2\" fill=\"#3c4049\"/>"),
              std::string::npos)
        << empty;
    EXPECT_EQ(engrave_count(empty, "width=\"15.2\""), 2u);
    // A quarter on beat 1: a quarter rest then a half rest, not a dotted half.
    std::string q = engrave({sn(0, 1, 48)}, false, "B", {}, {0, 1, 300, 100, false, false}).sys.svg;
    // The round line join stands for the quarter rest, and the 15.2 wide block for the half rest.
    EXPECT_EQ(engrave_count(q, "stroke-linejoin=\"round\""), 1u);
    EXPECT_EQ(engrave_count(q, "width=\"15.2\""), 1u);
    // A gap of a quarter beat gets a sixteenth rest (two flags); 0.75 a
    // sixteenth then an eighth on the half beat.
    std::string g = engrave({sn(0, 3.75, 48)}, false, "B", {}, {0, 1, 300, 100}).sys.svg;
    // A short rest is one stroke with a dot for each flag. Two dots on one stroke make a sixteenth
    // rest; three dots on two strokes, as below, make a sixteenth and an eighth.
    EXPECT_EQ(engrave_count(g, "r=\"2.9\" fill=\"#3c4049\""), 2u);
    EXPECT_EQ(engrave_count(g, "stroke=\"#3c4049\" stroke-width=\"1.5\""), 1u);
    std::string e = engrave({sn(0, 3.25, 48)}, false, "B", {}, {0, 1, 300, 100}).sys.svg;
    EXPECT_EQ(engrave_count(e, "r=\"2.9\" fill=\"#3c4049\""), 3u);
    EXPECT_EQ(engrave_count(e, "stroke=\"#3c4049\" stroke-width=\"1.5\""), 2u);
}

// The shown values of every bar (each note's snapped value, cut at the bar
// lines, and the rests) add up to the bar, whatever the short values.
TEST(SheetRests, EveryBarsValuesFillIt) {
    using Spans = std::vector<std::pair<double, double>>;
    const struct {
        const char* what;
        Spans notes;
    } cases[] = {
        {"sixteenths on 1, 2.5, 3.5 and 4.5", {{0, 0.25}, {1.5, 1.75}, {2.5, 2.75}, {3.5, 3.75}}},
        {"sixteenths on the e of every beat", {{0.25, 0.5}, {1.25, 1.5}, {2.25, 2.5}, {3.25, 3.5}}},
        {"thirty-seconds", {{0.125, 0.25}, {0.875, 1}, {3.375, 3.5}}},
        {"a dotted eighth and its sixteenth rest", {{0, 0.75}, {1, 1.75}}},
        {"a note across the bar line", {{3.5, 4.5}, {5.25, 5.5}}},
        {"eighths played short", {{0, 0.4}, {0.5, 0.9}, {2, 2.4}}},
        {"an empty bar", {}},
    };
    for (const auto& c : cases) {
        // Every case is checked in two bars, so the note from 3.5 to 4.5 must fill its share on
        // both sides of the bar line, and the other cases leave the second bar empty.
        for (double bar : {0.0, 4.0}) {
            double sum = 0;
            for (const auto& [a, b] : c.notes) {
                const double s = std::max(a, bar), e = std::min(b, bar + 4);
                // Adds the shown value, not the played length: the rests have to complete what the
                // reader sees, even when a note was held for 0.4 beats.
                if (e > s) sum += snap_length(e - s).beats;
            }
            const std::vector<BarRest> rests = bar_rests(c.notes, bar);
            for (const BarRest& r : rests) {
                sum += r.beats;
                // A rest shorter than a beat starts on a multiple of its own length, a longer one
                // on a whole beat.
                EXPECT_NEAR(std::fmod(r.start - bar, std::min(r.beats, 1.0)), 0.0, 1e-9) << c.what << ": rest off its beat";
            }
            EXPECT_NEAR(sum, 4.0, 1e-9) << c.what << ", bar from beat " << bar;
        }
    }
    // The bass bar of the report: a sixteenth rest before each offbeat note
    // (after the first note: sixteenth, eighth and eighth; then sixteenth and
    // eighth twice; then the closing sixteenth).
    const std::vector<BarRest> r = bar_rests(cases[0].notes, 0);
    // The gap from 0.5 to 1.5 is a full beat long, yet takes two eighth rests, because a quarter
    // rest there would start off the beat.
    std::vector<double> values;
    for (const BarRest& x : r) values.push_back(x.beats);
    EXPECT_EQ(values, (std::vector<double>{0.25, 0.5, 0.5, 0.25, 0.5, 0.25, 0.5, 0.25}));
}

TEST(SheetEngrave, FrameBarLinesClefsAndNames) {
    Engraved e = engrave({}, false, "Piano (piano)", {}, {0, 2, 300, 100, true, true});
    const std::string& s = e.sys.svg;
    EXPECT_NE(s.find(">Piano</text>"), std::string::npos);
    EXPECT_NE(s.find("<circle cx=\"170.3\" cy=\"134.2\" r=\"5.2\" fill=\"#1a1f2b\"/>"), std::string::npos) << s;
    EXPECT_EQ(engrave_count(s, ">4</text>"), 2u);
    EXPECT_EQ(engrave_count(s, "stroke-width=\"2.6\""), 1u);
    EXPECT_EQ(engrave_count(s, "stroke-width=\"0.9\""), 5u);
    // The coloured strip comes first in the SVG, under everything drawn later. It reaches 2 beyond
    // the staff at both ends: 124.7 - 2 = 122.7, and 38 + 4 = 42.
    EXPECT_TRUE(s.starts_with("<rect x=\"40\" y=\"122.7\" width=\"3\" height=\"42.0\" fill=\"#123456\"/>\n")) << s;
    EXPECT_DOUBLE_EQ(e.sys.height, 24.7 + 38 + 28.5);
    ASSERT_EQ(e.ctx.staff_placements.size(), 1u);
    EXPECT_EQ(e.ctx.staff_placements[0].end_beat, 8);
    EXPECT_EQ(e.ctx.staff_placements[0].staves[0].clef, kClefBass);
    EXPECT_EQ(engrave_count(engrave({}, false, "x", {}, {0, 2, 300, 100, false, false}).sys.svg, ">4</text>"), 0u);

    Engraved grand = engrave({sn(0, 1, 50), sn(0, 1, 70)}, false, "G", {}, {0, 1, 300, 100, true, false});
    // Each of the two staves carries its own pair of time signature digits.
    EXPECT_EQ(engrave_count(grand.sys.svg, ">4</text>"), 4u);
    EXPECT_EQ(engrave_count(grand.sys.svg, "opacity=\"0.0\""), 2u);
    EXPECT_EQ(engrave_count(grand.sys.svg, "stroke-width=\"2.2\""), 1u);

    struct Name {
        const char* in;
        std::vector<std::string> lines;
    } names[] = {
        {"Bass (bass)", {"Bass"}},
        {"Bass (Synth bass)", {"Bass (Synth bass)"}},
        {"A very long instrument name here", {"A very long", "instrument name"}},
        {"abcdefghijklmnopqrst", {"abcdefghijklmnopq\u2026"}},
        {"abcdefghijklmnopqr", {"abcdefghijklmnopqr"}},
        {"  ", {}},
    };
    for (const Name& n : names) EXPECT_EQ(part_name_lines(n.in), n.lines) << n.in;
}

TEST(SheetEngrave, HeadsAccidentalsAndTies) {
    // C4, D4, E4 together on a treble staff: D4 displaced to the right.
    Engraved c = engrave({sn(0, 1, 60), sn(0, 1, 62), sn(0, 1, 64), sn(1, 2, 79)});
    ASSERT_GE(c.ctx.head_placements.size(), 3u);
    double x = c.ctx.head_placements[0].x;
    EXPECT_DOUBLE_EQ(x, 230);
    // Neighbouring steps would overlap, so the middle head moves aside by 13.338; E4 is two steps
    // above C4 and returns to the column.
    EXPECT_DOUBLE_EQ(c.ctx.head_placements[1].x, 230 + 13.338);
    EXPECT_DOUBLE_EQ(c.ctx.head_placements[2].x, 230);
    EXPECT_EQ(engrave_count(c.sys.svg, "stroke-width=\"1\"/>\n<ellipse"), 1u);  // one ledger line under C4

    // F#4, F#4, F4 in bar one; F#4 in bar two; F#5 in bar one.
    std::string f = engrave({sn(0, 1, 66), sn(1, 2, 66), sn(2, 3, 65), sn(3, 4, 78), sn(4, 5, 66)}).sys.svg;
    // Sharps go to the first F#4, to F#5, since an accidental holds for its own octave, and to the
    // F#4 of bar two, where the bar line has cleared the earlier one. The repeated F#4 needs none,
    // and the F4 gets the single natural.
    EXPECT_EQ(engrave_count(f, "stroke-width=\"1.71\""), 3u);
    EXPECT_EQ(engrave_count(f, "m-0.0 5.7"), 1u);

    // Two-beat notes are hollow; a 1.5-beat note has a dot; ties over the bar.
    std::string h = engrave({sn(0, 2, 72), sn(2, 3.5, 72), sn(3.5, 5, 74)}).sys.svg;
    // Only the two-beat head is hollow; 1.5 beats is a dotted quarter with a filled head.
    EXPECT_EQ(engrave_count(h, "fill-opacity=\"0.55\""), 1u);
    EXPECT_EQ(engrave_count(h, "r=\"1.5\""), 1u);
    EXPECT_EQ(engrave_count(h, "stroke-width=\"1.2\""), 2u);

    // Drum heads by shape, faded by velocity; "ink" paints them in ink.
    std::string d = engrave({sn(0, 1, 42, 0), sn(1, 2, 46, 1), sn(2, 3, 39), sn(3, 4, 36)}, true).sys.svg;
    // The opacity is 0.6 + 0.4 * velocity: 0.60 at velocity 0, and 0.92 at the default 0.8.
    EXPECT_NE(d.find("stroke=\"#3aa0d8\" stroke-width=\"1.8\" opacity=\"0.60\""), std::string::npos) << d;
    EXPECT_NE(d.find("r=\"2.2\" fill=\"none\" stroke=\"#58c8e8\""), std::string::npos);
    EXPECT_NE(d.find("z\" fill=\"#c878e8\""), std::string::npos);
    EXPECT_NE(d.find("fill=\"#f08a2a\" opacity=\"0.92\""), std::string::npos);
    std::string di = engrave({sn(0, 1, 42)}, true, "K", {}, {0, 1, 300, 100}, "scheme=ink").sys.svg;
    EXPECT_EQ(di.find("#3aa0d8"), std::string::npos);
}

TEST(SheetEngrave, StemsBeamsAndFlags) {
    // Four eighths on beats 1 and 2: two beamed pairs.
    std::string e = engrave({sn(0, 0.5, 72), sn(0.5, 1, 72), sn(1, 1.5, 72), sn(1.5, 2, 72), sn(2, 4, 72)}).sys.svg;
    // Beams stop at the beat, otherwise the four eighths would share one.
    EXPECT_EQ(engrave_count(e, "height=\"3\""), 2u);
    EXPECT_EQ(engrave_count(e, "stroke-width=\"1.6\"/>"), 5u + 1u);  // five stems and the opening line
    // An offbeat eighth before a quarter: a flag, no beam.
    std::string f = engrave({sn(0.5, 1, 72), sn(1, 2, 72)}).sys.svg;
    EXPECT_EQ(engrave_count(f, "height=\"3\""), 0u);
    EXPECT_EQ(engrave_count(f, "stroke-width=\"1.5\"/>"), 2u);  // the flag and the leading eighth rest
    // Sixteenth, eighth, sixteenth: one primary beam and two stubs.
    std::string s = engrave({sn(0, 0.25, 72), sn(0.25, 0.75, 72), sn(0.75, 1, 72)}).sys.svg;
    EXPECT_EQ(engrave_count(s, "height=\"3\""), 3u);
    // The eighth between the sixteenths has no second beam to join, so each sixteenth gets a stub
    // of its own.
    EXPECT_EQ(engrave_count(s, "width=\"7.6\" height=\"3\""), 2u);
    // A whole note has no stem; a dotted half has a stem and no flag.
    std::string w = engrave({sn(0, 4, 72), sn(4, 7, 72)}).sys.svg;
    EXPECT_EQ(engrave_count(w, "stroke-width=\"1.6\"/>"), 1u + 1u);
}

TEST(SheetEngrave, LyricsSkipCrowdedSyllablesAndAddRoom) {
    // At 25 units to the beat, "lo" would start just 6.25 after "hel" and is left out, while "you"
    // has 50 to itself. The false flag marks a syllable that continues a word.
    std::vector<LyricMark> lyr{{"hel", 0, 0.5, true}, {"lo", 0.25, 0.5, false}, {"you", 2, 3, true}};
    Engraved e = engrave({sn(0, 4, 48)}, false, "V", lyr, {0, 1, 100, 100});
    EXPECT_NE(e.sys.svg.find(">hel</text>"), std::string::npos);
    EXPECT_EQ(e.sys.svg.find(">-lo</text>"), std::string::npos);
    EXPECT_NE(e.sys.svg.find(">you</text>"), std::string::npos);
    EXPECT_DOUBLE_EQ(e.sys.height, 24.7 + 38 + 28.5 + 20);
    // This system starts after the last syllable and shows no lyrics, yet keeps the extra 20, so
    // the part's systems stay equally high.
    Engraved later = engrave({sn(0, 4, 48)}, false, "V", lyr, {8, 1, 100, 100});
    EXPECT_DOUBLE_EQ(later.sys.height, 24.7 + 38 + 28.5 + 20);
}

}  // namespace
}  // namespace tovu::daw::notation
