/*
 * Checks helpers from three headers that write into a vector or running position owned by the
 * caller. The text and result tests use a small variant type to see which kind of value comes out
 * and in what order. The timing tests pass a tempo rule in as a callback, then cover peaks of band
 * frames, byte blocks read as 16-bit samples, running block positions and keys folded onto a home
 * key.
 */
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "seqhelp/result_values.h"
#include "seqhelp/text_value_steps.h"
#include "seqhelp/timing_key_steps.h"

namespace tovu::seqhelp {
namespace {

// The defaulted equality compares every member, so the factories leave the unused ones at zero or
// empty; two values of one kind and content then match. The list member makes the type recursive.
struct LvValue {
    enum Kind { Number, Text, List };
    Kind kind = Number;
    double number = 0;
    std::string text;
    std::vector<LvValue> list;
    static LvValue num(double d) { return {Number, d, {}, {}}; }
    static LvValue str(std::string s) { return {Text, 0, std::move(s), {}}; }
    bool operator==(const LvValue&) const = default;
};

TEST(TextValueSteps, SyllablesGroupsAndTexts) {
    // Empty syllables are not counted, yet a word never counts less than 1: {"a", "", "b"} gives
    // 2, and both {} and {"", ""} give 1.
    const std::vector<Word> words = {{"a", "", "b"}, {}, {"", ""}, {"x"}};
    std::vector<std::uint64_t> counts;
    word_syllable_counts(words, counts);
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{2, 1, 1, 1}));

    const std::vector<std::string> table = {"la", "da", "di"};
    // Indices may repeat and are joined in the order given: 2, 0, 2 reads di, la, di.
    const std::vector<std::vector<std::uint64_t>> groups = {{2, 0, 2}, {}, {1, 9}};
    std::vector<std::string> joined;
    joined_group_texts(groups, table, joined);
    EXPECT_EQ(joined, (std::vector<std::string>{"diladi", "", "da"}));  // an index outside the table adds nothing

    // A number and a list both yield an empty text, and the "b" inside the list is not searched
    // for, so positions in the output still match the input.
    const std::vector<LvValue> values = {LvValue::str("a"), LvValue::num(1), LvValue{LvValue::List, 0, {}, {LvValue::str("b")}}};
    std::vector<std::string> texts;
    value_texts(values, texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "", ""}));
}

TEST(ResultValues, NamesAndScores) {
    const std::vector<std::pair<double, std::string>> ranked = {{0.125, "pad"}, {0.124, "bass"}, {-0.125, "x"}};
    std::vector<LvValue> both, names;
    // Names and scores alternate in one flat list, so three pairs make six values. Scores are
    // rounded to two decimals with halves going away from zero: 0.125 becomes 0.13 and -0.125
    // becomes -0.13.
    names_and_scores_as_values(ranked, both);
    EXPECT_EQ(both, (std::vector<LvValue>{LvValue::str("pad"), LvValue::num(0.13), LvValue::str("bass"), LvValue::num(0.12),
                                        LvValue::str("x"), LvValue::num(-0.13)}));
    names_as_values(ranked, 2, names);
    EXPECT_EQ(names, (std::vector<LvValue>{LvValue::str("pad"), LvValue::str("bass")}));
    names.clear();
    // A limit of 9 exceeds the three entries and is cut to the list's length.
    names_as_values(ranked, 9, names);
    EXPECT_EQ(names.size(), 3u);
    struct Lane {
        std::string param;
    };
    std::vector<LvValue> lanes;
    auto_lane_name_values(std::vector<Lane>{{"cutoff"}, {"pan"}}, lanes);
    EXPECT_EQ(lanes, (std::vector<LvValue>{LvValue::str("cutoff"), LvValue::str("pan")}));
}

// The tempo rule of the project's map, as the caller supplies it.
double lv_seconds(double tempo, const std::vector<std::pair<double, double>>& map, double a, double b) {
    // Written as a negated comparison so that a NaN bound returns 0 as well as an empty or
    // reversed span.
    if (!(a < b)) return 0;
    // The tempo at a is the last change at or before it, which relies on the map being sorted by
    // beat.
    double bpm = tempo;
    for (const auto& [beat, t] : map)
        if (beat <= a) bpm = t;
    double pos = a, s = 0;
    for (const auto& [beat, t] : map)
        if (beat > pos && beat < b) {
            // Time up to the change must be added at the old tempo before bpm is replaced. For
            // beats 0 to 4 this adds 2 * 60 / 120 = 1 second, and the return adds 2 * 60 / 60 = 2.
            s += (beat - pos) * 60 / bpm;
            bpm = t;
            pos = beat;
        }
    return s + (b - pos) * 60 / bpm;
}

TEST(TimingKeySteps, SpansInSeconds) {
    const std::vector<std::pair<double, double>> map = {{2, 60}};
    const auto seconds = [&](double a, double b) { return lv_seconds(120, map, a, b); };
    const std::vector<StartEndSpan> spans = {{0, 4}, {0, 2}, {2, 4}, {4, 4}, {5, 3}};
    std::vector<double> out;
    span_seconds(spans, seconds, out);
    EXPECT_EQ(out, (std::vector<double>{3, 1, 2, 0, 0}));
}

TEST(TimingKeySteps, BandsSamplesBlocksAndKeys) {
    BandFrame quiet{}, loud{};
    // The NaN sits between two real levels to show that it neither becomes the peak nor hides the
    // 2.0 after it.
    loud[3] = 0.5f;
    loud[7] = std::nanf("");
    loud[23] = 2.0f;
    const std::vector<BandFrame> frames = {quiet, loud};
    EXPECT_EQ(band_frames_peak(frames, 1e-9f), 2.0f);
    // With no frames, or silent ones, the floor is returned, so the result can serve as a divisor.
    EXPECT_EQ(band_frames_peak({}, 1e-9f), 1e-9f);
    EXPECT_EQ(band_frames_peak(std::vector<BandFrame>{quiet}, 1e-9f), 1e-9f);

    // The first two bytes of a chunk form a little-endian signed sample: 34 12 is 0x1234, or 4660,
    // and 00 80 is -32768. Further bytes in the chunk are skipped, an incomplete last chunk is
    // dropped, and a chunk size of 1 cannot hold a sample and gives nothing.
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::size_t chunk;
        std::vector<std::int16_t> want;
    } cases[] = {
        {{0x34, 0x12, 0xFF, 0xFF, 0x01}, 2, {4660, -1}},
        {{0x00, 0x80, 9, 0x01, 0x00, 9, 7}, 3, {-32768, 1}},
        {{1}, 2, {}},
        {{1, 2, 3}, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int16_t> out;
        sample_block_to_i16(c.bytes, c.chunk, out);
        EXPECT_EQ(out, c.want) << c.chunk;
    }

    struct Block {
        int unread = 0;
        double length = 0;
        std::uint64_t count = 0;
    };
    // The position is passed in and advanced by length * count per block: 0 + 4 * 2 is 8, + 3 * 1
    // is 11, + 4 * 4 is 27. It ends where a following block would start.
    double p = 0;
    std::vector<std::tuple<double, double, std::uint64_t>> starts;
    block_start_positions(std::vector<Block>{{0, 4, 2}, {0, 3, 1}, {0, 4, 4}}, p, starts);
    EXPECT_EQ(starts, (std::vector<std::tuple<double, double, std::uint64_t>>{{0, 4, 2}, {8, 3, 1}, {11, 4, 4}}));
    EXPECT_EQ(p, 27);

    struct Entry {
        std::string text;
        music::MusicKey key;
    };
    const music::MusicKey a_minor{1, 9};
    const std::vector<Entry> entries = {{"c", {0, 0}}, {"A", {0, 9}}, {"e", {1, 4}}, {"a", {1, 9}}, {"g", {0, 7}}};
    // C major is the relative and A major the parallel of A minor, so both take the home key; E
    // minor and G major keep theirs.
    const auto adopted = adopt_kin_keys(std::span<const Entry>(entries), a_minor, &Entry::key);
    const music::MusicKey want[] = {a_minor, a_minor, {1, 4}, a_minor, {0, 7}};
    ASSERT_EQ(adopted.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(adopted[i].key, want[i]) << entries[i].text;
        EXPECT_EQ(adopted[i].text, entries[i].text);
    }
}

}  // namespace
}  // namespace tovu::seqhelp
