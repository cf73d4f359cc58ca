// Where the voice sings: section modes, phrase placement on bar lines with
// pickups, sung notes of a window, clearing notes under the vocal and the
// stuttered lead-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "medley/acap_sections.h"

namespace tovu::medley {
namespace {

using daw::chops::Chop;
using daw::chops::ChopPhrase;

// Fills the two emotion slots these tests vary: index 1 is energy and index 3 is push. The middle
// value 0.5 is the default, so a case states only what matters to it.
SectionView section_view(const std::string& name, float push = 0.5f, float energy = 0.5f, bool inserted = false) {
    SectionView v;
    v.name = name;
    v.emotion[1] = energy;
    v.emotion[3] = push;
    v.inserted = inserted;
    return v;
}

TEST(AcapSections, VocalSectionModes) {
    struct Case {
        const char* what;
        std::vector<SectionView> sections;
        bool replace;
        std::vector<std::uint8_t> modes;
    } cases[] = {
        {"the vocal throughout", {section_view("verse"), section_view("build"), section_view("drop")}, false, {1, 2, 2}},
        {"an inserted drop is plain", {section_view("drop", 0.5f, 0.5f, true), section_view("outro")}, false, {1, 1}},
        {"replace: last of several drops",
         {section_view("intro", 0.8f), section_view("verse"), section_view("build"), section_view("drop"), section_view("drop"), section_view("outro", 0.3f)},
         true,
         {1, 1, 0, 0, 2, 0}},
        {"replace: a strong single drop", {section_view("verse"), section_view("drop", 0.9f)}, true, {1, 2}},
        {"replace: a weak single drop", {section_view("verse"), section_view("drop", 0.6f)}, true, {1, 0}},
        {"replace: a quiet break drops out", {section_view("break", 0.2f, 0.2f), section_view("break", 0.2f, 0.4f)}, true, {0, 1}},
        {"replace: inserted sections are silent", {section_view("verse", 0.5f, 0.5f, true), section_view("chorus")}, true, {0, 1}},
        {"replace: fallback to the highest push", {section_view("intro", 0.3f), section_view("build", 0.9f), section_view("outro", 0.5f)}, true,
         {0, 0, 1}},
        {"replace: fallback ties go to the later", {section_view("intro", 0.4f), section_view("outro", 0.4f)}, true, {0, 1}},
        {"replace: a failed drop as fallback gets 2", {section_view("intro", 0.1f), section_view("drop", 0.6f)}, true, {0, 2}},
        {"replace: nothing eligible", {section_view("build"), section_view("drop", 0.9f, 0.5f, true)}, true, {0, 0}},
    };
    // The result has one mode per section in the same order, so whole vectors are compared.
    for (const Case& c : cases) EXPECT_EQ(vocal_section_modes(c.sections, c.replace), c.modes) << c.what;
}

// Gives every phrase a single voiced chop of the same span. The chop is added first, so size() - 1
// is its index and size() the end of the phrase's half-open range; phrase i therefore covers chop
// i.
Acapella acap_with_phrases(const std::vector<std::pair<double, double>>& spans) {
    Acapella a;
    for (const auto& [s, e] : spans) {
        Chop c;
        c.start_beat = s;
        c.len_beats = e - s;
        c.voiced = 1;
        c.pitch = 60;
        a.chops.chops.push_back(c);
        a.chops.phrases.push_back(ChopPhrase{a.chops.chops.size() - 1, a.chops.chops.size(), s, e});
    }
    return a;
}

TEST(AcapSections, PlacementSnapsToBarsWithPickups) {
    struct Case {
        double phrase_start;
        double bar, pickup;
    } cases[] = {{3.4, 4, 0.6}, {3.2, 0, 0}, {4.0, 4, 0}, {7.25, 8, 0.75}};
    // A phrase that starts shortly before a bar line is sung as a pickup to it: 3.4 belongs to bar
    // 4 with 0.6 beats of lead-in. At 3.2 the gap of 0.8 is too long, so the phrase belongs to the
    // bar at 0. A gap of 0.75, from 7.25 to 8, still counts.
    for (const Case& c : cases) {
        const Acapella a = acap_with_phrases({{c.phrase_start, c.phrase_start + 6}});
        const auto placed = place_acapella_phrases(a, 0, {{32, 8, false}}, {}, 64);
        ASSERT_EQ(placed.size(), 1u);
        ASSERT_TRUE(placed[0]);
        EXPECT_DOUBLE_EQ(placed[0]->pickup, c.pickup) << c.phrase_start;
        // from is a beat in the take and at is a beat in the medley. Both move back by the same
        // pickup, which keeps the take's bar line exactly on the slot's start at 32; moving just
        // one would push the voice off the grid.
        EXPECT_DOUBLE_EQ(placed[0]->from, c.bar - c.pickup) << c.phrase_start;
        EXPECT_DOUBLE_EQ(placed[0]->at, 32 - c.pickup) << c.phrase_start;
        // The audio runs to half a beat past the phrase, inside the window.
        const double end = std::min(c.phrase_start + 6 + 0.5, c.bar + 8);
        // For 3.4 the phrase ends at 9.4, the tail at 9.9, and the length is 9.9 - 4 + 0.6 = 6.5.
        // For 3.2 the tail would reach 9.7, but the window closes at 8, so the length is 8.
        EXPECT_DOUBLE_EQ(placed[0]->length, end - c.bar + c.pickup) << c.phrase_start;
    }
}

TEST(AcapSections, PlacementCursorHooksAndShortSlots) {
    const Acapella two = acap_with_phrases({{0, 8}, {8, 16}});
    // Non-hook slots walk the phrases and start over; a 0.9-beat slot gets
    // nothing and leaves the cursor alone.
    const auto placed = place_acapella_phrases(two, 0, {{0, 8, false}, {8, 0.9, false}, {16, 8, false}, {24, 8, false}},
                                               {}, 16);
    // There is one result per slot, in slot order, with an empty optional where nothing fits;
    // callers can pair the two lists by index.
    ASSERT_EQ(placed.size(), 4u);
    ASSERT_TRUE(placed[0] && placed[2] && placed[3]);
    EXPECT_FALSE(placed[1]);
    EXPECT_EQ(placed[0]->phrases, std::vector<std::size_t>{0});
    EXPECT_EQ(placed[2]->phrases, std::vector<std::size_t>{1});
    EXPECT_EQ(placed[3]->phrases, std::vector<std::size_t>{0});
    // The audio ends where the a-cappella ends.
    EXPECT_DOUBLE_EQ(placed[2]->length, 8);

    // A long slot takes following phrases that fit; hook slots take the hook
    // list in turn and leave the cursor where it was.
    const Acapella four = acap_with_phrases({{0, 4}, {4, 8}, {8, 12}, {12, 16}});
    // The first slot of 8 beats has room for phrases 0 and 1, so the cursor moves on by two. The
    // hook slots then take 2 and 3 from the list, and the last slot gets phrase 2, which shows
    // that they did not move the cursor.
    const auto more = place_acapella_phrases(four, 0, {{0, 8, false}, {8, 4, true}, {12, 4, true}, {16, 4, false}},
                                             {2, 3}, 16);
    ASSERT_TRUE(more[0] && more[1] && more[2] && more[3]);
    EXPECT_EQ(more[0]->phrases, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(more[1]->phrases, std::vector<std::size_t>{2});
    EXPECT_EQ(more[2]->phrases, std::vector<std::size_t>{3});
    EXPECT_EQ(more[3]->phrases, std::vector<std::size_t>{2});

    // A take without phrases still gives one empty entry for the slot instead of an empty list.
    EXPECT_EQ(place_acapella_phrases(Acapella{}, 0, {{0, 8, false}}, {}, 8),
              std::vector<std::optional<AcapellaPlacement>>(1));
}

// The window runs from beat 4 up to but not including 8, and the notes that come out count their
// beats from the window's start.
TEST(AcapSections, ChopNotesInWindow) {
    std::vector<Chop> list;
    const auto add = [&](double start, double len, bool voiced, float pitch) {
        Chop c;
        c.start_beat = start;
        c.len_beats = len;
        c.voiced = voiced;
        c.pitch = pitch;
        list.push_back(c);
    };
    add(3.9999995, 0.5, true, 61.5f);  // inside by the tolerance; rounds up
    add(5, 0.05, true, 200);           // short, clamped key
    add(6, 1, false, 0);               // unpitched
    add(8, 1, true, 60);               // at the window's end: out
    const std::vector<daw::Note> notes = chop_notes_in_window(list, 4, 8);
    ASSERT_EQ(notes.size(), 2u);
    // The chop begins a hair before the window, so a start a tiny bit below 0 would pass as well
    // as an exact 0.
    EXPECT_NEAR(notes[0].start, 0, 1e-6);
    // Keys are whole numbers: 61.5 rounds up to 62, and 200 is held at 127, the highest MIDI key.
    EXPECT_EQ(notes[0].key, 62);
    EXPECT_EQ(notes[1].key, 127);
    // The 0.05-beat chop is lengthened to 0.1, the shortest note written here.
    EXPECT_DOUBLE_EQ(notes[1].len, 0.1);
    EXPECT_FLOAT_EQ(notes[1].vel, 0.8f);
    EXPECT_TRUE(notes[1].lyric.empty());
}

TEST(AcapSections, ClearNotesUnderVocal) {
    const auto note = [](double start, double len) {
        daw::Note n;
        n.start = start;
        n.len = len;
        return n;
    };
    struct Case {
        const char* what;
        daw::Note n;
        double margin;
        bool removed;
    } cases[] = {
        {"short note running into the vocal", note(9.99, 0.5), 0, true},
        {"long note just touching", note(8.01, 2.0), 0, false},
        {"long note well into it", note(8.5, 2.0), 0, true},
        {"note after the interval", note(12, 1), 0, false},
        {"note ending before, inside the margin", note(9.5, 0.3), 0.5, true},
        {"note ending before, outside the margin", note(9.0, 0.3), 0.5, false},
        {"zero-length note at the start", note(10, 0), 0, true},
    };
    for (const Case& c : cases) {
        // The notes at 0 and 20 lie well outside the vocal on either side. The list is changed in
        // place and the count of removed notes returned, so these two show that nothing else was
        // lost and that the order held.
        std::vector<daw::Note> notes{note(0, 1), c.n, note(20, 1)};
        EXPECT_EQ(clear_notes_under_vocal(notes, {{10, 12}}, c.margin), c.removed ? 1u : 0u) << c.what;
        EXPECT_EQ(notes.size(), c.removed ? 2u : 3u) << c.what;
        EXPECT_EQ(notes.front().start, 0) << c.what;
        EXPECT_EQ(notes.back().start, 20) << c.what;
    }
}

TEST(AcapSections, PickupStutterNotes) {
    Acapella a = acap_with_phrases({{0, 4}});
    // The first chop is made unvoiced so that the stutter has to look further into the phrase for
    // a sung one.
    a.chops.chops[0].voiced = 0;
    Chop sung;
    sung.start_beat = 1;
    sung.len_beats = 1;
    sung.voiced = 1;
    sung.pitch = 61.2f;  // C sharp, snapped into C major
    sung.start_frame = 1000;
    // The chop is far longer than one stutter slice, so the slice's end comes from its length in
    // beats and not from the end of the chop.
    sung.end_frame = 90000;
    a.chops.chops.push_back(sung);
    // The end must take in the added chop; otherwise the phrase would have no sung chop to repeat.
    a.chops.phrases[0].end = 2;
    // Tempo and sample rate turn the slice's length from beats into frames, so both must be set
    // before the call.
    a.chops.tempo = 120;
    a.chops.sample_rate = 44100;
    daw::ChopTuning tuning;
    // With this mode the key is snapped to the scale passed in the call, here C major.
    tuning.mode = 1;

    const std::vector<daw::Note> full = pickup_chop_notes(a, 0, 16, 8, 0, 0, {}, tuning, 0);
    ASSERT_EQ(full.size(), 3u);
    // The vocal enters at 16 and the section starts at 8, so the entry is beat 8 of the section.
    // The three notes fall 0.75, 0.5 and 0.25 beats before it and grow louder towards it; at 0.22
    // beats each stops just short of the next.
    const double starts[3] = {7.25, 7.5, 7.75};
    const float vels[3] = {0.55f, 0.70f, 0.85f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(full[i].start, starts[i]);
        EXPECT_DOUBLE_EQ(full[i].len, 0.22);
        EXPECT_FLOAT_EQ(full[i].vel, vels[i]);
        // 61.2 lies between two notes of the scale, so C and D are both accepted and the direction
        // of the snap is left open.
        EXPECT_TRUE(full[i].key == 60 || full[i].key == 62) << int(full[i].key);
        // 0.23 of a beat of audio: 44100 x 13.8 / 120 = 5071 frames.
        EXPECT_EQ(full[i].lyric.rfind("@1000:6071:", 0), 0u) << full[i].lyric;
    }
    // Transposed up a fifth: 68.2 snaps to a key of C major.
    for (const daw::Note& n : pickup_chop_notes(a, 0, 16, 8, 0, 0, {}, tuning, 7))
        EXPECT_TRUE(n.key == 67 || n.key == 69) << int(n.key);

    // Half a beat into the section: two notes, from the section start.
    const std::vector<daw::Note> late = pickup_chop_notes(a, 0, 8.5, 8, 0, 0, {}, tuning, 0);
    // The entry at 8.5 is half a beat after the section's start, so the first of the three notes
    // would fall at -0.25 and is dropped.
    ASSERT_EQ(late.size(), 2u);
    EXPECT_DOUBLE_EQ(late[0].start, 0);
    EXPECT_DOUBLE_EQ(late[1].start, 0.25);

    // A phrase index past the end gives no notes, and neither does a phrase without a voiced chop.
    EXPECT_TRUE(pickup_chop_notes(a, 5, 16, 8, 0, 0, {}, tuning, 0).empty());
    a.chops.chops[1].voiced = 0;
    EXPECT_TRUE(pickup_chop_notes(a, 0, 16, 8, 0, 0, {}, tuning, 0).empty());
}

}  // namespace
}  // namespace tovu::medley
