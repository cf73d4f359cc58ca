/*
 * Checks helpers that turn records, names and numbers into answer values or finished text lines.
 * Templates that build answers are run with a small local value type, and with json::Value in one
 * case, so both conversions are covered without a workstation. Text results are compared whole,
 * which fixes separators, padding and the number of decimals.
 */
#include "seqhelp/command_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "json/value.h"

namespace tovu::seqhelp {
namespace {

// A stand-in for the workstation's answer value.
struct AnswerValue {
    bool is_text = false;
    double number = 0;
    std::string text;
    // Fills the fields in declaration order, so moving a member would break both factories.
    static AnswerValue num(double d) { return {false, d, {}}; }
    static AnswerValue str(std::string s) { return {true, 0, std::move(s)}; }
};

struct AnswerInstrument {
    // Knows a single parameter, so any other name takes the fallback path of the caller.
    std::optional<float> get_param(std::string_view name) const {
        if (name == "cutoff") return 0.25f;
        return std::nullopt;
    }
};

TEST(CommandLines, ValueLists) {
    const std::string texts[] = {"pop", "trance"};
    const auto strings = texts_to_daw_strings<AnswerValue>(std::span<const std::string>(texts));
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_TRUE(strings[1].is_text);
    EXPECT_EQ(strings[1].text, "trance");

    struct Row {
        std::string_view name;
        int tempo;
    };
    const Row rows[] = {{"house", 124}};
    EXPECT_EQ(song_genre_names<AnswerValue>(std::span<const Row>(rows))[0].text, "house");

    const std::string names[] = {"cutoff", "missing"};
    const AnswerInstrument inst;
    const auto with = instrument_param_values<AnswerValue>(names, &inst);
    EXPECT_EQ(with[0].number, 0.25);
    // A parameter the instrument lacks is reported as -1, and so is each one when there is no
    // instrument.
    EXPECT_EQ(with[1].number, -1.0);
    // The instrument type is spelled out because nullptr gives the compiler nothing to deduce it
    // from.
    for (const AnswerValue& v : instrument_param_values<AnswerValue, AnswerInstrument>(names, nullptr))
        EXPECT_EQ(v.number, -1.0);

    const std::pair<double, double> pairs[] = {{1, 2}, {3, 4}};
    const auto flat = number_pairs_to_daw_numbers<AnswerValue>(pairs);
    ASSERT_EQ(flat.size(), 4u);
    // Each pair is laid out first number, then second, so index 2 is the start of the second pair.
    EXPECT_EQ(flat[2].number, 3.0);

    const std::string_view words[] = {"a", "b"};
    const auto json = texts_to_json_strings<json::Value>(std::span<const std::string_view>(words),
                                                         [](std::string_view w) { return w; });
    ASSERT_EQ(json.size(), 2u);
    EXPECT_TRUE(json[0].is_string());
    EXPECT_EQ(json[1].as_string(), "b");
}

TEST(CommandLines, RoundedNumbers) {
    struct Case {
        double in;
        double out;
    };
    // Values near a half go either way: 0.0005 and 1.0025 go up while 0.5005 goes down. None of
    // them is exact in binary, so a change to the arithmetic can tip them.
    const Case cases[] = {{0.12345, 0.123}, {0.0005, 0.001}, {0.5005, 0.5}, {1.0025, 1.003}, {2.5, 2.5}, {-0.12351, -0.124}};
    for (const Case& c : cases) EXPECT_EQ(round_to_thousandths(c.in), c.out) << c.in;
    const double neg = round_to_thousandths(-0.0004);
    EXPECT_EQ(neg, 0.0);
    EXPECT_TRUE(std::signbit(neg));  // a negative zero
    const double in[] = {0.12345};
    EXPECT_EQ(rounded_daw_numbers<AnswerValue>(in)[0].number, 0.123);
}

TEST(CommandLines, WidenedFloatNumbers) {
    // A float has 24 significant bits, so 16777217 (2 to the 24th plus 1) is already 16777216
    // before the helper sees it.
    const float in[] = {0.1f, -2.5f, 16777217.0f};
    const auto got = f32_to_daw_numbers<AnswerValue>(in);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].number, static_cast<double>(0.1f));  // widened, not re-rounded to 0.1
    EXPECT_NE(got[0].number, 0.1);
    EXPECT_EQ(got[1].number, -2.5);
    EXPECT_EQ(got[2].number, 16777216.0);
    EXPECT_TRUE(f32_to_daw_numbers<AnswerValue>(std::span<const float>{}).empty());
}

TEST(CommandLines, TextLines) {
    const MedleySpan spans[] = {{"verse", 0, 16.5}};
    // Whole beats print without a decimal point, while 16.5 keeps its fraction.
    EXPECT_EQ(medley_span_lines(spans), std::vector<std::string>{"0:16.5:verse"});

    // The decimals differ by column: five for the first four, then 4, 4, 3, 4 and 3. Distinct
    // values show any column out of place.
    const VocalNoteRecord note{1, 2, 3, 4, 5, 6, 7, 8, 0.12345};
    EXPECT_EQ(vocal_note_csv_lines(std::span(&note, 1)),
              std::vector<std::string>{"1.00000,2.00000,3.00000,4.00000,5.0000,6.0000,7.000,8.0000,0.123"});

    const PresetEntryLine presets[] = {{"Piano", 0, 5}, {"Kit", 128, 25}};
    // Both numbers are padded with zeros to three digits.
    EXPECT_EQ(soundfont_preset_lines(presets), (std::vector<std::string>{"000:005  Piano", "128:025  Kit"}));

    const TextPairView pairs[] = {{"tempo", "120"}, {"key", ""}};
    // An empty value keeps its separator or brackets.
    EXPECT_EQ(key_value_lines(pairs), (std::vector<std::string>{"tempo=120", "key="}));
    EXPECT_EQ(name_detail_lines(pairs), (std::vector<std::string>{"tempo (120)", "key ()"}));

    // 0.505f is a little below 0.505.
    const LabelledValue values[] = {{"drive", 0.505f}, {"mix", 1.0f}, {"gain", 0.125f}};
    // 0.125 is an exact tie and goes to the even digit, giving 0.12 and not 0.13.
    EXPECT_EQ(labelled_value_lines(values),
              (std::vector<std::string>{"\"drive\": 0.50", "\"mix\": 1.00", "\"gain\": 0.12"}));

    const std::pair<std::string_view, std::uint64_t> counts[] = {{"kick", 3}, {"snare", 1}, {"hat", 0}};
    // The multiplier appears only above 1, so a count of 0 looks the same as 1 here;
    // count_name_lines shows the number in each case.
    EXPECT_EQ(named_count_lines(counts), (std::vector<std::string>{"kick x3", "snare", "hat"}));
    EXPECT_EQ(count_name_lines(counts), (std::vector<std::string>{"3 kick", "1 snare", "0 hat"}));

    const std::pair<float, float> numbers[] = {{0.1f, 2.0f}, {-1.5f, 1e10f}};
    // Floats print with the fewest digits that identify them, 0.1 rather than its widened value,
    // and large ones without an exponent.
    EXPECT_EQ(number_pair_lines(numbers), (std::vector<std::string>{"0.1:2", "-1.5:10000000000"}));
    const float four[] = {0.5f, 1.0f / 3.0f};
    EXPECT_EQ(four_decimal_texts(four), (std::vector<std::string>{"0.5000", "0.3333"}));

    EXPECT_EQ(countdown_dots(0, 3), (std::vector<std::string>{"\u25CF", "\u25CF", "\u25CF"}));
    // An empty or reversed range gives no dots.
    EXPECT_TRUE(countdown_dots(2, 2).empty());
    EXPECT_TRUE(countdown_dots(3, -1).empty());
}

TEST(CommandLines, HarmonyLabels) {
    // The first number selects the wording. For kind 0 the second sets the interval: -2, two steps
    // down, reads as a third below.
    const music::HarmonyVoice voices[] = {{0, -2, 0}, {2, 0, 0}, {3, 0, 0}};
    EXPECT_EQ(harmony_line_labels(voices),
              (std::vector<std::string>{"third below", "chord root bass", "counter line"}));
}

TEST(CommandLines, PhonemesTablesAndParams) {
    const std::string words[] = {"", "hm", "la"};
    // Answers only for "la", so the search has to pass both the empty word and one without
    // phonemes.
    const auto phonemes = [](const std::string& w, std::uint8_t) { return w == "la" ? std::string("l a") : std::string(); };
    EXPECT_EQ(first_word_phonemes(words, 0, phonemes), "l a");
    EXPECT_EQ(first_word_phonemes(std::span(words, 2), 0, phonemes), std::nullopt);

    struct Channel {
        bool present;
        std::uint8_t channel;
    };
    const Channel channels[] = {{true, 2}, {false, 3}};
    // An absent channel keeps its place with an empty table, so results still line up with the
    // channels. The present one passes 2 to the callback and gets two entries of 10.
    const auto tables = chip_channel_tables(std::span<const Channel>(channels), 10,
                                            [](int settings, std::uint8_t c) {
                                                return std::vector<std::uint32_t>(c, static_cast<std::uint32_t>(settings));
                                            });
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], (std::vector<std::uint32_t>{10, 10}));
    EXPECT_TRUE(tables[1].empty());

    // The numbers are value, minimum and maximum: 500 in 0 to 1000 becomes 0.5, and values outside
    // the range are clamped to 0 or 1. NaN passes through, so callers must expect it.
    const ParamRange params[] = {{"cut", 500, 0, 1000}, {"low", -5, 0, 10}, {"high", 20, 0, 10}, {"nan", NAN, 0, 1}};
    const auto list = normalised_param_list(params);
    EXPECT_EQ(list[0], (std::pair<std::string, float>{"cut", 0.5f}));
    EXPECT_EQ(list[1].second, 0.0f);
    EXPECT_EQ(list[2].second, 1.0f);
    EXPECT_TRUE(std::isnan(list[3].second));
}

}  // namespace
}  // namespace tovu::seqhelp
