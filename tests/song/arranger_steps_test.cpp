/*
 * Checks the arranger's queries, sorts and selections over parts, sections and notes. These are
 * addressed by index into parallel lists, so a result is often a list of indices whose order
 * matters as much as its content. The sort tests fix what happens on ties, NaN and signed zero,
 * and the selection tests fix which ranges include their end. The fixtures are constant, apart
 * from the index lists that the sorts rearrange in place and the one query struct that is changed
 * between cases.
 */
#include "song/arranger_steps.h"
#include "song/song_steps.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace tovu::song;
using tovu::music::PartRole;
using tovu::music::SongSection;
using tovu::music::TheoryNote;
using Order = std::vector<std::size_t>;

// Parts 0..5 are lead, chords, bass, arp, pad, drums in that order.
const std::vector<PartRole> kRoles = {0, 1, 2, 3, 4, 5};

TEST(ArrangerSteps, RhythmAndChorusTests) {
    const std::vector<std::size_t> none, melodic = {0, 1, 4}, with_bass = {0, 2};
    EXPECT_FALSE(any_rhythm_part(kRoles, none));
    EXPECT_FALSE(any_rhythm_part(kRoles, melodic));
    EXPECT_TRUE(any_rhythm_part(kRoles, with_bass));
    // Taken with the lists above, bass (2) and drums (5) count as rhythm, while lead, chords, pad
    // and the arp (3) do not.
    EXPECT_TRUE(part_is_rhythm(kRoles, 5));
    EXPECT_FALSE(part_is_rhythm(kRoles, 3));
    const std::vector<SongSection> sections = {{"verse", 0.4, 8}, {"chorus", 0.8, 8}, {"drop", 1, 8}};
    EXPECT_FALSE(section_is_chorus_like(sections, 0));
    EXPECT_TRUE(section_is_chorus_like(sections, 1));
    const ActivityGrid grid = {{1, 0, 1}, {0, 0, 0}};
    // The rows are parts and the columns sections, but grid_cell takes the section first: section
    // 2 of part 0 is the last cell of the first row.
    EXPECT_EQ(grid_cell(grid, 2, 0), 1);
    EXPECT_EQ(grid_cell(grid, 1, 0), 0);
}

TEST(ArrangerSteps, WhoMayComeBackAfterARest) {
    // Columns: played in 0, rests in 2 and 3.
    const ActivityGrid grid = {{1, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}};
    const std::vector<std::string> names = {"piano", "pad", "riser", "bass", "lead"};
    const std::vector<std::uint8_t> mask = {1, 1, 1, 1, 0};
    // The 2 and 3 are the sections a returning part must rest in. The struct points at grid, so
    // grid has to outlive it. The loop below overwrites masked and played_within for each case.
    ReturnTest t{&grid, 2, 3, names, false, mask, 2};
    // Part 2 played before and rests in both sections, so its name alone rules it out. Part 4 has
    // mask byte 0 and is refused only when masked is true, so the mask is ignored otherwise.
    struct Case {
        std::size_t part;
        bool masked;
        std::size_t within;
        bool want;
    } cases[] = {
        {0, false, 2, true},   // rested in both, played before
        {1, false, 2, false},  // never played
        {2, false, 2, false},  // a riser never comes back
        {3, false, 2, false},  // plays in section 2
        {4, false, 2, true},
        {4, true, 2, false},   // masked out
        {0, false, 0, false},  // no earlier sections to have played in
        {0, false, 9, true},   // a count past the row reads the whole row
    };
    for (const Case& c : cases) {
        t.masked = c.masked;
        t.played_within = c.within;
        EXPECT_EQ(part_can_return(t, c.part), c.want) << "part " << c.part << " within " << c.within;
    }
}

TEST(ArrangerSteps, PartOrdersByEnergyAndLayer) {
    // In kRoles a part's index equals its role, so each wanted list is also a ranking of roles.
    // Loud sections put bass and drums right after the lead, quiet ones put chords and pad there,
    // and the arp comes last in both. NaN takes the quiet order, as a comparison with it is false.
    struct Case {
        double energy;
        Order want;
    } cases[] = {
        {0.5, {0, 2, 5, 1, 4, 3}},  // exactly 0.5 is loud
        {0.9, {0, 2, 5, 1, 4, 3}},
        {0.49, {0, 1, 4, 2, 5, 3}},
        {std::numeric_limits<double>::quiet_NaN(), {0, 1, 4, 2, 5, 3}},
    };
    for (const Case& c : cases) {
        // The sort works in place, so the list is refilled for each case.
        Order parts = {5, 4, 3, 2, 1, 0};
        order_parts_by_energy(parts, kRoles, c.energy);
        EXPECT_EQ(parts, c.want) << c.energy;
    }
    // Two parts of one role: the lower index first by energy, input order by layer.
    const std::vector<PartRole> two_pads = {4, 0, 4};
    // The lead, index 1, moves to the front, and the pads follow as 0 and 2 although the input had
    // 2 first.
    Order by_energy = {2, 1, 0};
    order_parts_by_energy(by_energy, two_pads, 0.2);
    EXPECT_EQ(by_energy, (Order{1, 0, 2}));
    // By layer the pads come before the lead, and 2 stays ahead of 0, so this sort must be stable.
    Order by_layer = {2, 1, 0};
    order_parts_by_layer(by_layer, two_pads);
    EXPECT_EQ(by_layer, (Order{2, 0, 1}));
    // With one part of each role the layer order reads pad, chords, arp, lead, bass, drums.
    Order all = {0, 1, 2, 3, 4, 5};
    order_parts_by_layer(all, kRoles);
    EXPECT_EQ(all, (Order{4, 1, 3, 0, 2, 5}));
    Order empty;
    order_parts_by_layer(empty, kRoles);
    order_parts_by_energy(empty, kRoles, 1);
    EXPECT_TRUE(empty.empty());
}

TEST(ArrangerSteps, NoteOrders) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three notes start at 1 with keys 64, 60 and 60. By time the key breaks that tie first and
    // the input order second, which gives 3, 6, 0.
    const std::vector<TheoryNote> notes = {
        {1, 1, 0.5, 64}, {0.0, 1, 0.5, 67}, {-0.0, 1, 0.5, 67}, {1, 1, 0.5, 60}, {nan, 1, 0.5, 50},
        {-nan, 1, 0.5, 50}, {1, 1, 0.5, 60}};
    Order by_time = {0, 1, 2, 3, 4, 5, 6};
    order_notes_by_time(by_time, notes);
    // -NaN first, -0 before +0, equal starts by key, equal notes keep order, +NaN last.
    EXPECT_EQ(by_time, (Order{5, 2, 1, 3, 6, 0, 4}));
    // The start plays no part in this order: notes 4 and 5 share key 50 and keep their input
    // order, although sorting by time put 5 first.
    Order by_key = {0, 1, 2, 3, 4, 5, 6};
    order_notes_by_key(by_key, notes);
    EXPECT_EQ(by_key, (Order{4, 5, 3, 6, 0, 1, 2}));
}

}  // namespace

namespace {

using namespace tovu::song;

TEST(ArrangerSelections, GridAndLists) {
    const ActivityGrid grid = {{1, 0}, {0, 1}, {1, 1}};
    // The section comes first, then a half-open range of parts. That is why 2 to 2 below is empty
    // even though part 2 plays in section 0.
    EXPECT_EQ(parts_playing_in_section(grid, 0, 0, 3), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(parts_playing_in_section(grid, 1, 1, 3), (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(parts_playing_in_section(grid, 0, 2, 2).empty());
    const std::vector<tovu::music::PartRole> roles = {0, 2, 4, 5};  // lead, bass, pad, drums
    const std::vector<std::size_t> all = {0, 1, 2, 3}, reversed = {3, 2, 1, 0};
    EXPECT_EQ(rhythm_parts(all, roles), (std::vector<std::size_t>{1, 3}));
    // The result follows the order of the list passed in, not the part numbers.
    EXPECT_EQ(rhythm_parts(reversed, roles), (std::vector<std::size_t>{3, 1}));
    const std::vector<tovu::music::SongSection> sections = {
        {"intro", 0.2, 4}, {"chorus", 0.8, 8}, {"verse", 0.5, 8}, {"drop", 1, 8}};
    EXPECT_EQ(chorus_like_sections(sections, 0, 4), (std::vector<std::size_t>{1, 3}));
    // The end is excluded: 2 to 3 looks at the verse and stops before the drop at 3.
    EXPECT_EQ(chorus_like_sections(sections, 2, 3), std::vector<std::size_t>{});
    // Unlike the range above, this one includes both ends, so 2 to 2 gives one name and 1 to 3
    // gives three. A true last argument or a reversed range gives none.
    EXPECT_EQ(section_names_between(sections, 2, 2, false), (std::vector<std::string_view>{"verse"}));
    EXPECT_EQ(section_names_between(sections, 1, 3, false).size(), 3u);
    EXPECT_TRUE(section_names_between(sections, 1, 3, true).empty());
    EXPECT_TRUE(section_names_between(sections, 3, 1, false).empty());
    const std::vector<std::string> names = {"piano", "bass", "pad"};
    const std::vector<std::size_t> pick = {2, 0, 2};
    EXPECT_EQ(part_names_at(pick, names), (std::vector<std::string>{"pad", "piano", "pad"}));
    // The grid rows follow the part list, one byte per section.
    const ActivityGrid built = part_activity_grid(names, sections, 0, false);
    ASSERT_EQ(built.size(), 3u);
    for (const auto& row : built) {
        EXPECT_EQ(row.size(), sections.size());
        for (std::uint8_t b : row) EXPECT_LE(b, 1);
    }
}

TEST(ArrangerSelections, GathersAndPitchClasses) {
    const std::vector<tovu::music::TheoryNote> notes = {{0, 1, 0.5, 60}, {1, 1, 0.5, 64}, {2, 1, 0.5, 67}};
    // The gather functions return values in the order of this list, so the last note comes out
    // before the first.
    const std::vector<std::uint64_t> idx = {2, 0};
    EXPECT_EQ(keys_at_indices(notes, idx), (std::vector<std::uint8_t>{67, 60}));
    EXPECT_EQ(notes_at_indices(notes, idx)[0], notes[2]);
    const std::vector<std::uint8_t> triad = {0, 4, 7};
    // The root is added to each interval and wrapped at 12: 9 + 4 = 13 becomes 1, and 9 + 7 = 16
    // becomes 4.
    EXPECT_EQ(chord_pitch_classes(triad, 9), (std::vector<std::uint8_t>{9, 1, 4}));
    const std::vector<std::uint8_t> top = {127, 0, 60};
    EXPECT_EQ(pitch_classes_of_keys(top), (std::vector<std::uint8_t>{7, 0, 0}));
    std::vector<std::uint8_t> classes;
    for (std::uint8_t pc = 0; pc < 12; ++pc) classes.push_back(pc);
    // The twelve classes fill the octave from 55 to 66. Classes 0 to 6 sit at 60 plus the class,
    // and 7 to 11 at 48 plus the class, so 7 becomes 55.
    EXPECT_EQ(keys_in_middle_register(classes), (std::vector<std::uint8_t>{60, 61, 62, 63, 64, 65, 66, 55, 56, 57, 58, 59}));
    EXPECT_TRUE(keys_in_middle_register({}).empty());
    EXPECT_TRUE(chord_pitch_classes({}, 3).empty());
    const std::vector<tovu::daw::Note> project_notes = {{0, 1, 48}, {1, 1, 50}, {2, 1, 55}};
    EXPECT_EQ(note_keys_at_indices(project_notes, idx), (std::vector<std::uint8_t>{55, 48}));
    EXPECT_TRUE(note_keys_at_indices(project_notes, {}).empty());
}

TEST(ArrangerSelections, TilePatternCutsTheLastSlotAtTheSpanEnd) {
    const std::vector<std::pair<std::uint8_t, tovu::music::ChordQuality>> pattern = {{0, 0}, {5, 1}, {7, 2}};
    // Slot k starts at k times 2.0. Slot 3 starts at 6 and is cut from 2 to 1 by the end at 7. The
    // pattern has three entries, so slot 3 wraps round to entry 0.
    const auto slots = tile_pattern(pattern, 0, 4, 2.0, 7.0);
    ASSERT_EQ(slots.size(), 4u);
    const double starts[] = {0, 2, 4, 6}, lengths[] = {2, 2, 2, 1};
    const std::uint8_t roots[] = {0, 5, 7, 0};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(slots[k].start, starts[k]) << k;
        EXPECT_EQ(slots[k].length, lengths[k]) << k;
        EXPECT_EQ(slots[k].root, roots[k]) << k;
        EXPECT_EQ(slots[k].quality, pattern[k % 3].second) << k;
    }
    // Slots start where asked; a NaN end keeps the slot length.
    const auto later = tile_pattern(pattern, 2, 3, 2.0, std::numeric_limits<double>::quiet_NaN());
    ASSERT_EQ(later.size(), 1u);
    // Slots are numbered from the start of the span, not from the first one requested, so slot 2
    // starts at 2 * 2.0 = 4 and takes the third entry, root 7.
    EXPECT_EQ(later[0].start, 4);
    EXPECT_EQ(later[0].length, 2);
    EXPECT_EQ(later[0].root, 7);
    EXPECT_TRUE(tile_pattern(pattern, 3, 3, 2.0, 7.0).empty());
}

TEST(ArrangerSelections, EntriesOfAClassByReferenceInTableOrder) {
    struct Entry {
        const char* name;
        PartRole role;
    };
    const std::vector<Entry> table = {{"a", 2}, {"b", 0}, {"c", 2}, {"d", 5}};
    const auto role_of = [](const Entry& e) { return e.role; };
    const auto bass = entries_of_class(std::span<const Entry>(table), 2, role_of);
    ASSERT_EQ(bass.size(), 2u);
    // The result holds pointers into the table, so the table must outlive it. Comparing addresses
    // tells a reference from an equal copy.
    EXPECT_EQ(bass[0], &table[0]);
    EXPECT_EQ(bass[1], &table[2]);
    EXPECT_TRUE(entries_of_class(std::span<const Entry>(table), 4, role_of).empty());
    EXPECT_TRUE(entries_of_class(std::span<const Entry>(), 2, role_of).empty());
}

}  // namespace
