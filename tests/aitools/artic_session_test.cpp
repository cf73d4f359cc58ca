/*
 * Drives an automation session on small projects built in memory: artic_begin picks the tracks and
 * parameters and groups them into jobs, artic_prompt gives the text for one job, artic_apply turns
 * a reply into lanes in the project, and artic_info sums up the result. The project carries state
 * from one session to the next, because its meta list holds a tag for each generated lane, and a
 * lane that no longer matches its tag counts as drawn by the user. The other tests cover what a
 * session builds on: the beat span, merged note spans, song sections, lane tags and track roles.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "aitools/artic_session.h"
#include "aitools/owned_lanes.h"
#include "aitools/track_material.h"
#include "fake_instrument.h"

using namespace tovu;
using namespace tovu::aitools;
using aitools_test::fake;

namespace {

// Without an instrument argument the track has a null one, which suits the tests that need names,
// clips or lanes alone.
daw::Track track(std::string name, std::unique_ptr<daw::Instrument> inst = nullptr) {
    daw::Track t;
    t.name = std::move(name);
    t.instrument = std::move(inst);
    return t;
}

// Each pair is a note's start and length in beats, and all notes share one key. An empty list
// still gives a clip with a start and length, which is enough for the span tests.
daw::Clip clip(double start, double len, std::vector<std::pair<double, double>> notes, std::uint8_t key = 60) {
    daw::Clip c;
    c.start = start;
    c.len = len;
    for (auto [s, l] : notes) {
        daw::Note n;
        n.start = s;
        n.len = l;
        n.key = key;
        c.notes.push_back(n);
    }
    return c;
}

// A lead with four automatable parameters and a level, and a drum kit,
// over 32 beats of even music (one section).
daw::Project small_project() {
    daw::Project p;
    daw::Track lead = track("Lead", fake("Test Synth", {{"cutoff", 0.6f}, {"res", 0.3f}, {"gain", 0.8f}, {"drive", 0.2f}}));
    std::vector<std::pair<double, double>> line;
    // Sixteen one-beat notes, on beats 0, 2, 4 and so on up to 30.
    for (int i = 0; i < 32; i += 2) line.push_back({static_cast<double>(i), 1.0});
    lead.clips.push_back(clip(0, 32, line, 72));
    daw::Track drums = track("Beat", fake("Kit", {{"tone", 0.5f}}));
    // The kind, not the name "Beat" or the kit's name, is what marks this track as drums here.
    // Scope "all" passes over it, while scope "song" takes it in.
    drums.instrument_kind = "drums";
    std::vector<std::pair<double, double>> hits;
    for (int i = 0; i < 32; ++i) hits.push_back({static_cast<double>(i), 0.25});
    drums.clips.push_back(clip(0, 32, hits, 36));
    // The order matters: the tests below reach the lead as track 0 and the drums as track 1.
    p.tracks.push_back(std::move(lead));
    p.tracks.push_back(std::move(drums));
    return p;
}

daw::Project tagged_project() {
    daw::Project p = small_project();
    // Each tag reads start:end:name in beats, with semicolons between tags, so this gives two
    // sections that meet at beat 16.
    p.meta.emplace_back("sections", "0:16:Verse; 16:32:Chorus");
    return p;
}

// Returns the first lane of that name. The pointer refers into the track's own vector, so it must
// not be kept across a call that can add or remove lanes.
const daw::AutoLane* lane_of(const daw::Track& t, std::string_view name) {
    for (const auto& l : t.auto_lanes)
        if (l.param == name) return &l;
    return nullptr;
}

std::vector<std::string> lane_names(const daw::Track& t) {
    std::vector<std::string> out;
    for (const auto& l : t.auto_lanes) out.push_back(l.param);
    return out;
}

// A reply as a model would send it, with reasoning text before the JSON array. Its p values 0 to 3
// match the count of parameters offered for the lead in small_project; a job that offers fewer
// still takes the same text and writes just as many lanes as it offers.
const std::string kReply =
    R"(<think>the filter should wobble</think>[{"p":0,"pattern":"wobble","rate":1,"lo":0.2,"hi":0.8},)"
    R"({"p":1,"pattern":"swell","rate":8,"lo":0.1,"hi":0.5},{"p":2,"pattern":"pump","rate":1,"lo":0.1,"hi":0.6},)"
    R"({"p":3,"pattern":"drift","rate":16,"lo":0.4,"hi":0.6}])";

}  // namespace

// A span grows outwards to bar lines: a clip from 3 to 21 gives 0 to 24. The clip from 16 to 17
// gives 16 to 24, so one beat of music still gets eight beats. A loop from 8 to 40 replaces the
// clip's span, but one from 8 to 9 is too short to count. A track without clips takes its end from
// the rest of the project, where 70 rounds up to 72, and the end is held to 2048.
TEST(ArticSpan, RoundsOutToBars) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> clips;  // on track 0
        double other_end;                              // clip end on track 1 (0: none)
        bool loop;
        double loop_start, loop_end;
        std::size_t track;
        double start, end;
    };
    const Case cases[] = {
        {"clips 3..21", {{3, 18}}, 0, false, 0, 0, 0, 0, 24},
        {"one short clip", {{16, 1}}, 0, false, 0, 0, 0, 16, 24},
        {"a one-beat loop is ignored", {{3, 18}}, 0, true, 8, 9, 0, 0, 24},
        {"a loop decides", {{3, 18}}, 0, true, 8, 40, 0, 8, 40},
        {"a track without clips", {}, 70, false, 0, 0, 0, 0, 72},
        {"far clips are capped", {{0, 5000}}, 0, false, 0, 0, 0, 0, 2048},
        {"no such track", {}, 0, false, 0, 0, 5, 0, 32},
    };
    for (const Case& c : cases) {
        // A new project for each case, so clips and loop settings can't leak from one row into the
        // next.
        daw::Project p;
        p.tracks.push_back(track("a"));
        p.tracks.push_back(track("b"));
        // These clips hold no notes: the span comes from clip edges alone.
        for (auto [s, l] : c.clips) p.tracks[0].clips.push_back(clip(s, l, {}));
        if (c.other_end > 0) p.tracks[1].clips.push_back(clip(0, c.other_end, {}));
        p.loop_on = c.loop;
        p.loop_start = c.loop_start;
        p.loop_end = c.loop_end;
        const auto [s, e] = artic_span_of_track(p, c.track);
        EXPECT_EQ(s, c.start) << c.what;
        EXPECT_EQ(e, c.end) << c.what;
    }
    // With no tracks at all, index 0 is out of range too and gives the same 0 to 32 default as
    // track 5 in the table.
    daw::Project empty;
    EXPECT_EQ(artic_span_of_track(empty, 0), (std::pair<double, double>{0, 32}));
}

TEST(ArticSpan, NoteSpansUnrollLoopsAndMerge) {
    daw::Track t = track("x");
    daw::Clip c = clip(0, 16, {{0, 1}, {2, 1}, {5, 1}});
    // The 16-beat clip now repeats its first 4 beats four times. The notes at 0 and 2 sound in
    // each pass, giving eight starts, while the note at 5 lies past the loop and is not heard.
    c.loop_len = 4;
    t.clips.push_back(c);
    std::vector<double> starts;
    for (const auto& n : track_note_spans(t)) starts.push_back(n.start);
    EXPECT_EQ(starts, (std::vector<double>{0, 2, 4, 6, 8, 10, 12, 14}));

    daw::Track m = track("m");
    // Two notes 0.05 beats apart count as one attack. The merged span starts with the first note
    // and takes the longer length, 3, not the 3.05 at which the second note ends.
    m.clips.push_back(clip(0, 8, {{0, 1}, {0.05, 3}}));
    const auto spans = track_note_spans(m);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].length, 3);
}

TEST(ArticSections, SourcesInOrder) {
    daw::Project p = tagged_project();
    FoundSections f = find_song_sections(p);
    EXPECT_EQ(f.source, "the ruler tags");
    ASSERT_EQ(f.sections.size(), 2u);
    EXPECT_EQ(f.sections[1].kind, 4);
    // One valid tag is not enough: the clip names decide.
    p.meta = {{"sections", "0:16:Intro; 16:8:verse"}};
    p.tracks[0].clips = {clip(0, 16, {{0, 1}}), clip(16, 16, {{0, 1}})};
    p.tracks[0].clips[0].name = "Intro";
    // The number after the word does not hinder the match: "Drop 2" gives kind 5, as Chorus gave
    // kind 4 above.
    p.tracks[0].clips[1].name = "Drop 2";
    f = find_song_sections(p);
    EXPECT_EQ(f.source, "the clip names");
    ASSERT_EQ(f.sections.size(), 2u);
    EXPECT_EQ(f.sections[1].kind, 5);
    // "Lead" names no kind of section, so neither tags nor clip names help and the last source is
    // used.
    p.tracks[0].clips[0].name = p.tracks[0].clips[1].name = "Lead";
    EXPECT_EQ(find_song_sections(p).source, "the music");
}

TEST(ArticOwnedTags, SaveKeepsOnlyLiveTags) {
    daw::Project p;
    p.tracks.push_back(track("a"));
    p.tracks[0].auto_lanes.push_back({"cutoff", {{0, 0.1f}, {4, 0.9f}}});
    // Two entries under the same key, with empty pieces and tags of lanes that don't exist. Saving
    // must fold them into at most one entry and leave "x" alone.
    p.meta = {{"artic.owned", ";gone#1;;"}, {"x", "y"}, {"artic.owned", "other#2"}};
    // Track 7 does not exist, so that pair is skipped and only the cutoff lane of track 0 yields a
    // tag. The new entry goes to the end of the list, which moves "x" to the front.
    save_artic_owned_tags(p, {{0, "cutoff"}, {7, "cutoff"}});
    ASSERT_EQ(p.meta.size(), 2u);
    EXPECT_EQ(p.meta[0].first, "x");
    EXPECT_EQ(p.meta[1].second, lane_tag(p.tracks[0].auto_lanes[0]));
    // A point moved by a thousandth changes the tag; the lane is no longer owned.
    p.tracks[0].auto_lanes[0].points[1].beat = 4.001;
    // Nothing new is passed, yet saving still drops the stored tag, since no lane matches it now.
    // With no tags left the entry goes as well.
    save_artic_owned_tags(p, {});
    EXPECT_TRUE(p.meta.size() == 1 && p.meta[0].first == "x");
}

TEST(ArticOwnedTags, GeneratedLanesResolveTheirParameters) {
    daw::Project p;
    p.tracks.push_back(track("a", fake("S", {{"cutoff", 0.5f}, {"gain", 0.5f}})));
    daw::FxSlot slot;
    slot.name = "Echo";
    slot.params = {{"mix", 0.3f}, {"time", 0.2f}};
    p.tracks[0].effects.push_back(std::move(slot));
    const std::vector<daw::AutoPoint> two = {{0, 0.1f}, {4, 0.5f}};
    // One effect slot with two parameters exists, so fx0.1 means "time" while fx1.0 points past
    // the last slot. A name without both numbers, or with a minus sign, resolves to nothing, but
    // plus signs are accepted. "gain" exists and is still refused, and "pan" is accepted though
    // the instrument doesn't list it.
    for (const char* name : {"fx0.1", "fx1.0", "fx0", "fx.1", "fx+0.+1", "fx-0.1", "cutoff", "gain", "pan", "nothing"})
        p.tracks[0].auto_lanes.push_back({name, two});
    // A second cutoff lane with a single point. It must add no tag, so "cutoff" appears once in
    // the result.
    p.tracks[0].auto_lanes.push_back({"cutoff", {{0, 0.2f}}});
    // Track 9 is out of range and is ignored.
    mark_generated_lanes_owned(p, {0, 9});
    ASSERT_EQ(p.meta.size(), 1u);
    const assist::OwnedSet owned = artic_owned_tags(p);
    std::vector<std::string> names;
    // A tag is the lane name, then '#', then a part that depends on the points, so cutting at '#'
    // gives the name back.
    for (const auto& tag : owned) names.push_back(tag.substr(0, tag.find('#')));
    // Sorted so the check doesn't rest on the order of the set; '+' sorts before '0', which puts
    // fx+0.+1 ahead of fx0.1.
    std::sort(names.begin(), names.end());
    // fx0.1 and fx+0.+1 share their points, so each has its own tag.
    EXPECT_EQ(names, (std::vector<std::string>{"cutoff", "fx+0.+1", "fx0.1", "pan"}));
}

TEST(ArticSession, RecordedRepliesWriteLanesAndSpareHandDrawnOnes) {
    daw::Project p = small_project();
    ArticBeginArgs a;
    a.scope = "all";
    a.seed = 3;
    a.amount = 0.6;
    a.request = "make the lead move";
    ArticBegun b = artic_begin(p, a);
    // A reference into b, so b has to stay alive for the rest of the test.
    ArticSession& s = b.session;
    // Drums are skipped by "all"; the gain is never offered.
    ASSERT_EQ(s.jobs.size(), 1u);
    std::vector<std::string> offered;
    for (const auto& prm : s.jobs[0]) offered.push_back(prm.lane_id);
    EXPECT_EQ(offered, (std::vector<std::string>{"cutoff", "res", "drive", "pan"}));
    EXPECT_EQ(s.section_source, "the music");
    ASSERT_EQ(s.sections.size(), 1u);

    const std::string prompt = artic_prompt(p, s, 0);
    EXPECT_NE(prompt.find("Lead (Test Synth)"), std::string::npos);
    EXPECT_NE(prompt.find("make the lead move"), std::string::npos);
    // The session has one job, so index 1 is past the end and gives an empty prompt.
    EXPECT_TRUE(artic_prompt(p, s, 1).empty());

    ASSERT_EQ(artic_apply(p, s, 0, kReply), 4u);
    EXPECT_EQ(lane_names(p.tracks[0]), (std::vector<std::string>{"cutoff", "res", "drive", "pan"}));
    EXPECT_TRUE(p.tracks[1].auto_lanes.empty());
    for (const auto& l : p.tracks[0].auto_lanes) {
        ASSERT_GE(l.points.size(), 2u) << l.param;
        // Pan runs from -1 to 1, the other parameters from 0 to 1.
        const float lo = l.param == "pan" ? -1.0f : 0.0f;
        for (const auto& pt : l.points) {
            EXPECT_TRUE(pt.value >= lo && pt.value <= 1.0f) << l.param;
            EXPECT_TRUE(pt.beat >= 0 && pt.beat <= 32) << l.param;
        }
    }
    EXPECT_EQ(artic_owned_tags(p).size(), 4u);
    EXPECT_EQ(artic_info(s), "4 automation lanes on 1 track, " + s.phrase_text);

    // Applying the same job again replaces the same lanes.
    ASSERT_EQ(artic_apply(p, s, 0, kReply), 4u);
    EXPECT_EQ(p.tracks[0].auto_lanes.size(), 4u);

    // The user moves one point of the cutoff lane: a second session leaves it alone.
    daw::AutoLane& cutoff = p.tracks[0].auto_lanes[0];
    // The tag depends on the points, so changing one value breaks the match with the stored tag
    // and the lane passes to the user.
    cutoff.points[1].value = 0.99f;
    // A copy, because the reference above may dangle once a later apply changes the vector.
    const daw::AutoLane hand = cutoff;
    ArticBegun again = artic_begin(p, a);
    EXPECT_EQ(again.session.kept_lanes, 1u);
    ASSERT_EQ(again.session.jobs.size(), 1u);
    // Four parameters less the kept cutoff leaves res, drive and pan.
    EXPECT_EQ(again.session.jobs[0].size(), 3u);
    EXPECT_EQ(artic_apply(p, again.session, 0, kReply), 3u);
    EXPECT_EQ(*lane_of(p.tracks[0], "cutoff"), hand);
    EXPECT_EQ(artic_info(again.session).rfind("3 automation lanes on 1 track (1 you drew yourself left alone)", 0), 0u)
        << artic_info(again.session);
}

TEST(ArticSession, LanesDrawnDuringTheSessionAreKept) {
    daw::Project p = small_project();
    ArticBeginArgs a;
    a.scope = "single";
    ArticSession s = artic_begin(p, a).session;
    ASSERT_EQ(s.jobs.size(), 1u);
    // Drawn by hand after begin: apply must not overwrite it.
    const daw::AutoLane hand{"res", {{0, 0.2f}, {8, 0.7f}, {16, 0.3f}}};
    p.tracks[0].auto_lanes.push_back(hand);
    // A one-point lane is no drawing and may be replaced.
    p.tracks[0].auto_lanes.push_back({"drive", {{0, 0.5f}}});
    // Four were offered at begin; res now has a drawing, so cutoff, drive and pan are written.
    EXPECT_EQ(artic_apply(p, s, 0, ""), 3u);
    EXPECT_EQ(*lane_of(p.tracks[0], "res"), hand);
    EXPECT_GE(lane_of(p.tracks[0], "drive")->points.size(), 2u);
    // The project had no lanes at begin, so this one was counted by apply: ownership is checked
    // again at the time of writing.
    EXPECT_EQ(s.kept_lanes, 1u);
}

TEST(ArticSession, SongModeClearsOnlyItsOwnLanes) {
    daw::Project p = tagged_project();
    // A hand lane and an owned lane of a parameter the role choice may not take.
    p.tracks[0].auto_lanes.push_back({"gain", {{0, 0.1f}, {4, 0.2f}}});
    ArticBeginArgs a;
    a.scope = "song";
    a.has_track = true;
    // Track -1 names no track, and song mode still works through both.
    a.track = -1;
    ArticBegun b = artic_begin(p, a);
    ArticSession& s = b.session;
    ASSERT_FALSE(s.jobs.empty());
    // Song mode includes the drum kit.
    EXPECT_EQ(s.track_order, (std::vector<std::uint64_t>{0, 1}));
    std::uint64_t total = 0;
    // A job that gives no count adds 0, so one empty result doesn't end the sum.
    for (std::uint64_t j = 0; j < s.jobs.size(); ++j) total += artic_apply(p, s, j, kReply).value_or(0);
    EXPECT_GT(total, 0u);
    // The lane has two points and no tag, so it counts as the user's and outlives the clearing.
    EXPECT_NE(lane_of(p.tracks[0], "gain"), nullptr);
    const std::string info = artic_info(s);
    EXPECT_EQ(info.rfind("Re-automated ", 0), 0u) << info;
    EXPECT_NE(info.find("(sections from the ruler tags)"), std::string::npos) << info;
}

TEST(ArticSession, EmptyProjectAndMissingJobs) {
    daw::Project p;
    ArticBeginArgs a;
    ArticSession s = artic_begin(p, a).session;
    EXPECT_TRUE(s.jobs.empty());
    EXPECT_EQ(artic_info(s), "0 automation lanes on 0 tracks");
    // A missing job gives an empty optional, not a count of 0, so a caller can tell "no such job"
    // from "no lanes written".
    EXPECT_FALSE(artic_apply(p, s, 0, kReply));
    EXPECT_TRUE(artic_prompt(p, s, 0).empty());
    a.scope = "song";
    s = artic_begin(p, a).session;
    EXPECT_EQ(artic_info(s).substr(0, 30), "Re-automated 0 tracks, 0 lanes");
}

// Replies that can't be read as they stand: 200,000 open brackets, about ten megabytes ending in a
// stray comma, and 50,000 nested objects left open. A parser that recursed without a limit could
// exhaust the stack on the first and third. Each must still end in the full four lanes.
TEST(ArticSession, HostileRepliesStillGiveLanes) {
    std::string deep(200000, '[');
    std::string big = "<think>" + std::string(5'000'000, 'x') + "</think>[";
    while (big.size() < 10'000'000) big += R"({"p":0,"pattern":"arc"},)";
    big += "]";
    std::string nested;
    for (int i = 0; i < 50000; ++i) nested += "{\"a\":";
    // Pointers, because an initializer list of strings would copy the ten-megabyte reply.
    for (const std::string* reply : {&deep, &big, &nested}) {
        daw::Project p = small_project();
        ArticBeginArgs a;
        a.scope = "single";
        ArticSession s = artic_begin(p, a).session;
        EXPECT_EQ(artic_apply(p, s, 0, *reply), 4u);
    }
}

TEST(ArticRoles, TrackRoleReadsNamesInstrumentPatchAndNotes) {
    // Four-note block chords at key 60, one every 4 beats.
    const auto chords = [](double len) {
        daw::Clip c;
        c.len = 16;
        for (int bar = 0; bar < 4; ++bar)
            for (int k = 0; k < 4; ++k) {
                daw::Note n;
                n.start = bar * 4.0;
                n.len = len;
                n.key = static_cast<std::uint8_t>(60 + k);
                c.notes.push_back(n);
            }
        return c;
    };
    struct Case {
        const char* what;
        daw::Track track;
        assist::TrackRole role;
    };
    std::vector<Case> cases;
    cases.push_back({"drum word before the instrument's synth", track("Kick", fake("Test Synth", {})), 5});
    cases.push_back({"instrument name decides", track("Track 1", fake("Growl Engine", {})), 0});
    cases.push_back({"a space follows the track name", track("Tom"), 5});
    {
        daw::Track t = track("Track 1");
        // The patch comes last in the text that is searched, with no space after it. "tom" needs
        // that space, so this track stays at role 7, while the track named "Tom" gives 5.
        t.patch = "Big tom";
        cases.push_back({"the patch name is the last word", std::move(t), 7});
    }
    {
        daw::Track t = track("Lead");
        // The drum kind outweighs the name "Lead".
        t.instrument_kind = "drums";
        cases.push_back({"a drum kit", std::move(t), 5});
    }
    {
        daw::Track t = track("Track 1");
        t.clips.push_back(chords(2));
        cases.push_back({"long chords", std::move(t), 2});
    }
    {
        daw::Track t = track("Track 1");
        t.clips.push_back(chords(0.5));
        cases.push_back({"short chords", std::move(t), 3});
    }
    {
        // The notes of an audio clip do not count.
        daw::Track t = track("Track 1");
        t.clips.push_back(chords(2));
        // The same chords gave role 2 two cases above; marking the clip as audio takes them out of
        // the count.
        t.clips.back().audio.emplace();
        cases.push_back({"an audio clip", std::move(t), 7});
    }
    {
        daw::Track t = track("Track 1");
        t.clips.push_back(clip(0, 16, {{0, 1}, {2, 1}, {4, 1}}, 40));
        cases.push_back({"a low line", std::move(t), 0});
    }
    for (const Case& c : cases) EXPECT_EQ(track_role_of(c.track), c.role) << c.what;
}
