/*
 * Checks small conversions that turn a list of records, pairs, views or bytes into another list,
 * mostly one output per input in the same order. Some results own their data and some borrow it
 * from the input, which decides how long the input must live. The remaining tests pin bit-level
 * results such as sign flips, UTF-8 bytes and negative zero, and a lookup of ids across two lists.
 */
#include "seqhelp/field_copies.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu::seqhelp {
namespace {

TEST(FieldCopies, EmptyInputsGiveEmptyLists) {
    EXPECT_TRUE(section_name_views({}).empty());
    EXPECT_TRUE(section_bar_counts({}).empty());
    EXPECT_TRUE(medley_span_ranges({}).empty());
    EXPECT_TRUE(medley_span_views({}).empty());
    EXPECT_TRUE(text_views_to_texts({}).empty());
    EXPECT_TRUE(punctuation_trimmed_views({}).empty());
    EXPECT_TRUE(sign_biased_pairs({}).empty());
    EXPECT_TRUE(tagged_text_copies({}).empty());
    EXPECT_TRUE(named_value_widths({}).empty());
    EXPECT_TRUE(negated_point_values({}).empty());
    EXPECT_TRUE(f32_copies({}).empty());
    EXPECT_TRUE(entries_with_empty_lists<int>({}).empty());
    using Triple = std::array<std::uint64_t, 3>;
    EXPECT_TRUE(referenced_triples<Triple>({}).empty());
    // The text starts non-empty to show that the conversion appends: with no input bytes, what was
    // there stays.
    std::string text = "x";
    latin1_bytes_to_text({}, text);
    EXPECT_EQ(text, "x");
}

TEST(FieldCopies, SectionAndSpanColumns) {
    const music::SongSection sections[] = {{"intro", 0.2, 8}, {"drop", 1.0, 16}};
    EXPECT_EQ(section_name_views(sections), (std::vector<std::string_view>{"intro", "drop"}));
    EXPECT_EQ(section_bar_counts(sections), (std::vector<std::uint32_t>{8, 16}));
    const MedleySpan spans[] = {{"a", 0, 4}, {"b", 4, 12}};
    EXPECT_EQ(medley_span_ranges(spans), (std::vector<std::pair<double, double>>{{0, 4}, {4, 12}}));
    const std::vector<MedleySpanView> views = medley_span_views(spans);
    EXPECT_EQ(views[1], (MedleySpanView{"b", 4, 12}));
    // Equal pointers prove that the view refers to the name inside spans, so spans must outlive
    // views.
    EXPECT_EQ(views[1].name.data(), spans[1].name.data());  // borrowed, not copied
}

TEST(FieldCopies, PunctuationTrim) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // Trimming works from both ends inwards and stops at the first other character, so the comma
    // in "a,b" stays. A string of nothing but commas shrinks to an empty view, and '!' is not in
    // the trimmed set.
    const Case cases[] = {
        {"hello,", "hello"}, {";.,drop;.,", "drop"}, {",,,", ""}, {"a,b", "a,b"},
        {"caf\u00e9.", "caf\u00e9"}, {"", ""}, {"!hey", "!hey"},
    };
    for (const Case& c : cases) {
        // The span covers the one view in this row, so the result has one element to compare.
        const std::vector<std::string_view> out = punctuation_trimmed_views(std::span(&c.in, 1));
        EXPECT_EQ(out[0], c.out) << c.in;
    }
}

TEST(FieldCopies, BitFlipsAndBytes) {
    const std::pair<std::uint32_t, std::int32_t> pairs[] = {{1, -1}, {2, 0}, {3, INT32_MIN}, {4, INT32_MAX}};
    // Flipping the top bit makes unsigned order match signed order: INT32_MIN becomes 0, -1
    // becomes 0x7FFFFFFF, 0 becomes 0x80000000 and INT32_MAX becomes 0xFFFFFFFF. The first member
    // of each pair passes through unchanged.
    EXPECT_EQ(sign_biased_pairs(pairs), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                            {1, 0x7FFFFFFFu}, {2, 0x80000000u}, {3, 0u}, {4, 0xFFFFFFFFu}}));

    // Bytes from 0x80 up become two UTF-8 bytes: 0xE9 turns into C3 A9 and 0x80 into C2 80, while
    // 'a' stays one byte. The text can therefore grow by more than the input length.
    const std::uint8_t latin[] = {'a', 0xE9, 0xFF, 0x80};
    std::string text = ">";
    latin1_bytes_to_text(latin, text);
    EXPECT_EQ(text, ">a\xC3\xA9\xC3\xBF\xC2\x80");

    const std::pair<std::uint32_t, float> points[] = {{1, 0.0f}, {2, 1.5f}, {3, NAN}};
    const auto negated = negated_point_values(points);
    // Negating 0.0 must give -0.0, which compares equal to 0.0, so the sign bit is read instead.
    // Computing 0 - x would lose it.
    EXPECT_TRUE(std::signbit(negated[0].second));
    EXPECT_EQ(negated[1].second, -1.5f);
    EXPECT_TRUE(std::isnan(negated[2].second));

    // Index 0 means byte 64, so this 66-byte buffer has two readable bytes, and indices 2 and 3
    // yield 0 instead of reading past the end.
    std::vector<std::uint8_t> buffer(66, 0);
    buffer[64] = 7;
    buffer[65] = 9;
    EXPECT_EQ(buffer_bytes_after_64(0, 4, buffer), (std::vector<std::uint8_t>{7, 9, 0, 0}));
    EXPECT_EQ(buffer_bytes_after_64(1, 3, buffer), (std::vector<std::uint8_t>{9, 0}));
    EXPECT_EQ(buffer_bytes_after_64(0, 2, std::vector<std::uint8_t>(10, 1)), (std::vector<std::uint8_t>{0, 0}));  // short buffer
    EXPECT_TRUE(buffer_bytes_after_64(3, 3, buffer).empty());
}

TEST(FieldCopies, CopiesAndWidths) {
    const std::pair<std::uint8_t, std::string_view> tagged[] = {{3, "pad"}};
    EXPECT_EQ(tagged_text_copies(tagged), (std::vector<std::pair<std::uint8_t, std::string>>{{3, "pad"}}));
    const std::string_view views[] = {"x", ""};
    EXPECT_EQ(text_views_to_texts(views), (std::vector<std::string>{"x", ""}));
    const std::pair<std::string_view, float> named[] = {{"gain", 0.1f}};
    // 0.1f widened to double is not the double 0.1, so the expected value has to go through float
    // as well.
    EXPECT_EQ(named_value_widths(named)[0], static_cast<double>(0.1f));
    EXPECT_EQ(f32_copies(std::vector<float>{1.0f, 2.0f}), (std::vector<float>{1.0f, 2.0f}));

    const std::pair<std::uint64_t, int> keyed[] = {{5, 0}, {9, 1}};
    EXPECT_EQ(keyed_pair_values<int>(keyed), (std::vector<std::uint64_t>{5, 9}));
    const std::array<std::uint64_t, 2> keys[] = {{1, 2}};
    const auto entries = entries_with_empty_lists<double>(keys);
    EXPECT_EQ(entries[0].first, (std::array<std::uint64_t, 2>{1, 2}));
    EXPECT_TRUE(entries[0].second.empty());
    const std::array<std::uint64_t, 3> t{1, 2, 3};
    // The same triple is referenced twice and both copies are kept, so duplicates are not merged.
    const std::array<std::uint64_t, 3>* refs[] = {&t, &t};
    using Triple = std::array<std::uint64_t, 3>;
    EXPECT_EQ(referenced_triples<Triple>(refs).size(), 2u);
}

TEST(FieldCopies, UnlistedIds) {
    struct Rec {
        std::uint64_t id;
    };
    // An id counts as listed when it is in first or among the ids read from records: 3 is found
    // through the callback, while 4 and 5 are in neither. An empty id list has nothing unlisted
    // and gives false.
    const std::uint64_t first[] = {1, 2};
    const Rec records[] = {{3}};
    const auto id = [](const Rec& r) { return r.id; };
    struct Case {
        std::vector<std::uint64_t> ids;
        bool unlisted;
    };
    const Case cases[] = {{{1, 3, 2}, false}, {{1, 4}, true}, {{}, false}, {{5}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(has_unlisted_id(std::span<const std::uint64_t>(c.ids), first, std::span<const Rec>(records), id),
                  c.unlisted);
}

}  // namespace
}  // namespace tovu::seqhelp
