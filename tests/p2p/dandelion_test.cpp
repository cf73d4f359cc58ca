// The Dandelion relay decisions, the seen ring, the embargo table and the
// random draws they use.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "p2p/dandelion.h"
#include "p2p/keyed_hash.h"
#include "p2p/random_draw.h"

namespace tovu::p2p {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Writes the number into the first four bytes, low byte first, and leaves the rest zero, so
// different numbers give different ids.
MessageId dl_id(std::uint32_t n) {
    MessageId id{};
    for (int i = 0; i < 4; ++i) id[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    return id;
}

// Fixes the epoch at 600 seconds. No `source` means the message was created locally, and `p` is
// the chance that a relayed one stays on the stem. Tests about time pass `now` themselves, so they
// need no waiting.
RelayDecision dl_relay(DandelionState& st, std::uint32_t id, std::optional<std::uint64_t> source,
                       const std::vector<std::uint64_t>& candidates, double p = 0.9,
                       Clock::time_point now = Clock::now()) {
    return dandelion_relay(st, dl_id(id), source, candidates, 600s, p, now);
}

TEST(Dandelion, DuplicatesAndTheSeenRing) {
    DandelionState st = dandelion_new();
    EXPECT_EQ(dl_relay(st, 1, std::nullopt, {5}).kind, RelayDecision::Kind::Stem);
    // The first relay call itself recorded the id, so asking again is enough to get Duplicate.
    EXPECT_EQ(dl_relay(st, 1, std::nullopt, {5}).kind, RelayDecision::Kind::Duplicate);
    dandelion_mark_fluffed(st, dl_id(2));
    EXPECT_EQ(dl_relay(st, 2, std::nullopt, {5}).kind, RelayDecision::Kind::Duplicate);
    // After 100000 newer ids the oldest is forgotten.
    for (std::uint32_t i = 3; i < 3 + kDandelionSeenMax - 1; ++i) dandelion_mark_fluffed(st, dl_id(i));
    EXPECT_EQ(st.seen.size(), kDandelionSeenMax);
    // The lookup set and the order list must shrink together, or an id could be forgotten in one
    // and kept in the other.
    EXPECT_EQ(st.seen_order.size(), kDandelionSeenMax);
    // Id 1 counts as new and is stored again, which pushes out id 2. Id 3 is therefore still held
    // for the next check.
    EXPECT_NE(dl_relay(st, 1, std::nullopt, {5}).kind, RelayDecision::Kind::Duplicate);
    EXPECT_EQ(dl_relay(st, 3, std::nullopt, {5}).kind, RelayDecision::Kind::Duplicate);
}

TEST(Dandelion, StemChoices) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> source;
        std::vector<std::uint64_t> candidates;
        double p;
        RelayDecision::Kind want;
    };
    // The probability matters only for relayed messages: a local one takes the stem even at 0 if a
    // peer exists. A message is not sent back to its source, so when that is the only peer it is
    // fluffed.
    const Case cases[] = {
        {"local message with an outbound peer", std::nullopt, {4}, 0.0, RelayDecision::Kind::Stem},
        {"local message without outbound peers", std::nullopt, {}, 0.9, RelayDecision::Kind::Fluff},
        {"relayed at probability 1", 9, {4}, 1.0, RelayDecision::Kind::Stem},
        {"relayed at probability 0", 9, {4}, 0.0, RelayDecision::Kind::Fluff},
        {"the only outbound peer is the source", 4, {4}, 1.0, RelayDecision::Kind::Fluff},
        {"probability above 1 is clamped", 9, {4}, 7.0, RelayDecision::Kind::Stem},
    };
    for (const Case& c : cases) {
        // The choice is random, so one pass could succeed by luck. Each round takes a new state,
        // since id 1 would otherwise be a duplicate.
        for (int round = 0; round < 20; ++round) {
            DandelionState st = dandelion_new();
            EXPECT_EQ(dl_relay(st, 1, c.source, c.candidates, c.p).kind, c.want) << c.name;
        }
    }
}

TEST(Dandelion, RoutesStayWithinAnEpochAndChangeWithThePeers) {
    DandelionState st = dandelion_new();
    const auto t0 = Clock::now();
    std::set<std::uint64_t> used;
    // Probability 1 rules out a random fluff, so each decision carries a peer to compare.
    const RelayDecision first = dl_relay(st, 1, 7, {1, 2, 3}, 1.0, t0);
    ASSERT_EQ(first.kind, RelayDecision::Kind::Stem);
    // Two of the three candidates are picked for the epoch, and a source is then tied to one of
    // them.
    EXPECT_EQ(st.stem_peers.size(), 2u);
    for (std::uint32_t i = 2; i < 30; ++i) {
        const RelayDecision d = dl_relay(st, i, 7, {1, 2, 3}, 1.0, t0 + 1s);
        EXPECT_EQ(d.peer, first.peer);  // same source, same epoch, same peers
    }
    // A stem peer leaving forces a new choice and forgets the routes.
    std::vector<std::uint64_t> others;
    for (std::uint64_t p : {1, 2, 3})
        if (p != first.peer) others.push_back(p);
    // The peer in use is missing from the candidates, which forces a new choice although the 600
    // seconds have not passed.
    const RelayDecision after = dl_relay(st, 100, 7, others, 1.0, t0 + 2s);
    ASSERT_EQ(after.kind, RelayDecision::Kind::Stem);
    EXPECT_NE(after.peer, first.peer);
    // The one route is that of source 7, made anew after the old ones were dropped.
    EXPECT_EQ(st.routes.size(), 1u);
    // The epoch running out chooses again as well.
    dl_relay(st, 101, 7, others, 1.0, t0 + 700s);
    EXPECT_EQ(*st.epoch_start, t0 + 700s);
}

TEST(Dandelion, Embargoes) {
    DandelionState st = dandelion_new();
    auto payload = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2});
    const auto t0 = Clock::now();
    EXPECT_TRUE(dandelion_embargo_insert(st, dl_id(1), EmbargoEntry{t0 + 1s, payload, 20}));
    EXPECT_TRUE(dandelion_embargo_insert(st, dl_id(2), EmbargoEntry{t0 + 5s, payload, 21}));
    EXPECT_TRUE(dandelion_take_expired(st, t0).empty());
    // A deadline counts as reached at its exact moment. Taking an entry also removes it from the
    // table.
    auto due = dandelion_take_expired(st, t0 + 1s);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].kind, 20);
    // Marking fluffed cancels the other.
    dandelion_mark_fluffed(st, dl_id(2));
    EXPECT_TRUE(dandelion_take_expired(st, t0 + 10s).empty());
    // The table is empty at this point, one entry taken and one cancelled, so exactly
    // kDandelionEmbargoMax inserts succeed.
    for (std::uint32_t i = 0; i < kDandelionEmbargoMax; ++i)
        ASSERT_TRUE(dandelion_embargo_insert(st, dl_id(1000 + i), EmbargoEntry{t0, payload, 20}));
    EXPECT_FALSE(dandelion_embargo_insert(st, dl_id(5), EmbargoEntry{t0, payload, 20}));
    // A full map refuses a replacement too: the held entry keeps its deadline.
    EXPECT_FALSE(dandelion_embargo_insert(st, dl_id(1000), EmbargoEntry{t0 + 10s, payload, 21}));
    const auto all = dandelion_take_expired(st, t0);
    EXPECT_EQ(all.size(), kDandelionEmbargoMax);
    // Kind 21 was offered only in the refused replacement, so finding it here would mean the
    // refusal had still changed the held entry.
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const EmbargoEntry& e) { return e.kind == 20; }));
}

TEST(RandomDraw, DurationsStayWithinTheirBounds) {
    for (int i = 0; i < 2000; ++i) {
        const auto d = random_duration_between(5s, 30s);
        EXPECT_GE(d, 5s);
        EXPECT_LE(d, 30s);
        // The count is in nanoseconds, so a multiple of 1000000 is a whole millisecond.
        EXPECT_EQ(d.count() % 1000000, 0);  // whole milliseconds
    }
    // With the bounds reversed the first argument is returned, so the result never falls below the
    // requested minimum.
    EXPECT_EQ(random_duration_between(30s, 5s), 30s);
    EXPECT_EQ(random_duration_between(1500ms, 1500ms), 1500ms);
    std::set<std::uint64_t> seen;
    // 400 draws make a missing value practically impossible: the chance is about 3 x (2/3)^400.
    for (int i = 0; i < 400; ++i) seen.insert(random_below(3));
    EXPECT_EQ(seen, (std::set<std::uint64_t>{0, 1, 2}));
    // A bound of 0 has no valid result below it; 0 is returned in place of a division by zero.
    EXPECT_EQ(random_below(0), 0u);
}

TEST(KeyedHash, SipHashVectorsAndFreshKeys) {
    // The reference vectors: key 00..0f, messages 00..(n-1).
    const std::array<std::uint64_t, 2> key = {0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
    std::vector<std::uint8_t> msg;
    EXPECT_EQ(siphash24(key, msg), 0x726fdb47dd0e0e31ull);
    // SipHash works in 8-byte words. 15 bytes are one full word and a 7-byte tail, the longest
    // tail there is; the 16th byte completes the second word and leaves the tail empty.
    for (std::uint8_t i = 0; i < 15; ++i) msg.push_back(i);
    EXPECT_EQ(siphash24(key, msg), 0xa129ca6149be45e5ull);
    msg.push_back(15);
    EXPECT_EQ(siphash24(key, msg), 0x3f2acc7f57c29bdbull);
    // Two tables hash the same text differently.
    KeyedHash a, b;
    EXPECT_NE(a.key, b.key);
    // A view and a string with the same text must hash alike, or a table could not be searched by
    // view for a key stored as a string.
    EXPECT_EQ(a(std::string_view("ip:1.2.3.4")), a(std::string("ip:1.2.3.4")));
}

}  // namespace
}  // namespace tovu::p2p
