#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "builtins/daw/store_table.h"

namespace {

using tovu::runtime::StoreTable;
using tovu::runtime::Value;

Value& put(StoreTable& t, const std::string& key, double v) {
    Value& slot = t.slot(key, [] { return Value::unit(); });
    slot = Value::number(v);
    return slot;
}

// Every key of `model` is found with its number and the count agrees; a
// key erased is found no more (a hole left in a run of probes would hide
// the keys after it).
void expect_same(StoreTable& t, const std::map<std::string, double>& model, const std::string& when) {
    ASSERT_EQ(t.size(), model.size()) << when;
    for (const auto& [k, v] : model) {
        const Value* found = t.find(k);
        ASSERT_NE(found, nullptr) << when << ": " << k;
        ASSERT_EQ(found->as_number(), v) << when << ": " << k;
    }
}

// Keys of a ledger's shape, put in, grown past several sizes, then erased
// in different orders and put back: the table answers as a map would.
TEST(StoreTable, AnswersAsAMapThroughGrowthAndErasure) {
    struct Case {
        int keys;
        int erase_step;  // every erase_step-th key goes, in rounds until none is left
    };
    const Case cases[] = {{1, 1}, {31, 2}, {32, 3}, {33, 1}, {200, 7}, {2000, 5}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.keys) + " keys, step " + std::to_string(c.erase_step);
        StoreTable t;
        std::map<std::string, double> model;
        for (int i = 0; i < c.keys; ++i) {
            const std::string k = (i % 2 ? "holder:B" : "fees:M") + std::to_string(i);
            put(t, k, i);
            model[k] = i;
        }
        expect_same(t, model, name + ", filled");
        // The same key again changes the value in its place, adds none.
        put(t, "fees:M0", -1);
        model["fees:M0"] = -1;
        expect_same(t, model, name + ", changed");
        EXPECT_FALSE(t.erase("absent")) << name;
        for (int round = 0; !model.empty(); ++round) {
            int at = 0;
            for (auto it = model.begin(); it != model.end(); ++at) {
                if (at % c.erase_step != round % c.erase_step) {
                    ++it;
                    continue;
                }
                EXPECT_TRUE(t.erase(it->first)) << name << ": " << it->first;
                EXPECT_EQ(t.find(it->first), nullptr) << name << ": " << it->first;
                it = model.erase(it);
            }
            expect_same(t, model, name + ", round " + std::to_string(round));
        }
        // Emptied, it takes keys again.
        put(t, "again", 3);
        model["again"] = 3;
        expect_same(t, model, name + ", refilled");
    }
}

// The empty key and keys of every length around the eight-byte steps of
// the hash are keys like any other.
TEST(StoreTable, KeysOfEveryShortLength) {
    StoreTable t;
    std::map<std::string, double> model;
    for (int len = 0; len <= 24; ++len)
        for (char c : {'a', 'b'}) {
            const std::string k(static_cast<std::size_t>(len), c);
            put(t, k, len * 2 + (c == 'b'));
            model[k] = len * 2 + (c == 'b');
        }
    // Keys of one length that differ in one byte only, at every place: the
    // bytes read past the last whole word all count.
    for (int len = 1; len <= 24; ++len)
        for (int at = 0; at < len; ++at) {
            std::string k(static_cast<std::size_t>(len), 'a');
            k[static_cast<std::size_t>(at)] = 'c';
            put(t, k, 1000 + len * 24 + at);
            model[k] = 1000 + len * 24 + at;
        }
    expect_same(t, model, "lengths 0-24");
}

// Keys kept in the entry and keys kept apart (the boundary lies at 31
// bytes) move when the table grows and when an erasure closes a hole:
// every key, of every length on both sides of the boundary, is still
// found with its own value afterwards, and one put again over the other
// kind's length takes its place.
TEST(StoreTable, KeysOnBothSidesOfTheInPlaceLengthMove) {
    StoreTable t;
    std::map<std::string, double> model;
    const std::size_t lengths[] = {0, 1, 15, 16, 17, 30, 31, 32, 33, 47, 64, 200};
    for (int i = 0; i < 3000; ++i) {
        const std::size_t len = lengths[static_cast<std::size_t>(i) % std::size(lengths)];
        std::string k = "amt:" + std::to_string(i) + ":";
        k.resize(std::max(len, k.size()), 'x');
        if (len < k.size() && len < 5) k = std::string(len, static_cast<char>('a' + i % 26));
        put(t, k, i);
        model[k] = i;
    }
    expect_same(t, model, "filled");
    int at = 0;
    for (auto it = model.begin(); it != model.end(); ++at) {
        if (at % 3 == 0) {
            EXPECT_TRUE(t.erase(it->first)) << it->first;
            it = model.erase(it);
        } else {
            ++it;
        }
    }
    expect_same(t, model, "a third erased");
    for (auto& [k, v] : model) {
        put(t, k, v + 0.5);
        v += 0.5;
    }
    expect_same(t, model, "changed in place");
}

}  // namespace
