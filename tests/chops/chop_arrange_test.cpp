// The chop part of one section: the seeded generator, the genre profile, the
// note maker's sample reference and retune, the roll segments, and the
// patterns of break, build-up and peak sections with stutters, rolls, fills,
// risers and the reverse swell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "daw/chops/chop_arrange.h"
#include "daw/chops/chop_finish.h"
#include "daw/chops/chop_slicing.h"

namespace tovu::daw::chops {
namespace {

TEST(ChopArrange, GeneratorIsSeeded) {
    ChopRng rng(1);
    // The exact doubles pin the whole sequence for seed 1. Arranged parts are drawn from a seed,
    // so a change to the generator's constants or mixing would alter existing parts even if the
    // new numbers were just as random.
    EXPECT_DOUBLE_EQ(rng.next(), 0.7766425321473326);
    EXPECT_DOUBLE_EQ(rng.next(), 0.6566990516993471);
    EXPECT_DOUBLE_EQ(rng.next(), 0.7650399148613819);
    ChopRng zero(0xEDC405);  // the seed that would zero the state without the final mix
    const double v = zero.next();
    // The range is half open: 0 may come out, 1 may not.
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
}

TEST(ChopArrange, StyleProfiles) {
    struct Row {
        const char* style;
        double density, busyness, grid;
    };
    // Matching ignores case and looks inside words: "scrap metal" gets the same profile as "Trap
    // Soul". Order counts too, as "trap house" takes the trap values and not the house ones. An
    // unknown style such as "polka" gets a toned-down profile, while a blank or empty one stays
    // neutral at 1 and 1.
    for (const Row& r : {Row{"Trap Soul", 0.85, 1.0, 1.0 / 6}, Row{"scrap metal", 0.85, 1.0, 1.0 / 6},
                         Row{"trap house", 0.85, 1.0, 1.0 / 6}, Row{"Deep House", 1.0, 0.85, 0.25},
                         Row{"DUBSTEP", 1.0, 1.2, 0.125}, Row{"lo-fi beats", 0.55, 0.4, 0.25},
                         Row{"polka", 0.8, 0.7, 0}, Row{"  ", 1, 1, 0}, Row{"", 1, 1, 0}}) {
        const ChopStyleProfile p = chop_style_profile(r.style);
        EXPECT_DOUBLE_EQ(p.density, r.density) << r.style;
        EXPECT_DOUBLE_EQ(p.busyness, r.busyness) << r.style;
        EXPECT_DOUBLE_EQ(p.grid, r.grid) << r.style;
    }
}

TEST(ChopArrange, NoteMakerWritesTheSampleReference) {
    const ChopTuning full{1, 5, 2};
    const ChopTuning natural{0, 5, 2};
    const ChopTuning off{0, 5, 0};
    // The pitch of 60.35 lies 35 cents above key 60, so a full retune is -35 cents. The two
    // numbers after it are the start and end frames that reappear in the lyric.
    const ChopSlice sung{1, 60.35f, 48000, 60250, 0.5f};
    struct Row {
        ChopSlice slice;
        std::int32_t key, transpose;
        ChopTuning tuning;
        int note_key;
        const char* lyric;
        float shift;
    };
    // The shift is the distance from the sung key to the target plus the retune, without the
    // transpose: for key 72 it is 12 * 100 - 35 = 1165, though the note sits on 72 + 3 = 75. Key
    // 140 does not fit a note, so the key stops at 127 and the lyric carries the rest: 13 * 100 -
    // 35 = 1265. The unvoiced last row ignores both key and transpose and stays on 60 with no
    // shift.
    for (const Row& r : {Row{sung, 60, 0, full, 60, "@48000:60250:-35", -35},
                         Row{sung, 60, 0, natural, 60, "@48000:60250:0", 0},
                         Row{sung, 60, 0, off, 60, "@48000:60250:0", 0},
                         Row{sung, 72, 3, full, 75, "@48000:60250:-35", 1165},
                         Row{sung, 140, 0, full, 127, "@48000:60250:1265", 7965},
                         Row{ChopSlice{0, 71, 5, 9, 0}, 72, 5, full, 60, "@5:9:0", 0}}) {
        // Length 0.01 and velocity 2 are out of range on purpose: the note comes back with the
        // minimum length of 0.03 and the velocity limited to 1.
        const ChopNote n = make_chop_note(r.slice, 2, 0.01, r.key, 2.0f, r.tuning, r.transpose);
        EXPECT_EQ(n.note.key, r.note_key) << r.lyric;
        EXPECT_EQ(n.note.lyric, r.lyric);
        EXPECT_NEAR(n.shift, r.shift, 1e-3) << r.lyric;
        EXPECT_EQ(n.voiced, r.slice.voiced != 0);
        EXPECT_EQ(n.note.len, 0.03);
        EXPECT_EQ(n.note.vel, 1.0f);
        EXPECT_EQ(n.note.start, 2);
    }
}

TEST(ChopArrange, RollSegments) {
    using R = std::vector<RollRun>;
    // Each run is start, step and count, and begins where the one before ends: 0 + 2 * 3 = 6, 6 +
    // 1 * 4 = 10, up to 14 + 0.125 * 16 = 16. The step halves from run to run until it reaches the
    // grid.
    EXPECT_EQ(roll_segments(16, 0.125), (R{{0, 2, 3}, {6, 1, 4}, {10, 0.5, 4}, {12, 0.25, 8}, {14, 0.125, 16}}));
    // Runs are laid out back from the end, so a remainder that fits no step is left silent at the
    // front. Here 8 * 0.25 fills 3.75 to 5.75 and 7 * 0.5 fills 0.25 to 3.75, leaving the first
    // quarter beat empty.
    EXPECT_EQ(roll_segments(5.75, 0.25), (R{{0.25, 0.5, 7}, {3.75, 0.25, 8}}));
    EXPECT_EQ(roll_segments(1.5, 0.125), (R{{0.0, 0.125, 12}}));
    // A length below one grid step has no room for a hit.
    EXPECT_TRUE(roll_segments(0.1, 0.125).empty());
    EXPECT_TRUE(roll_segments(std::nan(""), 0.125).empty());
}

// Six voiced chops of half a beat (0.25 s at 120 BPM), one phrase; the
// loudest makes the hook.
ChopSet six_chops(float pitch = 64.2f) {
    std::vector<ChopSlice> slices;
    for (std::uint32_t i = 0; i < 6; ++i)
        slices.push_back({1, pitch, i * 11025, (i + 1) * 11025, i == 2 ? 1.0f : 0.5f});
    ChopSet set = build_chops_from_slices(slices, 44100, 120);
    set.clarity.assign(6, 0.9f);
    return set;
}

ChopSectionRequest request(const ChopSet& set, std::string name, double length, double level) {
    ChopSectionRequest r;
    // The request keeps only a pointer, so the set must outlive it, and later changes to the set
    // are seen by the next arrange call.
    r.set = &set;
    r.section_name = std::move(name);
    r.length = length;
    r.level = level;
    r.seed = 7;
    r.settings.tuning = ChopTuning{1, 5, 1};
    return r;
}

// Starts are compared with a small tolerance because they may be sums of fractional steps.
bool has_start(const std::vector<Note>& notes, double beat) {
    return std::any_of(notes.begin(), notes.end(), [beat](const Note& n) { return std::abs(n.start - beat) < 1e-9; });
}

TEST(ChopArrange, EmptyInputsGiveEmptyParts) {
    const ChopSet empty;
    EXPECT_TRUE(arrange_vocal_chops(request(empty, "Chorus", 16, 1)).notes.empty());
    const ChopSet set = six_chops();
    EXPECT_TRUE(arrange_vocal_chops(request(set, "Chorus", 0.5, 1)).notes.empty());
    ChopSet still = six_chops();
    // The tempo is cleared after the build, so the set still has its chops but no usable tempo.
    still.tempo = 0;
    const ChopArrangement a = arrange_vocal_chops(request(still, "Chorus", 16, 1));
    EXPECT_TRUE(a.notes.empty());
    EXPECT_EQ(a.stutters, 0u);
}

TEST(ChopArrange, ShortBreakPlacesTheHookWordOnce) {
    const ChopSet set = six_chops();
    ASSERT_TRUE(set.hook_word);
    const ChopArrangement a = arrange_vocal_chops(request(set, "Bridge", 2, 0.3));
    ASSERT_EQ(a.notes.size(), 1u);  // each chop is its own word
    EXPECT_EQ(a.notes[0].start, 0);
    EXPECT_FLOAT_EQ(a.notes[0].vel, 0.65f);
    EXPECT_TRUE(a.doubles.empty());
    EXPECT_TRUE(a.sweep.empty());
    // Key mode 1 (the C major scale): 64.2 snaps to 64 and plays in tune.
    EXPECT_EQ(a.notes[0].key, 64);
    // A voiced note counts either as in tune or as retuned, so one note makes the sum 1.
    EXPECT_EQ(a.in_tune + a.retuned, 1u);
}

TEST(ChopArrange, PeakSectionStuttersRollsAndAvoidsKicks) {
    const ChopSet set = six_chops();
    ChopSectionRequest r = request(set, "Drop", 16, 1);
    r.settings.style = "dubstep";
    r.settings.density_scale = 1;
    r.settings.busyness_scale = 1;
    // Four bars with key 36 on beats 0 and 2 and key 38 on beats 1 and 3. Only the 36 hits are the
    // kicks that fills must avoid.
    for (double bar = 0; bar < 16; bar += 4)
        for (auto [beat, key] : {std::pair{0.0, 36}, {2.0, 36}, {1.0, 38}, {3.0, 38}}) {
            Note n;
            n.start = bar + beat;
            n.key = static_cast<std::uint8_t>(key);
            r.drums.push_back(n);
        }
    const ChopArrangement a = arrange_vocal_chops(r);
    EXPECT_EQ(a.stutters, 2u);  // the bar-2 stutter and the bar-3 roll
    // Bars count from 0, so bar 2 starts at beat 8 and its stutter fills beat 9 in quarter steps.
    // The roll in the next lines fills the last beat of bar 3, from 15, at the dubstep grid of
    // 0.125.
    for (double b : {9.0, 9.25, 9.5, 9.75}) EXPECT_TRUE(has_start(a.notes, b)) << b;
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(has_start(a.notes, 15 + k * 0.125)) << k;
    EXPECT_TRUE(a.opening_accent);
    // Fills never land on a kick (steps 0 and 8 of each bar).
    for (double hit : a.fill_hits) {
        const double in_bar = std::fmod(hit, 4.0);
        EXPECT_FALSE(std::abs(in_bar) < 1e-9 || std::abs(in_bar - 2) < 1e-9) << hit;
    }
    // Without this check the loop above would pass on a part with no fills at all.
    EXPECT_FALSE(a.fill_hits.empty());
    EXPECT_TRUE(std::is_sorted(a.notes.begin(), a.notes.end(),
                               [](const Note& x, const Note& y) { return x.start < y.start; }));
    for (const Note& n : a.notes) {
        EXPECT_EQ(n.lyric.front(), '@');
        EXPECT_GE(n.start, 0);
        // A start at exactly 16 would already belong to the next section.
        EXPECT_LT(n.start, 16);
    }
    // The same request gives the same part.
    const ChopArrangement again = arrange_vocal_chops(r);
    // The seed is part of the request, so no generator state may carry over from one call to the
    // next.
    EXPECT_EQ(again.notes, a.notes);
    EXPECT_EQ(again.doubles, a.doubles);
    EXPECT_EQ(again.fill_hits, a.fill_hits);
}

TEST(ChopArrange, LeadInRollGoesOnTheLastBarPlayed) {
    // The lead-in roll (half grid from beat 2) goes on the last bar the
    // pattern plays. A tail under half a bar is never played, so at 16.25
    // beats bar 3 is still the last bar; at 16.5 the half-bar tail is, and it
    // is too short for a roll, so bar 3 keeps its plain roll from beat 3.
    const ChopSet set = six_chops();
    for (const auto& [len, lead_in_roll] : std::vector<std::pair<double, bool>>{{16.0, true}, {16.25, true}, {16.5, false}}) {
        ChopSectionRequest r = request(set, "Drop", len, 1);
        r.settings.style = "dubstep";
        r.settings.density_scale = 1;
        r.settings.busyness_scale = 1;
        r.lead_in = true;
        const ChopArrangement a = arrange_vocal_chops(r);
        for (int k = 0; k < 32; ++k)
            if (lead_in_roll || k % 2 == 1) {
                // Even steps of the half grid can coincide with the plain roll, as 14 + 16 *
                // 0.0625 = 15. When no lead-in roll is expected, only the odd steps can prove its
                // absence.
                EXPECT_EQ(has_start(a.notes, 14 + k * 0.0625), lead_in_roll) << len << " " << k;
            }
        for (int k = 0; k < 8; ++k) EXPECT_TRUE(has_start(a.notes, 15 + k * 0.125)) << len << " " << k;
        r.lead_in = false;
        EXPECT_FALSE(has_start(arrange_vocal_chops(r).notes, 14.0625)) << len;
    }
}

TEST(ChopArrange, BuildUpBecomesARiser) {
    const ChopSet set = six_chops();
    ChopSectionRequest r = request(set, "Build", 16, 0.8);
    const ChopArrangement a = arrange_vocal_chops(r);
    // The checks below index from both ends of the sweep, so a short one must stop the test here.
    ASSERT_GE(a.sweep.size(), 4u);
    EXPECT_EQ(a.sweep.front(), (std::pair<double, float>{0, 0.0f}));
    // The sweep climbs to its peak of 0.9 just 0.02 beats before the end, then drops to 0 at beat
    // 16, so the effect does not stay open into the next section.
    EXPECT_NEAR(a.sweep[a.sweep.size() - 2].first, 15.98, 1e-12);
    EXPECT_EQ(a.sweep[a.sweep.size() - 2].second, 0.9f);
    EXPECT_EQ(a.sweep[1], (std::pair<double, float>{1.5, 0.15f}));
    EXPECT_EQ(a.sweep.back(), (std::pair<double, float>{16, 0.0f}));
    EXPECT_EQ(a.riser_gap, 0.5);
    ASSERT_FALSE(a.rolls.empty());
    const RollRun& last = a.rolls.back();
    // Start plus step times count is the end of the run, not its last hit. It falls at 16 - 0.5 =
    // 15.5, which leaves the riser gap silent.
    EXPECT_NEAR(last.start + last.step * static_cast<double>(last.count), 15.5, 1e-9);
    EXPECT_FALSE(a.notes.empty());
    // Riser mode 0: no riser, and without a lead-in no swell either.
    r.settings.riser_mode = 0;
    const ChopArrangement plain = arrange_vocal_chops(r);
    EXPECT_TRUE(plain.sweep.empty());
    EXPECT_TRUE(plain.rolls.empty());
}

TEST(ChopArrange, ReverseSwellEndsTheSectionBeforeAPeak) {
    ChopSet set = six_chops();
    // Two samples per frame for six chops of 11025 frames. The slicing call needs this audio to
    // fill the reversed copies, and it must run before the arrange call for a swell to be placed.
    std::vector<float> audio(2 * 6 * 11025, 0.1f);
    (void)chop_slice_positions(set, audio);
    ASSERT_FALSE(set.reversed.empty());
    ChopSectionRequest r = request(set, "Verse", 8, 0.5);
    r.settings.riser_mode = 0;
    r.lead_in = true;
    const ChopArrangement a = arrange_vocal_chops(r);
    EXPECT_EQ(a.reverse_swells, 1u);
    // Both start and length are matched, since a pattern note could also start at 7.5. The swell
    // lasts 0.5 and so ends exactly at beat 8.
    const auto swell = std::find_if(a.notes.begin(), a.notes.end(), [](const Note& n) {
        return std::abs(n.start - 7.5) < 1e-9 && std::abs(n.len - 0.5) < 1e-9;
    });
    ASSERT_NE(swell, a.notes.end());
    // It plays the reversed copy behind the vocal.
    const std::string from = "@" + std::to_string(set.reversed[0].start_frame) + ":";
    // The prefix includes the closing colon, so a longer frame number that begins with the same
    // digits does not match.
    EXPECT_EQ(swell->lyric.substr(0, from.size()), from);
    // Pattern off: only the swell.
    r.pattern_off = true;
    const ChopArrangement only = arrange_vocal_chops(r);
    ASSERT_EQ(only.notes.size(), 1u);
    EXPECT_EQ(only.reverse_swells, 1u);
}

TEST(ChopArrange, UnvoicedChopsSitOnKey60) {
    std::vector<ChopSlice> slices;
    for (std::uint32_t i = 0; i < 4; ++i) slices.push_back({0, 0, i * 11025, (i + 1) * 11025, 0.5f});
    const ChopSet set = build_chops_from_slices(slices, 44100, 120);
    ChopSectionRequest r = request(set, "Chorus", 8, 1);
    r.settings.tuning = ChopTuning{1, 5, 2};
    const ChopArrangement a = arrange_vocal_chops(r);
    ASSERT_FALSE(a.notes.empty());
    for (const Note& n : a.notes) {
        EXPECT_EQ(n.key, 60);
        // The text after the last colon is the retune in cents. It stays 0 even though the request
        // asks for full tuning.
        EXPECT_EQ(n.lyric.substr(n.lyric.rfind(':')), ":0");
    }
    EXPECT_TRUE(a.doubles.empty());
    EXPECT_EQ(a.unvoiced, a.notes.size());
}

TEST(ChopArrange, FarSectionEndsAreBounded) {
    const ChopSet set = six_chops();
    // Work must not grow with the requested length, so the arranger limits the section to
    // kMaxChopSectionBeats. The riser length gets the same treatment below with infinity.
    ChopSectionRequest r = request(set, "Chorus", 1e12, 1);
    const ChopArrangement a = arrange_vocal_chops(r);
    ASSERT_FALSE(a.notes.empty());
    EXPECT_LT(a.notes.back().start, kMaxChopSectionBeats);
    r.section_name = "Build";
    r.riser_length = std::numeric_limits<double>::infinity();
    const ChopArrangement b = arrange_vocal_chops(r);
    EXPECT_FALSE(b.rolls.empty());
    EXPECT_LE(b.sweep.back().first, kMaxChopSectionBeats);
}

// Sung notes may come without a place on the beat axis (NaN or infinite
// beats): such chops place no note, and every note the sections place lies
// inside the section.
TEST(ChopArrange, ChopsWithoutABeatPlaceNoNotes) {
    for (double beat : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const std::vector<ChopSlice> sung = {{1, 56.8f, 0, 1440, 0.5f}};
        ChopSet one = build_chops_from_slices(sung, 8000, 120);
        ChopSet six = six_chops();
        // The beat is overwritten after the build. This set loses its only chop, while the set of
        // six loses two and keeps four that can still be placed.
        one.chops[0].start_beat = beat;
        six.chops[1].start_beat = beat;
        six.chops[4].start_beat = beat;
        for (const ChopSet* set : {&one, &six})
            for (const char* name : {"Chorus", "Build", "Bridge", "Verse", "Drop", "Pre-Chorus"}) {
                // 6.5 beats is not a whole number of bars, so patterns, riser and swell also have
                // to cope with a cut-off last bar.
                ChopSectionRequest r = request(*set, name, 6.5, 0.6);
                r.lead_in = true;
                r.riser_length = 4;
                r.key_root = 200;
                r.settings.style = "all";
                r.settings.riser_mode = 1;
                r.settings.tuning.mode = 2;
                for (const Note& n : arrange_vocal_chops(r).notes)
                    EXPECT_TRUE(n.start >= 0 && n.start < r.length) << name << " " << beat << ": " << n.start;
            }
    }
}

}  // namespace
}  // namespace tovu::daw::chops
