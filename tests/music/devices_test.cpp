/*
 * Runs find_musical_devices on small hand-made charts and melodies and compares the labels it
 * gives progressions, cadences, runs, arpeggios and motifs. Chord input is built by chart_of, and
 * note input is written or looped out in the test. Labels are read through device_labels one kind
 * at a time, so devices of another kind found in the same input do not disturb those checks.
 */
#include <gtest/gtest.h>

#include "music/devices.h"

namespace tovu::music {
namespace {

// Lays the chords end to end, four beats each, so two chords start at beats 0 and 4. The bass
// equals the root, so no chord is an inversion.
std::vector<ChordSpan> chart_of(std::initializer_list<std::pair<int, ChordQuality>> chords) {
    std::vector<ChordSpan> out;
    double t = 0;
    for (const auto& [root, q] : chords) {
        ChordSpan c;
        c.start = t;
        c.length = 4;
        c.root = static_cast<std::uint8_t>(root);
        c.quality = q;
        c.bass = c.root;
        out.push_back(c);
        t += 4;
    }
    return out;
}

// Keeps the order of the result, so comparing whole vectors also checks order and count.
std::vector<std::string> device_labels(const std::vector<MusicalDevice>& d, std::string_view kind) {
    std::vector<std::string> out;
    for (const auto& x : d)
        if (x.kind == kind) out.push_back(x.label);
    return out;
}

TEST(Devices, Progressions) {
    const std::vector<KeyRegion> c_major{{0, 64, 1, {0, 0}}};
    // Against tonic 0, roots 0, 7, 9, 5 read as I V vi IV; quality 1 on root 9 gives the
    // lower-case numeral, and the second pass gives x2.
    auto d = find_musical_devices({}, chart_of({{0, 0}, {7, 0}, {9, 1}, {5, 0}, {0, 0}, {7, 0}, {9, 1}, {5, 0}}), c_major);
    EXPECT_EQ(device_labels(d, "progression"), std::vector<std::string>{"I V vi IV x2"});
    d = find_musical_devices({}, chart_of({{0, 0}, {5, 0}, {0, 0}, {5, 0}, {0, 0}, {5, 0}}), c_major);
    EXPECT_EQ(device_labels(d, "progression"), std::vector<std::string>{"I IV x3"});
    d = find_musical_devices({}, chart_of({{0, 0}, {0, 0}, {0, 0}, {0, 0}}), c_major);
    EXPECT_TRUE(device_labels(d, "progression").empty());
    // Three chords are too few for a progression, one too few for a cadence.
    d = find_musical_devices({}, chart_of({{0, 0}, {7, 0}, {9, 1}}), c_major);
    EXPECT_TRUE(device_labels(d, "progression").empty());
    EXPECT_TRUE(find_musical_devices({}, chart_of({{7, 0}}), c_major).empty());
}

TEST(Devices, Cadences) {
    struct Case {
        int a, b;
        ChordQuality qa, qb;
        int mode, tonic;
        const char* want;  // "" none
    };
    // The key helps pick the name: roots 7 to 9 are V-vi in C major (mode 0, tonic 0) but VII-i in
    // A minor (mode 1, tonic 9).
    const Case cases[] = {
        {7, 0, 0, 0, 0, 0, "authentic cadence V-I"},  {7, 9, 0, 1, 0, 0, "deceptive cadence V-vi"},
        {5, 0, 0, 0, 0, 0, "plagal cadence IV-I"},    {10, 0, 0, 0, 0, 0, "backdoor cadence bVII-I"},
        {7, 9, 0, 1, 1, 9, "modal cadence VII-i"},    {2, 9, 1, 1, 1, 9, "plagal cadence IV-I"},
        {11, 9, 2, 1, 1, 9, ""},
    };
    for (const Case& c : cases) {
        const std::vector<KeyRegion> key{{0, 64, 1, {static_cast<std::uint8_t>(c.mode), static_cast<std::uint8_t>(c.tonic)}}};
        const auto d = find_musical_devices({}, chart_of({{c.a, c.qa}, {c.b, c.qb}}), key);
        const auto got = device_labels(d, "cadence");
        if (*c.want == 0) EXPECT_TRUE(got.empty());
        else EXPECT_EQ(got, std::vector<std::string>{c.want});
    }
    // D to G across a move from C to G major is judged in G: V-I.
    const std::vector<KeyRegion> moving{{0, 4, 1, {0, 0}}, {4, 64, 1, {0, 7}}};
    EXPECT_EQ(device_labels(find_musical_devices({}, chart_of({{2, 0}, {7, 0}}), moving), "cadence"),
              std::vector<std::string>{"authentic cadence V-I"});
    // Without regions the key is C major.
    EXPECT_EQ(device_labels(find_musical_devices({}, chart_of({{7, 0}, {0, 0}}), {}), "cadence").size(), 1u);
}

TEST(Devices, RunsArpeggiosAndMotifs) {
    std::vector<TheoryNote> run;
    for (int i = 0; i < 5; ++i) run.push_back({i * 1.0, 1, 1, static_cast<std::uint8_t>(60 + (i == 0 ? 0 : i == 1 ? 2 : i == 2 ? 4 : i == 3 ? 5 : 7))});
    EXPECT_EQ(device_labels(find_musical_devices(run, {}, {}), "run"), std::vector<std::string>{"scale run up"});
    // Notes within 0.02 beats share an onset and only the highest counts, so
    // low notes under the run leave it whole.
    auto doubled_run = run;
    // The copies lie two octaves down, with the one at beat 2 raised by 5: 36, 38, 45, 41, 43.
    // That line is no steady climb, so letting it count would spoil the run.
    for (const auto& n : run) doubled_run.push_back({n.start + 0.015, 1, 1, static_cast<std::uint8_t>(n.key - 24 + (n.start == 2 ? 5 : 0))});
    EXPECT_EQ(device_labels(find_musical_devices(doubled_run, {}, {}), "run"), std::vector<std::string>{"scale run up"});
    const std::vector<TheoryNote> arp{{0, 0.5, 1, 60}, {0.5, 0.5, 1, 64}, {1, 0.5, 1, 67}, {1.5, 0.5, 1, 72}};
    EXPECT_EQ(device_labels(find_musical_devices(arp, chart_of({{0, 0}}), {}), "arpeggio").size(), 1u);
    auto gap = arp;
    // The last onset moves from 0.5 to 1.05 beats after the one before, which is enough to break
    // the arpeggio.
    gap[3].start = 2.05;
    EXPECT_TRUE(device_labels(find_musical_devices(gap, chart_of({{0, 0}}), {}), "arpeggio").empty());
    // A four-interval figure twice: two plain motifs; three times a tone
    // higher each time: a rising sequence.
    const int figure[] = {0, 4, 2, 5};
    auto play = [&](int times, int step) {
        std::vector<TheoryNote> n;
        double t = 0;
        for (int r = 0; r < times; ++r)
            for (int k = 0; k < 4; ++k, t += 1)
                n.push_back({t, 0.5, 1, static_cast<std::uint8_t>(60 + r * step + figure[k])});
        // The closing note gives the last figure its fourth interval. With step 0 the intervals
        // are +4, -2, +3, -5 each time; with step 2 the last one is -3.
        n.push_back({t, 0.5, 1, static_cast<std::uint8_t>(60 + times * step)});
        return n;
    };
    auto twice = find_musical_devices(play(2, 0), {}, {});
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(device_labels(twice, "motif"), (std::vector<std::string>{"motif A", "motif A"}));
    auto thrice = find_musical_devices(play(3, 2), {}, {});
    EXPECT_EQ(device_labels(thrice, "sequence").size(), 3u);
    EXPECT_EQ(device_labels(thrice, "sequence")[0], "motif A (rising sequence)");
}

}  // namespace
}  // namespace tovu::music
