/*
 * Checks helpers that filter project lists in place and helpers that copy or pick fields into an
 * output vector. The filters drop matching items and keep the order of the rest. The builders
 * append, leaving what the output already held. Small local structs stand for routes, markers and
 * tracks, since the templates need only the named fields.
 */
#include "seqhelp/project_steps.h"

#include <bit>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct ProjectRoute {
    std::size_t from = 0, to = 0;
    std::string kind;
};
struct ProjectMarker {
    std::string name;
    double start = 0, end = 0;
};
struct ProjectTrack {
    bool muted = false, solo = false;
};

TEST(ProjectSteps, RoutesAndMarkers) {
    struct Case {
        std::vector<std::pair<std::size_t, std::size_t>> routes;
        std::size_t track;
        std::vector<std::pair<std::size_t, std::size_t>> kept;
    };
    const Case cases[] = {
        {{{0, 2}, {2, 1}, {1, 3}}, 2, {{1, 3}}},
        {{{2, 2}, {0, 1}}, 2, {{0, 1}}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<ProjectRoute> routes;
        for (auto [f, t] : c.routes) routes.push_back({f, t, "send"});
        routes_off_track(routes, c.track);
        std::vector<std::pair<std::size_t, std::size_t>> got;
        for (const ProjectRoute& r : routes) got.emplace_back(r.from, r.to);
        EXPECT_EQ(got, c.kept);
    }

    std::vector<ProjectMarker> markers{
        {"whole", 8, 16}, {"edges", 7.9999995, 16.0000005}, {"early", 7, 12}, {"late", 12, 20}, {"in", 9, 10}};
    markers_outside_span(markers, 8, 16);
    ASSERT_EQ(markers.size(), 2u);
    // Only markers lying wholly inside 8..16 are removed, with a tiny tolerance that catches
    // "edges". A marker that merely overlaps one side stays.
    EXPECT_EQ(markers[0].name + markers[1].name, "earlylate");
}

TEST(ProjectSteps, AudibleTracks) {
    const std::vector<ProjectTrack> tracks{{false, false}, {true, false}, {false, true}, {true, true}};
    std::vector<bool> none_soloed, some_soloed;
    const std::vector<ProjectTrack> unsoloed{{false, false}, {true, false}};
    audible_track_flags(std::span<const ProjectTrack>(unsoloed), false, none_soloed);
    EXPECT_EQ(none_soloed, (std::vector<bool>{true, false}));
    audible_track_flags(std::span<const ProjectTrack>(tracks), true, some_soloed);
    // The last track is both muted and soloed, and mute wins.
    EXPECT_EQ(some_soloed, (std::vector<bool>{false, false, true, false}));
}

TEST(ProjectSteps, CodeAndValueFilters) {
    std::vector<CodeRecord> codes{{1, 10}, {2, 20}, {1, 30}};
    codes_other_than(codes, 1);
    // Matching is on the first field here, but on the second field for the triples below, where 4
    // removes {2, 4, 2}.
    EXPECT_EQ(codes, (std::vector<CodeRecord>{{2, 20}}));
    std::vector<CodedTriple> triples{{1, 3, 1}, {2, 4, 2}};
    triples_other_than(triples, 4);
    EXPECT_EQ(triples, (std::vector<CodedTriple>{{1, 3, 1}}));
    std::vector<std::uint8_t> bytes{0, 5, 0, 6};
    bytes_other_than(bytes, 0);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{5, 6}));
    std::vector<std::uint32_t> values{0, 3, 9};
    values_below(values, 4);
    EXPECT_EQ(values, (std::vector<std::uint32_t>{0, 3}));
    // The bound is exclusive and the values are unsigned, so a bound of 0 empties the list.
    values_below(values, 0);
    EXPECT_TRUE(values.empty());

    std::vector<std::pair<std::string_view, int>> entries{{"a", 1}, {"ab", 2}, {"a", 3}};
    entries_not_named(entries, "a");
    // Names must match in full, so "ab" survives the removal of "a".
    EXPECT_EQ(entries, (std::vector<std::pair<std::string_view, int>>{{"ab", 2}}));

    std::vector<std::array<std::uint64_t, 3>> records{{1, 1, 7}, {2, 2, 7}, {3, 3, 8}, {4, 4, 7}};
    records_with_distinct_third_field(records);
    // Only neighbours are compared. The second 7 goes, but the last one stays because an 8 stands
    // between them, so a caller wanting unique values must sort first.
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1][0], 3u);

    std::vector<std::uint64_t> words{0, 1, 2, 3, 4};
    // The predicate says which words to keep, not which to remove.
    usable_chop_words(words, [](std::uint64_t w) { return w % 2 == 0; });
    EXPECT_EQ(words, (std::vector<std::uint64_t>{0, 2, 4}));
}

TEST(ProjectSteps, ReshapingAndBuilding) {
    std::vector<MetadataPair> copy{{"old", "x"}};
    metadata_pairs_cloned(std::vector<MetadataPair>{{"title", "Song"}, {"artist", "Me"}}, copy);
    // The old pair stays in front, as cloning appends instead of replacing.
    EXPECT_EQ(copy, (std::vector<MetadataPair>{{"old", "x"}, {"title", "Song"}, {"artist", "Me"}}));

    std::vector<std::uint64_t> firsts;
    first_words_of_pairs({{1, 2}, {3, 4}}, firsts);
    EXPECT_EQ(firsts, (std::vector<std::uint64_t>{1, 3}));
    std::vector<std::string> keyed;
    records_of_keyed_pairs<std::string>({{"a", 9}, {"b", 8}}, keyed);
    // Only the key of each pair is carried over; the template argument sets the record type built
    // from it.
    EXPECT_EQ(keyed, (std::vector<std::string>{"a", "b"}));

    std::array<std::uint64_t, 9> nine{};
    // The records hold raw 64-bit words, so the double's bit pattern is stored and the helper must
    // reinterpret it. A numeric conversion would not return 2.5.
    nine[3] = std::bit_cast<std::uint64_t>(2.5);
    std::vector<double> fourth;
    fourth_field_values(std::vector<std::array<std::uint64_t, 9>>{nine}, fourth);
    EXPECT_EQ(fourth, (std::vector<double>{2.5}));
    std::vector<std::uint64_t> last, third;
    last_field_values(std::vector<std::array<std::uint64_t, 4>>{{1, 2, 3, 4}}, last);
    third_field_values(std::vector<std::array<std::uint64_t, 3>>{{1, 2, 3}}, third);
    // Unlike the fourth field, these words are returned as plain integers.
    EXPECT_EQ(last, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(third, (std::vector<std::uint64_t>{3}));

    const EmptyTextRecord e = empty_text_record();
    EXPECT_TRUE(e.a.empty() && e.b.empty() && e.c.empty() && e.d.empty());
    EXPECT_EQ(e.n, 0u);
}

}  // namespace
}  // namespace tovu::seqhelp
