/*
 * Feeds small literal lists to record helpers and compares the results with hand-worked answers.
 * The records are local structs, and several calls name the wanted field through a member pointer,
 * so the helpers under test work without knowing the record type. Shared themes are positions past
 * the end, order of the output and running totals handed in by the caller.
 */
#include "seqhelp/record_steps.h"

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct RangeEntry {
    std::string name;
    std::uint64_t low = 0, high = 0;
};

struct CountedRecord {
    std::string name;
    std::uint32_t count = 0;
};

struct EventNote {
    double start = 0;
    bool operator==(const EventNote&) const = default;
};

TEST(RecordSteps, PositionsAndRanges) {
    // The result holds the positions themselves, not what they point at: with size 3, position 5
    // is dropped while 0 and 2 stay in their given order.
    EXPECT_EQ(valid_positions({0, 5, 2}, 3), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(valid_positions({0, 1}, 0), (std::vector<std::size_t>{}));

    const std::vector<RangeEntry> entries{{"low", 0, 9}, {"high", 10, 19}};
    struct Case {
        std::uint64_t value;
        std::optional<std::string> want;
    };
    // Both bounds belong to the range: 9 still falls in 0..9, 10 opens the next entry and 19
    // closes it, while 20 lies past both and gives no entry.
    const Case cases[] = {{10, "high"}, {9, "low"}, {0, "low"}, {19, "high"}, {20, std::nullopt}};
    for (const Case& c : cases) {
        const auto found = first_entry_covering(entries, c.value);
        EXPECT_EQ(found ? std::optional<std::string>(found->name) : std::nullopt, c.want) << c.value;
    }

    const std::vector<RangeEntry> list{{"a", 1, 2}, {"b", 3, 4}};
    EXPECT_EQ(value_with_entry_field(1, 7.5, std::span<const RangeEntry>(list), &RangeEntry::name),
              std::make_optional(std::make_pair(7.5, std::string("b"))));
    // Position 2 equals the list size, so it is the first invalid one and yields no pair.
    EXPECT_EQ(value_with_entry_field(2, 7.5, std::span<const RangeEntry>(list), &RangeEntry::name), std::nullopt);

    // Output follows the order of the positions and repeats are kept: 1, 1, 0 gives b, b, a.
    const std::vector<std::size_t> at{1, 1, 0, 4};
    const auto picked = records_at_positions(std::span<const std::size_t>(at), std::span<const RangeEntry>(list));
    ASSERT_EQ(picked.size(), 3u);  // the position past the end is passed over
    EXPECT_EQ(picked[0].name + picked[1].name + picked[2].name, "bba");
}

TEST(RecordSteps, CountsAndFilters) {
    const std::vector<std::array<std::uint8_t, 3>> items{{0, 0, 119}, {0, 0, 120}, {9, 9, 0}};
    // The second argument is a starting total. Third bytes 119 and 0 count and 120 does not, so 10
    // + 2 = 12.
    EXPECT_EQ(count_low_third_byte(items, 10), 12u);
    // The flag values are summed, not merely tested for nonzero: 1 + (1 + 0 + 1 + 2) = 5, where
    // counting nonzero entries would give 4.
    EXPECT_EQ(count_set_flags(std::vector<std::uint8_t>{1, 0, 1, 2}, 1), 5u);
    EXPECT_EQ(count_set_flags({}, 3), 3u);

    // The record type is spelled out because a braced list gives template deduction nothing to
    // work from.
    const auto kept = records_with_nonzero_count<CountedRecord>({{"a", 0}, {"b", 2}, {"c", 0}, {"d", 1}},
                                                                &CountedRecord::count);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name + kept[1].name, "bd");
}

TEST(RecordSteps, Reshaping) {
    EXPECT_EQ(second_texts({{"a", "b"}, {"c", "d"}}), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ((first_members<int, std::string>({{1, "x"}, {2, "y"}})), (std::vector<int>{1, 2}));
    const auto swapped = texts_last<int>({{"kick", 1}, {"snare", 2}});
    ASSERT_EQ(swapped.size(), 2u);
    EXPECT_EQ(swapped[1], (std::pair<int, std::string>{2, "snare"}));
    const std::vector<int> items{4, 5};
    const auto named = items_with_name(std::span<const int>(items), "bus");
    EXPECT_EQ(named[1], (std::pair<int, std::string>{5, "bus"}));

    std::vector<int> fronts;
    std::vector<char> backs;
    const std::vector<std::pair<int, char>> pairs{{1, 'a'}, {2, 'b'}};
    split_pairs(std::span<const std::pair<int, char>>(pairs), fronts, backs);
    EXPECT_EQ(fronts, (std::vector<int>{1, 2}));
    EXPECT_EQ(backs, (std::vector<char>{'a', 'b'}));

    using Event = std::variant<EventNote, int>;
    const std::vector<EventNote> notes{{1.0}, {2.5}};
    const auto events = notes_as_events<Event>(std::span<const EventNote>(notes));
    ASSERT_EQ(events.size(), 2u);
    // Index 0 shows that the note landed in the variant's first alternative, which the get below
    // relies on.
    EXPECT_EQ(events[1].index(), 0u);
    EXPECT_EQ(std::get<0>(events[1]).start, 2.5);
}

}  // namespace
}  // namespace tovu::seqhelp
