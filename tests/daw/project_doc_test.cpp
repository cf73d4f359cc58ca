/*
 * Pins down the JSON form of a project: what the writer puts out, character for character, and
 * what the reader accepts, fills in or refuses. Small builder functions wrap a fragment in the
 * smallest project that can hold it, so a test shows just the note, clip, track or effect it is
 * about. Round trips compare whole ProjectDoc values. The later tests cover numbers JSON cannot
 * express, limits on list lengths, and text escaping.
 */
#include "daw/project/doc.h"
#include "daw/project/project_caps.h"

#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tovu::daw {
namespace {

using json::Layout;

// The exact text of an untouched project. Key order, two-space indent, "[]" for empty lists and
// the ".0" on whole floating-point numbers are all part of the format, so a new field has to be
// added here and in the compact text below.
const char* const kNewProject =
    "{\n"
    "  \"name\": \"Untitled\",\n"
    "  \"tempo_bpm\": 120.0,\n"
    "  \"tempo_map\": [],\n"
    "  \"master_level\": 0.9,\n"
    "  \"limiter\": true,\n"
    "  \"master_effects\": [],\n"
    "  \"master_auto\": [],\n"
    "  \"loop_on\": false,\n"
    "  \"loop_start\": 0.0,\n"
    "  \"loop_end\": 16.0,\n"
    "  \"meta\": [],\n"
    "  \"routes\": [],\n"
    "  \"scenes\": [],\n"
    "  \"slots\": [],\n"
    "  \"session_only\": false,\n"
    "  \"performance_launch_quantize_beats\": 4.0,\n"
    "  \"tracks\": []\n"
    "}";

TEST(ProjectDoc, NewProjectInBothLayouts) {
    ProjectDoc d = project_named("Untitled", 120.0);
    EXPECT_EQ(serialize_project_doc(d, Layout::Pretty), kNewProject);
    EXPECT_EQ(serialize_project_doc(d, Layout::Compact),
              "{\"name\":\"Untitled\",\"tempo_bpm\":120.0,\"tempo_map\":[],\"master_level\":0.9,"
              "\"limiter\":true,\"master_effects\":[],\"master_auto\":[],\"loop_on\":false,"
              "\"loop_start\":0.0,\"loop_end\":16.0,\"meta\":[],\"routes\":[],\"scenes\":[],"
              "\"slots\":[],\"session_only\":false,\"performance_launch_quantize_beats\":4.0,"
              "\"tracks\":[]}");
    // A tempo point is written as a two-element array, not as an object with keys, and the pretty
    // layout puts each number on its own line.
    d.tempo_map = {{0.0, 120.0}};
    std::string text = serialize_project_doc(d, Layout::Pretty);
    EXPECT_NE(text.find("  \"tempo_map\": [\n    [\n      0.0,\n      120.0\n    ]\n  ],\n"), std::string::npos);
    ParseResult back = parse_project_doc(text);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.doc, d);
}

TEST(ProjectDoc, NoteLayouts) {
    NoteDoc n;
    n.start = 0;
    n.len = 1;
    n.key = 60;
    // 0.8 has no exact float form; the writer has to print "0.8" and not the longer digits that
    // widening to double would show.
    n.vel = 0.8f;
    n.lyric = "la";
    n.bend = {{0.5f, 2.0f}};
    json::Writer w(Layout::Pretty);
    write_note_doc(w, n);
    EXPECT_EQ(w.take(),
              "{\n  \"start\": 0.0,\n  \"len\": 1.0,\n  \"key\": 60,\n  \"vel\": 0.8,\n  \"pan\": 0.0,\n"
              "  \"cutoff\": 0.5,\n  \"reso\": 0.5,\n  \"lyric\": \"la\",\n  \"bend\": [\n    [\n"
              "      0.5,\n      2.0\n    ]\n  ]\n}");
    // Empty bend and timbre lists are left out of the text altogether, while an empty lyric is
    // still written. Filling timbre alone brings back that one key.
    NoteDoc plain = n;
    plain.lyric.clear();
    plain.bend.clear();
    json::Writer c(Layout::Compact);
    write_note_doc(c, plain);
    EXPECT_EQ(c.take(), "{\"start\":0.0,\"len\":1.0,\"key\":60,\"vel\":0.8,\"pan\":0.0,\"cutoff\":0.5,\"reso\":0.5,\"lyric\":\"\"}");
    plain.timbre = {{0, 1}};
    json::Writer t(Layout::Compact);
    write_note_doc(t, plain);
    EXPECT_EQ(t.take(), "{\"start\":0.0,\"len\":1.0,\"key\":60,\"vel\":0.8,\"pan\":0.0,\"cutoff\":0.5,\"reso\":0.5,\"lyric\":\"\",\"timbre\":[[0.0,1.0]]}");
}

// Gives the fields that have no default and leaves the others to the reader, so an error found in
// a test comes from the inserted track.
std::string doc_with_track(const std::string& track) {
    return "{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"tracks\":[" + track + "]}";
}

// The inserted text may hold several clips parted by commas, or none, since it lands between the
// brackets of a list.
std::string doc_with_clip(const std::string& clip) {
    return doc_with_track("{\"name\":\"t\",\"color\":1,\"kind\":\"instrument\",\"level\":1,\"pan\":0,\"muted\":false,"
                          "\"solo\":false,\"clips\":[" + clip + "]}");
}

std::string doc_with_note(const std::string& note) {
    return doc_with_clip("{\"name\":\"c\",\"start\":0,\"len\":4,\"midi_notes\":[" + note + "]}");
}

// Puts the effect in the master list, which needs no track around it.
std::string doc_with_fx(const std::string& fx) {
    return "{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"master_effects\":[" + fx + "],\"tracks\":[]}";
}

// Cuts the position off the message so that the cases need not count columns. If the message has
// no position, find returns npos and substr keeps the whole text.
std::string error_of(const std::string& text) {
    ParseResult r = parse_project_doc(text);
    return r.ok ? "ok" : r.error.substr(0, r.error.find(" at line "));
}

TEST(ProjectDoc, ReaderMessagesOfTheRecords) {
    // Several rules show in these cases. When more than one field is missing, the first in record
    // order is named: without both name and tracks it is `name`. Unknown keys are skipped, which
    // is why "Name" leads to a missing `name`, but a known key given twice is refused. Integer
    // fields refuse 60.0 as the wrong type and 256 in a u8 as the wrong value. A pair with three
    // elements fails as trailing characters, one with a single element as a wrong length.
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1}", "missing field `tracks`"},
        {"{\"tempo_bpm\":120,\"master_level\":1}", "missing field `name`"},
        {"[]", "invalid length 0, expected struct ProjectDoc with 17 elements"},
        {"[\"p\",120,[]]", "invalid length 3, expected struct ProjectDoc with 17 elements"},
        {"7", "invalid type: integer `7`, expected struct ProjectDoc"},
        {"\xEF\xBB\xBF{}", "expected value"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"tracks\":[]}\n\t ", "ok"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"tracks\":[]} x", "trailing characters"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"tempo_map\":[[1,2,3]],\"master_level\":1,\"tracks\":[]}", "trailing characters"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"tempo_map\":[[1]],\"master_level\":1,\"tracks\":[]}", "invalid length 1, expected a tuple of size 2"},
        {doc_with_track("{\"name\":\"t\",\"color\":1,\"kind\":\"instrument\",\"pan\":0,\"muted\":false,\"solo\":false}"), "missing field `level`"},
        {doc_with_track("{\"name\":\"t\",\"color\":255.0,\"kind\":\"x\",\"level\":1,\"pan\":0,\"muted\":false,\"solo\":false}"), "invalid type: floating point `255.0`, expected u32"},
        {doc_with_track("{\"name\":\"t\",\"color\":4294967296,\"kind\":\"x\",\"level\":1,\"pan\":0,\"muted\":false,\"solo\":false}"), "invalid value: integer `4294967296`, expected u32"},
        {doc_with_track("7"), "invalid type: integer `7`, expected struct TrackDoc"},
        {doc_with_track("[\"t\",1]"), "invalid length 2, expected struct TrackDoc with 15 elements"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"routes\":[{\"kind\":\"send\",\"from\":-1,\"to\":1,\"amount\":1}],\"tracks\":[]}", "invalid value: integer `-1`, expected u64"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"routes\":[{\"kind\":\"send\",\"from\":0,\"to\":1}],\"tracks\":[]}", "missing field `amount`"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"routes\":[{\"kind\":\"send\",\"from\":0,\"to\":1,\"amount\":1,\"keys\":[256]}],\"tracks\":[]}", "invalid value: integer `256`, expected u8"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"routes\":[[\"send\"]],\"tracks\":[]}", "invalid length 1, expected struct RouteDoc with 5 elements"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"master_auto\":[{\"param\":\"x\"}],\"tracks\":[]}", "missing field `points`"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"master_auto\":[[]],\"tracks\":[]}", "invalid length 0, expected struct AutoDoc with 2 elements"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"slots\":[[2147483648]],\"tracks\":[]}", "invalid value: integer `2147483648`, expected i32"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"scenes\":[null],\"tracks\":[]}", "invalid type: null, expected a string"},
        {"{\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"limiter\":null,\"tracks\":[]}", "invalid type: null, expected a boolean"},
        {"{\"name\":\"p\",\"name\":\"p\",\"tempo_bpm\":120,\"master_level\":1,\"tracks\":[]}", "duplicate field `name`"},
        {doc_with_note("{\"start\":0,\"len\":1,\"key\":60}"), "missing field `vel`"},
        {doc_with_note("{\"len\":1,\"key\":60}"), "missing field `start`"},
        {doc_with_note("{\"start\":0,\"len\":1,\"key\":60.0,\"vel\":1}"), "invalid type: floating point `60.0`, expected u8"},
        {doc_with_note("{\"start\":0,\"len\":1,\"key\":256,\"vel\":1}"), "invalid value: integer `256`, expected u8"},
        {doc_with_note("{\"start\":0,\"len\":1,\"key\":-1,\"vel\":1}"), "invalid value: integer `-1`, expected u8"},
        {doc_with_note("{\"start\":0,\"len\":1,\"key\":60,\"vel\":100,\"color\":3}"), "ok"},
        {doc_with_note("{\"start\":0,\"len\":1,\"key\":60,\"vel\":1,\"vel\":1}"), "duplicate field `vel`"},
        {doc_with_note("[0,1,60]"), "invalid length 3, expected struct NoteDoc with 11 elements"},
        {doc_with_note("\"x\""), "invalid type: string \"x\", expected struct NoteDoc"},
        {doc_with_clip("{\"name\":\"c\",\"start\":0}"), "missing field `len`"},
        {doc_with_clip("[\"Intro\",0.0]"), "invalid length 2, expected struct ClipDoc with 13 elements"},
        {doc_with_clip("{\"Name\":\"c\",\"start\":0,\"len\":1}"), "missing field `name`"},
        {doc_with_clip("{\"name\":\"c\",\"start\":0,\"len\":1,\"tag\":\"a\",\"tag\":\"a\"}"), "duplicate field `tag`"},
        {doc_with_fx("{\"name\":\"Reverb\",\"bypass\":false}"), "missing field `params`"},
        {doc_with_fx("{\"name\":\"Reverb\",\"params\":[[\"mix\",0.5,1]],\"bypass\":false}"), "trailing characters"},
        {doc_with_fx("{\"name\":\"Reverb\",\"params\":[[\"mix\"]],\"bypass\":false}"), "invalid length 1, expected a tuple of size 2"},
        {doc_with_fx("{\"name\":\"Reverb\",\"params\":[{\"mix\":0.5}],\"bypass\":false}"), "invalid type: map, expected a tuple of size 2"},
        {doc_with_fx("[\"Reverb\",[]]"), "invalid length 2, expected struct FxDoc with 6 elements"},
        {doc_with_fx("{\"name\":\"Reverb\",\"params\":[],\"bypass\":false}"), "ok"},
    };
    // The source text is printed on failure, as the cases carry no names.
    for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(ProjectDoc, AbsentFieldsTakeTheirDefaults) {
    // The velocity of 100 is kept as it stands: the reader checks the type but does not limit the
    // range.
    ParseResult r = parse_project_doc(doc_with_note("{\"start\":0,\"len\":1,\"key\":60,\"vel\":100}"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.doc.limiter);
    EXPECT_EQ(r.doc.performance_launch_quantize_beats, 4.0);
    EXPECT_EQ(r.doc.loop_start, 0.0);
    // An absent loop_end reads as 0, although a new project is written with 16. The reader's
    // default and the value for a new project are separate things.
    EXPECT_EQ(r.doc.loop_end, 0.0);
    const TrackDoc& t = r.doc.tracks[0];
    EXPECT_EQ(t.instrument, "");
    EXPECT_EQ(t.config, "");
    const ClipDoc& c = t.clips[0];
    EXPECT_EQ(c.gain, 1.0f);
    EXPECT_EQ(c.audio_path, "");
    const NoteDoc& n = c.midi_notes[0];
    EXPECT_EQ(n.vel, 100.0f);
    EXPECT_EQ(n.pan, 0.0f);
    EXPECT_EQ(n.cutoff, 0.5f);
    EXPECT_EQ(n.reso, 0.5f);
    EXPECT_TRUE(n.bend.empty());

    // A record may also be given as an array in field order. Name, start and length are enough for
    // a clip, and the remaining fields take their defaults; the two-element form among the error
    // cases stops before the length and is refused.
    ParseResult a = parse_project_doc(doc_with_clip("[\"Intro\",0.0,8.0]"));
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.doc.tracks[0].clips[0].name, "Intro");
    EXPECT_EQ(a.doc.tracks[0].clips[0].len, 8.0);
    EXPECT_EQ(a.doc.tracks[0].clips[0].gain, 1.0f);

    ParseResult f = parse_project_doc(doc_with_fx("{\"name\":\"Reverb\",\"params\":[],\"bypass\":true}"));
    ASSERT_TRUE(f.ok);
    // The effect left out its wet amount, which then means fully wet.
    EXPECT_EQ(f.doc.master_effects[0].wet, 1.0f);
    EXPECT_TRUE(f.doc.master_effects[0].bypass);
}

TEST(ProjectDoc, ArrayFormEqualsObjectForm) {
    ProjectDoc d = project_named("Song", 97.5);
    // A default track has level 0.0, and that is written and read back as it is; a default value
    // in the struct is not the same as the value used for an unusable level.
    d.tracks.push_back(TrackDoc{});
    d.tracks[0].name = "T";
    d.tracks[0].kind = "instrument";
    std::string obj = serialize_project_doc(d, Layout::Compact);
    // Positions carry the meaning here: 17 elements for the project and 15 for the track. A field
    // inserted in the middle of either record would shift the ones after it, so old arrays would
    // be read into the wrong places.
    std::string arr =
        "[\"Song\",97.5,[],0.9,true,[],[],false,0.0,16.0,[],[],[],[],false,4.0,"
        "[[\"T\",0,\"instrument\",\"\",\"\",[],0.0,0.0,false,false,[],[],[],[],\"\"]]]";
    ParseResult a = parse_project_doc(obj);
    ParseResult b = parse_project_doc(arr);
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(b.ok) << b.error;
    // Comparing the two parsed documents, not their texts, shows that both forms fill every
    // compared field alike.
    EXPECT_EQ(a.doc, b.doc);
}

TEST(ProjectDoc, NonFiniteNumbersWriteWhatALoadUses) {
    // JSON has no way to write NaN or infinity, so the values are replaced or dropped on saving.
    ProjectDoc d = project_named("n", NAN);
    d.master_level = INFINITY;
    d.tempo_map = {{NAN, 100}, {4, 90}};
    TrackDoc t;
    t.name = "t";
    t.kind = "instrument";
    t.level = NAN;
    // In lists of pairs there is no sensible value to put in, so a pair with a non-finite half is
    // dropped and its neighbours are kept.
    t.state = {{"a", NAN}, {"b", 0.5f}};
    ClipDoc c;
    c.name = "c";
    NoteDoc n;
    n.key = 60;
    n.vel = NAN;
    // The bad number sits first in this pair and second in the press pair below, since either half
    // must be enough to drop the point.
    n.bend = {{NAN, 1}, {0.5f, 2}};
    n.press = {{0.1f, NAN}};
    c.midi_notes.push_back(n);
    t.clips.push_back(c);
    d.tracks.push_back(t);
    std::string text = serialize_project_doc(d, Layout::Compact);
    // A null would make the saved file unreadable, as the reader refuses null in number fields.
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    ParseResult r = parse_project_doc(text);
    ASSERT_TRUE(r.ok) << r.error;
    // Single fields fall back to a fixed value: 120 for the tempo, 0.9 for the master level and
    // 0.8 for a track's level.
    EXPECT_EQ(r.doc.tempo_bpm, 120.0);
    EXPECT_EQ(r.doc.master_level, 0.9f);
    EXPECT_EQ(r.doc.tempo_map.size(), 1u);
    EXPECT_EQ(r.doc.tracks[0].level, 0.8f);
    EXPECT_EQ(r.doc.tracks[0].state.size(), 1u);
    const NoteDoc& back = r.doc.tracks[0].clips[0].midi_notes[0];
    EXPECT_EQ(back.bend.size(), 1u);
    // The one press point was unusable, which leaves an empty list and not a list with a made-up
    // point.
    EXPECT_TRUE(back.press.empty());
}

// null is refused in every number field, also in fields that may be absent
// and inside pairs and point lists: a document holding one does not open
// (and so cannot replace the running project with made-up values).
TEST(ProjectDoc, NullIsRefusedInNumberFields) {
    // Left open on purpose: the text stops inside the track object, and each case adds its last
    // fields and the closing brackets.
    const std::string track_head =
        "{\"name\":\"p\",\"tempo_bpm\":1,\"master_level\":1,\"tracks\":[{\"name\":\"t\",\"color\":0,"
        "\"kind\":\"midi\",\"pan\":0,\"muted\":false,\"solo\":false,";
    // Goes on from the track head into a first note, so a case built on it has to close the note,
    // the clip, the track and the project with their lists.
    const std::string note_head = track_head + "\"level\":1,\"clips\":[{\"name\":\"c\",\"start\":0,\"len\":1,"
                                  "\"midi_notes\":[{\"start\":0,\"len\":1,\"key\":60,\"vel\":1,";
    // The message names the width of the field, so the cases also show which numbers are doubles
    // (tempo, times in beats) and which are floats (levels, pan, state and bend values).
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"{\"name\":\"p\",\"tempo_bpm\":null,\"master_level\":1,\"tracks\":[]}", "invalid type: null, expected f64"},
        {"{\"name\":\"p\",\"tempo_bpm\":1,\"master_level\":null,\"tracks\":[]}", "invalid type: null, expected f32"},
        {"{\"name\":\"p\",\"tempo_bpm\":1,\"master_level\":1,\"tempo_map\":[[null,90]],\"tracks\":[]}",
         "invalid type: null, expected f64"},
        {"{\"name\":\"p\",\"tempo_bpm\":1,\"master_level\":1,\"tracks\":[],"
         "\"performance_launch_quantize_beats\":null}",
         "invalid type: null, expected f64"},
        {track_head + "\"level\":null}]}", "invalid type: null, expected f32"},
        {track_head + "\"level\":1,\"state\":[[\"a\",null]]}]}", "invalid type: null, expected f32"},
        {note_head + "\"bend\":[[0,null],[0.5,2]]}]}]}]}", "invalid type: null, expected f32"},
        {note_head + "\"pan\":null}]}]}]}", "invalid type: null, expected f32"},
    };
    for (const auto& c : cases) {
        ParseResult r = parse_project_doc(c.text);
        // Stops at the first text that is wrongly accepted, because there is no error message to
        // look at after that.
        ASSERT_FALSE(r.ok) << c.text;
        // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
        // test; the position after the message is left open.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.text << " -> " << r.error;
    }
}

// What the commands cap, a file may not hold more of: a list one past the
// cap is refused as it is read, with a text naming the count; one at the
// cap reads.
TEST(ProjectDoc, CountsPastTheCommandsCapsAreRefused) {
    // Joins n copies with commas between them and none at the ends: n = 3 gives "s,s,s" for an
    // item s, and n = 0 gives an empty string.
    const auto repeated = [](std::size_t n, const std::string& item) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + item;
        return out;
    };
    // A track with no more than its required fields keeps the text for 257 of them short.
    const std::string track =
        "{\"name\":\"t\",\"color\":0,\"kind\":\"instrument\",\"level\":1,\"pan\":0,\"muted\":false,\"solo\":false}";
    const auto project = [](const std::string& fields) {
        return "{\"name\":\"p\",\"tempo_bpm\":1,\"master_level\":1," + fields + "}";
    };
    const auto tracks = [&](std::size_t n) { return project("\"tracks\":[" + repeated(n, track) + "]"); };
    const auto scenes = [&](std::size_t n) { return project("\"scenes\":[" + repeated(n, "\"s\"") + "],\"tracks\":[]"); };
    // Builds n empty rows, while the slots lambda after it builds a single row with n entries; the
    // two limits are checked separately.
    const auto rows = [&](std::size_t n) { return project("\"slots\":[" + repeated(n, "[]") + "],\"tracks\":[]"); };
    const auto slots = [&](std::size_t n) {
        return project("\"slots\":[[" + repeated(n, "-1") + "]],\"tracks\":[]");
    };
    // The limits come from the constants but the messages spell out 256 and 1024, so changing a
    // constant fails here until the wording is changed with it.
    const struct {
        std::string at_cap, past_cap;
        std::string error;
    } cases[] = {
        {tracks(kMaxProjectTracks), tracks(kMaxProjectTracks + 1), "more than 256 tracks, the most a project holds"},
        {scenes(kMaxSceneRows), scenes(kMaxSceneRows + 1), "more than 1024 scenes, the most a project holds"},
        {rows(kMaxSceneRows), rows(kMaxSceneRows + 1), "more than 1024 scene rows, the most a project holds"},
        {slots(kMaxSceneEntries), slots(kMaxSceneEntries + 1),
         "more than 256 launcher slots in a scene, the most a project holds"},
    };
    for (const auto& c : cases) {
        // The list of exactly the allowed length must still read, which guards against a limit
        // that is off by one.
        EXPECT_TRUE(parse_project_doc(c.at_cap).ok) << c.error;
        ParseResult r = parse_project_doc(c.past_cap);
        ASSERT_FALSE(r.ok) << c.error;
        EXPECT_EQ(r.error.rfind(c.error + " at line 1 column", 0), 0u) << r.error;
    }
}

TEST(ProjectDoc, StringsEscapedAndUnicodeKept) {
    // The length of 13 counts bytes: eight ASCII characters, the tab and \x01 among them, then two
    // bytes and three bytes for the two UTF-8 characters. The space after \x01 also ends that hex
    // escape.
    ProjectDoc d = project_named(std::string("q\"b\\t\t\x01 \xC3\xA9\xE2\x99\xAB", 13), 120);
    std::string text = serialize_project_doc(d, Layout::Compact);
    EXPECT_NE(text.find("\"name\":\"q\\\"b\\\\t\\t\\u0001 \xC3\xA9\xE2\x99\xAB\""), std::string::npos) << text;
    ParseResult r = parse_project_doc(text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.doc.name, d.name);
}

}  // namespace
}  // namespace tovu::daw
