// Section class, level, stored text, filter and energy of the chop tools;
// the accompaniment note collectors; the vocal sources and their timed
// lyric syllables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "daw/chops/chop_notes.h"
#include "daw/chops/chop_sections.h"
#include "daw/chops/vocal_sources.h"

namespace tovu::daw::chops {
namespace {

TEST(ChopSections, ClassAndLevelOfNames) {
    struct Row {
        const char* name;
        int cls;
        const char* word;
        double level;
    };
    // "pre" wins over "chorus" and "hook" for the class, even in mid-name, while the level still
    // takes those words into account: "Pre-Chorus" is a build at 0.85, "Prelude" a build at 0.6.
    // "pr" is too short to match, and an unknown or empty name falls back to calm at 0.25.
    for (const Row& r : {Row{"Pre-Chorus", 1, "build", 0.85}, Row{"Prelude", 1, "build", 0.6},
                         Row{"pre", 1, "build", 0.6}, Row{"Chorus 2", 0, "hot", 0.85}, Row{"DROP", 0, "hot", 0.95},
                         Row{"Final Hook", 0, "hot", 0.95}, Row{"Build", 1, "build", 0.7},
                         Row{"Lift off", 1, "build", 0.7}, Row{"Bridge", 2, "break", 0.35},
                         Row{"Breakdown", 2, "break", 0.35}, Row{"Verse 1", 3, "calm", 0.5},
                         Row{"Intro", 3, "calm", 0.25}, Row{"", 3, "calm", 0.25}, Row{"the pre hook", 1, "build", 0.85},
                         Row{"pr", 3, "calm", 0.25}}) {
        EXPECT_EQ(section_energy_of_name(r.name), r.cls) << r.name;
        EXPECT_EQ(section_class_word(section_energy_of_name(r.name)), r.word) << r.name;
        EXPECT_DOUBLE_EQ(section_energy_level(r.name), r.level) << r.name;
    }
}

TEST(ChopSections, StoredTextKeepsWellFormedEntriesSorted) {
    using V = std::vector<BeatSection>;
    struct Row {
        const char* text;
        V want;
    };
    // An entry needs a finite start, a later end and a name field, which may be empty: "0:16:"
    // stays, "64:96" and "8:8:bad" go. A space before the start spoils the entry, but spaces in
    // the name are kept. Fields after the name are ignored, and one bad entry does not discard its
    // neighbours. The result is ordered by start, whatever the order in the text.
    for (const Row& r : {
             Row{"0:16:intro;16:48:chorus;8:8:bad", V{{0, 16, "intro"}, {16, 48, "chorus"}}},
             Row{"0:16:Intro;16:48:Verse;bad;48:40:X;64:96", V{{0, 16, "Intro"}, {16, 48, "Verse"}}},
             Row{" 0:16:Intro;16:32: Verse ", V{{16, 32, " Verse "}}},
             Row{"32:48:b;0:16:a;16:32:c:extra", V{{0, 16, "a"}, {16, 32, "c"}, {32, 48, "b"}}},
             Row{"0.5:2.25:x;nan:4:y;0:inf:z;1e2:2e2:w", V{{0.5, 2.25, "x"}, {100, 200, "w"}}},
             Row{"0:16:", V{{0, 16, ""}}},
             Row{"", V{}},
             Row{";;:::", V{}},
         })
        EXPECT_EQ(parse_sections_text(r.text), r.want) << r.text;
}

TEST(ChopSections, FilterWords) {
    struct Row {
        const char* name;
        const char* filter;
        double density;
        bool match;
    };
    // Filter words are trimmed, matched without case and found inside longer names, so "hook"
    // takes "Hooky". Empty words between commas match nothing; otherwise ", ," would select every
    // section. With "auto" either the density or the name can qualify a section: "Outro" needs
    // more than 0.6, "Pre-Chorus" passes at 0.6.
    for (const Row& r : {Row{"Verse 2", "Verse, hook", 0.6, true}, Row{"Hooky", "Verse, hook", 0.6, true},
                         Row{"Bridge", "Verse, hook", 0.6, false}, Row{"Bridge", " ALL ", 0.6, true},
                         Row{"Outro", "*", 0, true}, Row{"Outro", "auto", 0.8, true}, Row{"Outro", "auto", 0.6, false},
                         Row{"Outro", "", 0.6, false}, Row{"Pre-Chorus", "auto", 0.6, true},
                         Row{"Chorus", ", ,", 0.6, false}, Row{"CHORUS 2", "chorus", 0, true}})
        EXPECT_EQ(section_matches_filter(r.name, r.filter, r.density), r.match) << r.name << " / " << r.filter;
}

TEST(ChopSections, EnergyFromNotesAndName) {
    const auto at = [](double beat) {
        Note n;
        n.start = beat;
        return n;
    };
    std::vector<Note> notes;
    for (int i = 0; i < 24; ++i) notes.push_back(at(i * 0.125));
    // A NaN start lies in no section, so it must not raise the note share of any of them.
    Note nan_note;
    nan_note.start = std::nan("");
    notes.push_back(nan_note);
    const std::vector<BeatSection> sections = {{0, 4, "Drop"}, {4, 12, "Intro"}, {12, 13, "x"}};
    const std::vector<double> e = section_energies(sections, notes, {});
    ASSERT_EQ(e.size(), 3u);
    // Energy is 0.35 x note density + 0.65 x name level. Density is notes per beat over 3, capped
    // at 1: 24 notes in 4 beats are 6 per beat, so the first term is the full 0.35. The empty
    // "Intro" keeps its name term alone.
    EXPECT_NEAR(e[0], 0.35 + 0.65 * 0.95, 1e-12);
    EXPECT_NEAR(e[1], 0.65 * 0.25, 1e-12);
    // Both lists count: one note in a one-beat section of each list.
    const std::vector<Note> one = {at(12.5)};
    EXPECT_NEAR(section_energies(sections, one, one)[2], 0.35 * (2.0 / 3.0) + 0.65 * 0.25, 1e-12);
    EXPECT_EQ(peak_section_ranges(sections), (std::vector<std::pair<double, double>>{{0, 4}}));
}

// Note starts are relative to the clip: a note at 0 in a clip at beat 8 sounds at beat 8. A loop
// of 0 means that the clip plays once.
Clip midi_clip(double start, double len, std::vector<Note> notes, double loop = 0) {
    Clip c;
    c.start = start;
    c.len = len;
    c.loop_len = loop;
    c.notes = std::move(notes);
    return c;
}

Note note_at(double start, double len = 1, std::uint8_t key = 60, std::string lyric = "") {
    Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    n.lyric = std::move(lyric);
    return n;
}

Track track_of(std::string name, std::string kind, std::vector<Clip> clips, bool audio = false) {
    Track t;
    t.name = std::move(name);
    t.instrument_kind = std::move(kind);
    t.clips = std::move(clips);
    t.is_audio = audio;
    return t;
}

TEST(ChopNotes, LoopsUnrollAndMasksLeaveTracksOut) {
    Project p;
    p.tracks.push_back(track_of("Drums", "drums", {midi_clip(8, 8, {note_at(0, 1, 36), note_at(1, 1, 38), note_at(3, 1, 42)}, 2)}));
    p.tracks.push_back(track_of("Keys", "synth", {midi_clip(0, 4, {note_at(0), note_at(3.9), note_at(4)}, 0.2)}));
    p.tracks.push_back(track_of("Voice", "voice", {midi_clip(0, 4, {note_at(0)})}));
    const std::vector<Note> drums = drum_notes_of_project(p, {});
    ASSERT_EQ(drums.size(), 8u);  // two notes before beat 2, four passes
    EXPECT_EQ(drums[0].start, 8);
    // The fourth pass starts at 8 + 3 x 2 = 14, and its second note lies one beat later.
    EXPECT_EQ(drums[7].start, 15);
    // A loop of 0.2 beat is no loop: notes from 4 on lie past the clip.
    const std::vector<Note> tonal = tonal_notes_of_project(p, {false, false, true});
    ASSERT_EQ(tonal.size(), 2u);
    EXPECT_DOUBLE_EQ(tonal[1].start, 3.9);
    // An empty mask leaves no track out: two notes from "Keys" and one from "Voice". The drum
    // track is not tonal and stays out without a mask.
    EXPECT_EQ(tonal_notes_of_project(p, {}).size(), 3u);
}

TEST(VocalSources, LyricsTestAndMask) {
    Project p;
    // A lyric starting with "@" refers to a sample, so it does not make the track a sung one.
    p.tracks.push_back(track_of("At", "synth", {midi_clip(0, 4, {note_at(0, 1, 60, "@0:100")})}));
    p.tracks.push_back(track_of("Vocal Chops 2", "sampler", {}));
    Clip audio_clip = midi_clip(0, 4, {});
    audio_clip.lyric_text = "la la";
    p.tracks.push_back(track_of("Audio", "", {audio_clip}, true));
    p.tracks.push_back(track_of("Sung", "voice", {midi_clip(0, 4, {note_at(0, 1, 60, "  la ")})}));
    p.tracks.push_back(track_of("Blank", "voice", {midi_clip(0, 4, {note_at(0, 1, 60, "   ")})}));
    EXPECT_FALSE(track_has_lyrics(p, 0));
    EXPECT_FALSE(track_has_lyrics(p, 2));
    EXPECT_TRUE(track_has_lyrics(p, 3));
    EXPECT_FALSE(track_has_lyrics(p, 4));
    EXPECT_FALSE(track_has_lyrics(p, 99));
    // The mask is wider than the lyrics test. Track 1 has no clips and is still masked, and the
    // blank track 4 is in as the index passed to the call.
    EXPECT_EQ(vocal_track_mask(p, 4), (std::vector<bool>{false, true, false, true, true}));
}

TEST(VocalSources, LyricEventsStayInsideTheirClip) {
    Project p;
    p.tracks.push_back(track_of("Sung", "voice",
                                {midi_clip(8, 4, {note_at(4, 1, 64, "no"), note_at(3.5, 2, 62, "la")}),
                                 midi_clip(0, 4, {note_at(1, 1, 60, " first"), note_at(2, 1, 61, " ")})}));
    const TrackLyrics l = track_lyric_events(p, 0);
    ASSERT_EQ(l.events.size(), 2u);
    EXPECT_FALSE(l.fitted);
    EXPECT_EQ(l.events[0].text, " first");
    EXPECT_EQ(l.events[0].start, 1);
    EXPECT_EQ(l.events[1].start, 11.5);
    EXPECT_EQ(l.events[1].len, 0.5);
    EXPECT_EQ(l.events[1].key, 62);
    EXPECT_TRUE(track_lyric_events(p, 3).events.empty());

    // A clip's own lyric text is fitted to its notes.
    Clip fitted = midi_clip(0, 8, {note_at(0), note_at(1), note_at(2)});
    // "hel", "lo" and "there" make three syllables for three notes that carry no lyric themselves.
    fitted.lyric_text = "hel-lo there";
    p.tracks.push_back(track_of("Fit", "voice", {fitted}));
    const TrackLyrics f = track_lyric_events(p, 1);
    EXPECT_TRUE(f.fitted);
    EXPECT_EQ(f.events.size(), 3u);

    // Beat 2 is the reference and falls at 0.25 s. Times before it are held there, so the first
    // event, beats 1 to 2, shrinks to zero length instead of going negative.
    const std::vector<TimedLyricEvent> t = lyric_event_times(p, l.events, 2, 0.25);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_DOUBLE_EQ(t[0].start_s, 0.25);  // before the reference beat
    EXPECT_DOUBLE_EQ(t[0].end_s, 0.25);
    EXPECT_DOUBLE_EQ(t[1].start_s, 4.75 + 0.25);  // 9.5 beats at 120 BPM
    EXPECT_DOUBLE_EQ(t[1].end_s, 5.0 + 0.25);
}

TEST(VocalSources, LyricTrackForARecordedVocal) {
    // 120 BPM: 0.2 s is 0.4 beat. The vocal clip starts at beat 4; a lyric
    // track 0.8 beat before it never qualifies, whatever its name.
    const auto project = [](double first, double second, std::string first_name, std::string second_name) {
        Project p;
        Clip a = midi_clip(4, 8, {});
        a.name = "take";
        a.audio = AudioClipContent{};
        p.tracks.push_back(track_of("Lead vocal", "", {a}, true));
        p.tracks.push_back(track_of(std::move(first_name), "voice", {midi_clip(0, 16, {note_at(first, 1, 60, "la")})}));
        p.tracks.push_back(track_of(std::move(second_name), "voice", {midi_clip(0, 16, {note_at(second, 1, 60, "la")})}));
        return p;
    };
    struct Row {
        double first, second;
        const char* first_name;
        const char* second_name;
        std::optional<std::size_t> want;
    };
    // In the first row 4.45 is nearer than 4.3 to beat 4.4, which is 0.2 s into the vocal clip, so
    // track 2 wins. Naming the first track "Lead", a word it shares with "Lead vocal", turns the
    // choice to track 1. Equal starts go to the lower index.
    for (const Row& r : {Row{4.3, 4.45, "A", "B", 2}, Row{4.3, 4.45, "Lead", "B", 1}, Row{4.3, 4.45, "A", "ta", 2},
                         Row{3.2, 3.2, "Lead", "Lead", std::nullopt}, Row{4.0, 4.0, "A", "B", 1},
                         Row{4.25, 3.75, "A", "B", 1}})
        EXPECT_EQ(find_lyric_track_for_vocal(project(r.first, r.second, r.first_name, r.second_name), 0), r.want)
            << r.first << " " << r.second << " " << r.first_name;
    EXPECT_EQ(find_lyric_track_for_vocal(project(4, 4, "A", "B"), 1), std::nullopt);  // not an audio track
    // An index past the last track gives no match.
    EXPECT_EQ(find_lyric_track_for_vocal(project(4, 4, "A", "B"), 9), std::nullopt);
}

TEST(VocalSources, MuteSoloSnapshotRoundTrip) {
    Project p;
    p.tracks.resize(3);
    p.tracks[1].muted = true;
    p.tracks[2].solo = true;
    const auto snap = mute_solo_snapshot(p);
    // Setting both flags on all tracks means that the restore has to clear flags as well as set
    // them; track 0 had neither.
    for (Track& t : p.tracks) t.muted = t.solo = true;
    restore_mute_solo(p, snap);
    EXPECT_EQ(mute_solo_snapshot(p), snap);
}

}  // namespace
}  // namespace tovu::daw::chops
