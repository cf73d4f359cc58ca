/*
 * Builds small projects from generated drum, chord, bass and lead parts and checks the description
 * made of them. describe_project takes the parts and a tempo and returns a pair: first the prose
 * for a reader, then a line of key=value fields. Most checks look for a fragment of either text,
 * so wording around it may change, while the drum-only case fixes both texts in full.
 */
#include "compose/project_description.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovu::compose {
namespace {

using music::PartNotes;
using music::TheoryNote;

// Four-on-the-floor kicks with open hats between them, for `bars` bars.
PartNotes house_drums(int bars) {
    // The last field is the drum flag: 1 here, 0 in the pitched parts below. It makes the keys
    // read as drum sounds, 36 as a kick and 46 as an open hat.
    PartNotes p{"drums", {}, 1};
    for (int b = 0; b < bars * 4; ++b) {
        p.notes.push_back({double(b), 0.25, 1, 36});
        p.notes.push_back({b + 0.5, 0.25, 1, 46});
    }
    return p;
}

// A chord part of triads, one chord a bar: C G Am F.
PartNotes chord_part(double length, int bars) {
    static const int roots[] = {60, 55, 57, 53};
    // Semitones from root to third: 3 makes the chord on A minor, and the other three are major.
    static const int thirds[] = {4, 4, 3, 4};
    PartNotes p{"keys", {}, 0};
    for (int b = 0; b < bars; ++b) {
        const int r = roots[b % 4];
        for (int k : {r, r + thirds[b % 4], r + 7}) p.notes.push_back({b * 4.0, length, 1, std::uint8_t(k)});
    }
    return p;
}

PartNotes offbeat_bass(int bars) {
    static const int roots[] = {36, 43, 45, 41};
    PartNotes p{"bass", {}, 0};
    // b counts beats, so b / 4 is the bar, and the roots change with the bars of chord_part: C, G,
    // A, F.
    for (int b = 0; b < bars * 4; ++b) p.notes.push_back({b + 0.5, 0.4, 1, std::uint8_t(roots[(b / 4) % 4])});
    return p;
}

PartNotes lead(std::vector<int> keys, double step = 1.0) {
    PartNotes p{"lead", {}, 0};
    // Each note fills 90% of its step, so neighbours never overlap.
    for (std::size_t i = 0; i < keys.size(); ++i) p.notes.push_back({i * step, step * 0.9, 1, std::uint8_t(keys[i])});
    return p;
}

TEST(ProjectDescription, EmptyAndDrumOnlyProjects) {
    const auto empty = describe_project({}, 120);
    EXPECT_EQ(empty.first, "An empty project: nothing to describe yet.");
    EXPECT_EQ(empty.second, "");
    // Parts without notes count as nothing: two of them read the same as no parts at all.
    EXPECT_EQ(describe_project({{"a", {}, 0}, {"b", {}, 1}}, 120).first, empty.first);

    const auto drums = describe_project({house_drums(4)}, 124);
    EXPECT_EQ(drums.first,
              "A relaxed piece in C minor at 124 BPM. Drums keep a four-on-the-floor pulse with open hats on the "
              "off-beats.");
    // Drums give no evidence of key or chords, so the key is reported as C minor, cpb as 1, and
    // style and prog stay empty.
    EXPECT_EQ(drums.second, "key=C minor;bpm=124;style=;prog=;cpb=1;energy=relaxed;drums=four");
}

TEST(ProjectDescription, HouseSongHeadlineAndFields) {
    // The tempo 123.5 is rounded to 124 in both texts. Chords of 3.5 beats in a four-beat bar
    // count as sustained.
    const auto d = describe_project({house_drums(8), offbeat_bass(8), chord_part(3.5, 8)}, 123.5);
    EXPECT_NE(d.first.find("house piece in C major at 124 BPM, over the progression I V vi IV."), std::string::npos)
        << d.first;
    EXPECT_NE(d.first.find("Bass plays off-beat pulses in the low register."), std::string::npos) << d.first;
    EXPECT_NE(d.first.find("Sustained chords in the "), std::string::npos) << d.first;
    EXPECT_NE(d.second.find("key=C major;bpm=124;style=house;prog=I V vi IV;cpb=1;"), std::string::npos) << d.second;
    // The bass plays 32 notes in 32 beats, and one note a beat reads as a density of 0.33.
    EXPECT_NE(d.second.find(";drums=four;bass.pattern=offbeat;bass.density=0.33;chords.pattern=sustain"),
              std::string::npos)
        << d.second;
}

TEST(ProjectDescription, LeadsAreDescribedOnce) {
    const PartNotes seven = lead({60, 62, 64, 65, 67, 69, 71});
    // Only the first lead is described: the range 60-71 is its own, while the second one reaches
    // 72.
    const auto d = describe_project({seven, lead({72, 60, 72, 60, 72, 60, 72, 60})}, 90);
    EXPECT_NE(d.first.find("paints an arch contour."), std::string::npos) << d.first;
    EXPECT_NE(d.first.find("A sparse stepwise lead in the middle register"), std::string::npos) << d.first;
    std::size_t count = 0;
    // The step of one moves past the match just found; without it the same match would be counted
    // for ever.
    for (std::size_t at = 0; (at = d.second.find("lead.density", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 1u);
    EXPECT_NE(d.second.find("lead.contour=arch;lead.motif=2;lead.range=60-71"), std::string::npos) << d.second;

    const auto rising = describe_project({lead({55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74}, 0.5)}, 100);
    // These twelve keys read as a rise, while the seven above, which also only climb, read as an
    // arch, so direction alone does not settle the contour.
    EXPECT_NE(rising.second.find("lead.contour=rise"), std::string::npos) << rising.second;
}

TEST(ProjectDescription, NotANumberStartsDoNotBreakTheLead) {
    PartNotes p = lead({60, 62, 64, 65, 67, 69, 71, 72, 74});
    // A NaN start cannot be ordered against the others and an infinite length has no end; one of
    // each must not stop the lead from being described.
    p.notes[3].start = std::numeric_limits<double>::quiet_NaN();
    p.notes[5].length = std::numeric_limits<double>::infinity();
    const auto d = describe_project({p}, 100);
    EXPECT_NE(d.second.find("lead.density="), std::string::npos) << d.second;
}

TEST(ProjectDescription, PadFieldIsAlwaysSustain) {
    PartNotes pad = chord_part(0.25, 8);
    // Same chords and starts as the gated part, but held for two beats, which is enough to read as
    // sustained.
    for (TheoryNote& n : pad.notes) n.length = 2.0;
    const auto d = describe_project({chord_part(0.25, 8), pad}, 120);
    EXPECT_NE(d.first.find("Gated chords in the "), std::string::npos) << d.first;
    // The pad is written under the chords name too, so the field appears twice, chords first.
    EXPECT_NE(d.second.find("chords.pattern=gate;chords.pattern=sustain"), std::string::npos) << d.second;
}

TEST(ProjectDescription, WholeNoteBassIsSub) {
    PartNotes bass{"bass", {}, 0};
    // The notes start half a beat late but last a whole bar. Their length decides, so they are sub
    // notes and not off-beat pulses.
    for (int b = 0; b < 8; ++b) bass.notes.push_back({b * 4.0 + 0.5, 4, 1, std::uint8_t(36 + (b % 3) * 5)});
    const auto d = describe_project({bass}, 170);
    EXPECT_NE(d.second.find("style=dnb"), std::string::npos) << d.second;
    EXPECT_NE(d.second.find("bass.pattern=sub"), std::string::npos) << d.second;
    EXPECT_NE(d.first.find("Bass plays long sub notes in the low register."), std::string::npos) << d.first;
}

}  // namespace
}  // namespace tovu::compose
