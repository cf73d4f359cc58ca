// Seed lists: the byte format at its limits, and signatures that cover every
// byte of the body.
#include <gtest/gtest.h>

#include "p2p/seed_list.h"

namespace tovu::p2p {
namespace {

// Filling the seed with a single value makes each identity repeatable, and different fills keep
// the authority's key apart from the peer's.
crypto::IdentityKeypair seed_identity(std::uint8_t fill) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    return crypto::qv_id_keypair(seed);
}

TEST(SeedList, EmptyAndFullListsRoundTrip) {
    auto authority = seed_identity(1);
    SeedList empty = seed_list_sign(3, 77, {}, authority);
    auto bytes = seed_list_to_bytes(empty);
    // With no entries the header takes 16 bytes, and the remaining 4627 belong to the signature.
    EXPECT_EQ(bytes.size(), 4643u);
    auto parsed = seed_list_parse(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, empty);
    EXPECT_TRUE(seed_list_verify(*parsed, authority.public_key).has_value());

    // 256 entries of 255-byte addresses: the largest list.
    auto peer = seed_identity(2);
    // Three labels of 63, one of 59 and three dots make 251 bytes; the port suffix brings the
    // address to 255, the most a one-byte length can state.
    std::string name = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                       std::string(59, 'd');  // 251 bytes, then ":123"
    std::vector<SeedEntry> entries(256, SeedEntry{name + ":123", peer.public_key});
    ASSERT_EQ(entries[0].address.size(), 255u);
    SeedList full = seed_list_sign(0, 1, entries, authority);
    auto full_bytes = seed_list_to_bytes(full);
    EXPECT_EQ(full_bytes.size(), kSeedListMaxBytes);
    auto full_parsed = seed_list_parse(full_bytes);
    ASSERT_TRUE(full_parsed.has_value());
    EXPECT_EQ(full_parsed->entries.size(), 256u);
    // One byte past a complete list must be refused, even when the list is already at its size
    // limit.
    full_bytes.push_back(0);
    EXPECT_FALSE(seed_list_parse(full_bytes).has_value());

    // 257 entries do not encode.
    entries.push_back(entries.back());
    EXPECT_FALSE(seed_list_encode_body(0, 1, entries).has_value());
}

TEST(SeedList, MalformedInputsAreRefused) {
    auto authority = seed_identity(1);
    auto peer = seed_identity(2);
    SeedList list = seed_list_sign(1, 5, {{"Peer.Lan:080", peer.public_key}}, authority);
    const auto good = seed_list_to_bytes(list);
    auto parsed = seed_list_parse(good);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->entries[0].address, "Peer.Lan:080");  // kept as written
    // The signature covers the encoded body, so parsing must not tidy addresses. Lowercasing the
    // name or turning 080 into 80 would change the signed bytes.
    EXPECT_EQ(seed_list_to_bytes(*parsed), good);

    auto changed = [&](std::size_t at, std::uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    // Fifteen bytes end inside the two-byte entry count at offsets 14 and 15.
    EXPECT_FALSE(seed_list_parse(std::vector<std::uint8_t>(good.begin(), good.begin() + 15)).has_value());
    EXPECT_FALSE(seed_list_parse(changed(0, 'X')).has_value());
    EXPECT_FALSE(seed_list_parse(changed(4, 0)).has_value());
    EXPECT_FALSE(seed_list_parse(changed(4, 2)).has_value());
    // A second entry would have to be read out of the signature, leaving too few bytes for a whole
    // one.
    EXPECT_FALSE(seed_list_parse(changed(14, 1 + 1)).has_value());  // two entries claimed
    auto n257 = changed(14, 1);
    // The count is stored low byte first, so 1 and 1 read as 1 + 256 = 257, one over the limit.
    n257[15] = 1;
    EXPECT_FALSE(seed_list_parse(n257).has_value());
    EXPECT_FALSE(seed_list_parse(changed(16, 0)).has_value());     // empty address
    EXPECT_FALSE(seed_list_parse(changed(17, 0xff)).has_value());  // not UTF-8
    EXPECT_FALSE(seed_list_parse(std::vector<std::uint8_t>(good.begin(), good.end() - 1)).has_value());
    auto longer = good;
    longer.push_back(0);
    EXPECT_FALSE(seed_list_parse(longer).has_value());

    // Any changed body or signature byte fails the signature.
    for (std::size_t at : {std::size_t{5}, std::size_t{6}, std::size_t{20}, good.size() - 1}) {
        auto b = good;
        b[at] ^= 1;
        auto p = seed_list_parse(b);
        // A flipped byte may already stop the parser, which is refusal enough. If it still parses,
        // as when offset 20 turns the "r" of "Peer" into "s", verification must fail.
        if (p) {
            EXPECT_FALSE(seed_list_verify(*p, authority.public_key).has_value()) << at;
        }
    }
    EXPECT_FALSE(seed_list_verify(*parsed, peer.public_key).has_value());
    EXPECT_FALSE(seed_list_verify(*parsed, std::vector<std::uint8_t>(100)).has_value());
    auto entries = seed_list_verify(*parsed, authority.public_key);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->at(0).identity, peer.public_key);

    SeedList bare = list;
    bare.entries[0].address = "1.2.3.4";  // no port
    // The encoder reports an address it cannot write by returning no bytes, not a partial list.
    EXPECT_TRUE(seed_list_to_bytes(bare).empty());
}

}  // namespace
}  // namespace tovu::p2p
