// The small utilities beside the vocal tools: genre test, safe and numbered
// names, frame loudness, windows, magnitudes, key offsets and note lists.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "daw/project/model.h"
#include "daw/vocal/pitch_track.h"
#include "daw/vocal/vocal_utils.h"

namespace {

using namespace tovu::daw;
using namespace tovu::daw::vocal;

TEST(VocalUtils, DanceGenresAreWholeAndCaseSensitive) {
    for (const char* g : {"trap", "house", "deep house", "drum and bass", "hyperpop", "acid techno"}) EXPECT_TRUE(is_dance_genre(g)) << g;
    // The name is compared as it stands: a capital, a trailing space, an ampersand for "and" or a
    // missing last letter is enough for a refusal. Callers have to pass the exact spelling.
    for (const char* g : {"House", "trap ", "drum & bass", "", "rock", "techn"}) EXPECT_FALSE(is_dance_genre(g)) << g;
}

TEST(VocalUtils, SafeNamesKeepLettersAndNumbersOfEveryScript) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Some literals are split before a letter because a hex escape takes in as many hex digits as
    // follow it: without the gap, the b after the euro sign would become part of the last byte. A
    // rejected character gives one underscore however many bytes it has, while bytes that form no
    // character give one apiece, so the cut pair at the end of the last case yields two.
    const Case cases[] = {
        {"My Song (take 2)!", "My_Song__take_2__"},
        {"caf\xc3\xa9 \xea\xb0\x80", "caf\xc3\xa9_\xea\xb0\x80"},            // é and 가 stay
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},  // CJK letters
        {"\xd9\xa3\xc2\xbd\xe2\x85\xa2", "\xd9\xa3\xc2\xbd\xe2\x85\xa2"},  // Arabic-Indic 3, one half, Roman III
        {"\xce\xa9\xd0\x96\xc3\x9f", "\xce\xa9\xd0\x96\xc3\x9f"},            // Greek, Cyrillic, sharp s
        {"a\xe2\x82\xac" "b", "a_b"},                                         // euro sign
        {"a\xe2\x80\x94" "b", "a_b"},                                         // em dash
        {"a\xc2\xa0" "b", "a_b"},                                             // no-break space
        {"a\xe3\x80\x80" "b", "a_b"},                                         // ideographic space
        {"a\xf0\x9f\x8e\xb5" "b", "a_b"},                                     // musical note emoji
        {"a\xc2\xab" "b\xc2\xbb", "a_b_"},                                    // guillemets
        {"../../etc/passwd", "______etc_passwd"},
        {"a\\b:c\x01" "d", "a_b_c_d"},
        {"a\xff" "b\xe2\x82", "a_b__"},                                       // stray and cut bytes
    };
    for (const Case& c : cases) EXPECT_EQ(safe_name(c.in), c.out) << c.in;
    EXPECT_EQ(safe_name(std::string(50, 'a')), std::string(40, 'a'));
    // Forty characters, not bytes.
    std::string korean;
    for (int i = 0; i < 45; ++i) korean += "\xea\xb0\x80";
    // A Hangul syllable takes three bytes here, so forty of them are 120 bytes. A limit of 40
    // bytes would have cut the fourteenth syllable after its first byte.
    EXPECT_EQ(safe_name(korean), korean.substr(0, 120));
}

TEST(VocalUtils, NumberedNames) {
    // A name that occurs once stays bare, while a repeated one is numbered from its first
    // occurrence on. The number for the first "lead" thus depends on a later entry, so the whole
    // list has to be known before any name is written.
    EXPECT_EQ(numbered_names({"lead", "bass", "lead"}), (std::vector<std::string>{"lead 1", "bass", "lead 2"}));
    EXPECT_TRUE(numbered_names({}).empty());
}

TEST(VocalUtils, AnyPitchedBetween) {
    const std::vector<float> v{0, 0, 110, 0};
    // Both ends are inclusive, so the range from 2 to 2 still looks at one frame.
    EXPECT_TRUE(any_pitched_between(v, 2, 2));
    EXPECT_TRUE(any_pitched_between(v, 0, 3));
    EXPECT_FALSE(any_pitched_between(v, 0, 1));
    EXPECT_FALSE(any_pitched_between(v, 3, 2));  // j below i
    // An end far past the last frame is allowed and stops at the end of the list; frame 3 itself
    // is unpitched.
    EXPECT_FALSE(any_pitched_between(v, 3, 99));
}

TEST(VocalUtils, FrameRmsSpans) {
    std::vector<float> x(10);
    // The samples are 0, 1, 2 and so on, so spans of equal length at different positions differ in
    // loudness and an offset by one shows up.
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = static_cast<float>(k);
    auto rms = [&](std::size_t from, std::size_t to) {
        double sq = 0.0;
        for (std::size_t k = from; k < to; ++k) sq += x[k] * x[k];
        return static_cast<float>(std::sqrt(sq / static_cast<double>(to - from)));
    };
    // step 4, length 3: frame 2 starts at 8 - 2 = 6 after, 8 - 1 = 7 around.
    EXPECT_FLOAT_EQ(frame_rms_after(x, 4, 3, 2), rms(6, 9));
    EXPECT_FLOAT_EQ(frame_rms_around(x, 4, 3, 2), rms(7, 10));
    // Frame 0 would start at 0 - 2, before the signal. The start is held at 0 and the span keeps
    // its full length of 3.
    EXPECT_FLOAT_EQ(frame_rms_after(x, 4, 3, 0), rms(0, 3));
    // The span would run from 12 - 3 = 9 to 15, but just sample 9 exists. The mean is taken over
    // the samples present, so the result is 9 and is not thinned out by the missing five.
    EXPECT_FLOAT_EQ(frame_rms_around(x, 4, 6, 3), rms(9, 10));  // cut at the end
    EXPECT_EQ(frame_rms_after(x, 4, 3, 9), 0.0f);                // empty span
    // A length of zero gives 0 and not the NaN of dividing zero by zero.
    EXPECT_EQ(frame_rms_after(x, 4, 0, 1), 0.0f);
}

TEST(VocalUtils, HannAndMagnitudes) {
    // Both indices are inclusive, so 0 to 4095 is the whole window.
    const std::vector<float> w = hann_4096(0, 4095);
    ASSERT_EQ(w.size(), 4096u);
    EXPECT_EQ(w[0], 0.0f);
    // The peak falls exactly on sample 2048, so the window is periodic with a divisor of 4096.
    // With 4095 the peak would lie between two samples.
    EXPECT_FLOAT_EQ(w[2048], 1.0f);
    EXPECT_FLOAT_EQ(w[1024], 0.5f);
    EXPECT_EQ(hann_4096(1024, 1024), std::vector<float>{w[1024]});
    // Lists of unequal length are read up to the shorter one: 3 and 4 give 5, 5 and 12 give 13,
    // and the lone 1 is dropped.
    EXPECT_EQ(magnitudes(std::vector<float>{3, 5, 1}, std::vector<float>{4, 12}), (std::vector<float>{5, 13}));
    // With three channels the first two are averaged and the third is ignored: (1 + 3) / 2 = 2 and
    // (5 + 7) / 2 = 6. The seventh sample starts a frame that is not complete and is left out.
    EXPECT_EQ(mono_of_frames(std::vector<float>{1, 3, 9, 5, 7, 9, 1}, 3), (std::vector<float>{2, 6}));
}

TEST(VocalUtils, NearestKeepsTheFirstOfEqualDistances) {
    EXPECT_TRUE(nearest_to(10, 9, 12));
    EXPECT_FALSE(nearest_to(10, 12, 9));
    // At equal distance the answer is false in both directions. That makes the function a valid
    // strict ordering for std::min_element, which then keeps the earlier of two equals: 11 comes
    // before 9 in the list below.
    EXPECT_FALSE(nearest_to(10, 8, 12));
    EXPECT_FALSE(nearest_to(10, 12, 8));
    const std::vector<double> xs{12, 8, 11, 9};
    const auto best = std::min_element(xs.begin(), xs.end(), [](double a, double b) { return nearest_to(10, a, b); });
    EXPECT_EQ(*best, 11);
}

TEST(VocalUtils, PitchClassOffsetInKey) {
    struct Case {
        std::uint8_t key_mode, tonic, mode;
        int pc, want;
    };
    const Case cases[] = {
        {1, 9, 0, 0, 0},   // A minor against major: C is the relative tonic
        {1, 9, 1, 0, 3},   // against minor: C is 3 above A
        {0, 0, 1, 9, 0},   // C major against minor: A is the relative tonic
        {0, 0, 0, 6, -6},  // a tritone goes down
        {0, 0, 0, 5, 5},
        {0, 2, 0, 1, -1},
    };
    // The offset is folded into the range from -6 to 5. C above A, for instance, is 0 - 9 = -9,
    // and adding 12 gives 3.
    for (const Case& c : cases) EXPECT_EQ(pitch_class_offset_in_key(c.key_mode, c.tonic, c.mode, c.pc), c.want);
}

TEST(VocalUtils, NormalizeChroma) {
    std::array<double, 12> c{};
    // A chroma of zeros comes back unchanged, since dividing by its sum would give NaN.
    EXPECT_EQ(normalize_chroma(c), c);
    c[0] = 1, c[7] = 3;
    const auto n = normalize_chroma(c);
    // The divisor is the sum, 1 + 3 = 4, and not the largest value, so the results add up to 1.
    EXPECT_EQ(n[0], 0.25);
    EXPECT_EQ(n[7], 0.75);
}

TEST(VocalUtils, NoteSummariesRoundTrip) {
    Note a;
    a.start = 1.5, a.len = 0.5, a.vel = 0.7f, a.key = 64, a.pan = 0.3f, a.lyric = "la";
    const std::vector<Note> notes{a};
    // A summary carries start, length, velocity and key. Pan and lyric are set above to show that
    // they are lost on the way back.
    const auto s = note_vel_summaries(notes);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].start, 1.5);
    EXPECT_EQ(s[0].length, 0.5);
    EXPECT_EQ(s[0].velocity, 0.7f);
    EXPECT_EQ(s[0].key, 64);
    const auto back = notes_from_event_slice(s);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].start, 1.5);
    EXPECT_EQ(back[0].key, 64);
    EXPECT_EQ(back[0].pan, 0.0f);  // defaults, not the source note's
    EXPECT_EQ(back[0].cutoff, 0.5f);
    EXPECT_EQ(back[0].reso, 0.5f);
    EXPECT_TRUE(back[0].lyric.empty());
}

TEST(VocalUtils, TrackTheoryNotesClipAfterClip) {
    Track t;
    Clip c1;
    c1.start = 4, c1.len = 2;
    Note n;
    n.start = 0.5, n.len = 5, n.key = 60;
    // The push copies n, so n can be changed for the second clip without touching the note already
    // stored.
    c1.notes.push_back(n);
    Clip c2;
    c2.start = 0, c2.len = 4;
    n.start = 1, n.len = 1, n.key = 62;
    c2.notes.push_back(n);
    // Note times are relative to their clip and become track times: 4 + 0.5 = 4.5. The first note
    // would last until 9.5 but its clip ends at 6, which leaves 1.5. The result follows the order
    // of the clips and not time, so the note at 4.5 comes before the one at 1.0.
    t.clips = {c1, c2};
    const auto notes = track_theory_notes(t);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].start, 4.5);
    EXPECT_EQ(notes[0].length, 1.5);  // cut at the clip's end
    EXPECT_EQ(notes[1].start, 1.0);
    EXPECT_EQ(notes[1].key, 62);
}

}  // namespace
