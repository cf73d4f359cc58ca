/*
 * Checks the conversions of whole lists of effect slots, automation lanes and clips into name and
 * value pairs, JSON objects and project documents. Each test builds a small list, hands it to a
 * converter with an empty output vector, then checks the size before indexing into it. Document
 * results are also compared with the single-item converters, so the list and item forms must
 * agree.
 */
#include "daw/project/doc_lists.h"

#include <gtest/gtest.h>

#include "daw/project/convert.h"
#include "json/value.h"

namespace tovu::daw {
namespace {

FxSlot plain_slot(std::string name, OwnedParams params, bool bypass) {
    FxSlot s;
    s.name = std::move(name);
    s.params = std::move(params);
    s.bypass = bypass;
    return s;
}

TEST(DocLists, EffectSlots) {
    std::vector<FxSlot> slots;
    // "low" appears twice to tell the outputs apart: the pair list keeps both, the JSON object
    // only the later 0.75. The values are exact in binary, so they compare equal and print short.
    slots.push_back(plain_slot("EQ", {{"low", 0.25f}, {"gain", 0.5f}, {"low", 0.75f}}, true));
    slots.push_back(plain_slot("Empty", {}, false));

    std::vector<std::pair<std::string, std::vector<NamedValue>>> named;
    fx_slot_name_params(slots, named);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].first, "EQ");
    ASSERT_EQ(named[0].second.size(), 3u);  // in list order, duplicates kept
    EXPECT_EQ(named[0].second[2].first, "low");
    EXPECT_EQ(named[0].second[2].second, 0.75f);
    EXPECT_TRUE(named[1].second.empty());

    std::vector<json::Value> objects;
    fx_slot_bundle_objects(slots, objects);
    ASSERT_EQ(objects.size(), 2u);
    // Parameters by name in byte order, a later equal name winning.
    EXPECT_EQ(json::to_text(objects[0], json::Layout::Compact),
              R"({"bypass":true,"name":"EQ","params":{"gain":0.5,"low":0.75}})");
    // A slot without parameters still writes an empty "params" object rather than leaving the key
    // out.
    EXPECT_EQ(json::to_text(objects[1], json::Layout::Compact), R"({"bypass":false,"name":"Empty","params":{}})");

    std::vector<FxDoc> docs;
    fx_slots_to_docs(slots, docs);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0], fx_slot_to_doc(slots[0]));
    EXPECT_TRUE(docs[1].params.empty());
}

TEST(DocLists, ClipsAndLanes) {
    const std::vector<AutoLane> lanes = {{"cutoff", {{20, 0.5f}, {16, 1}}}, {"pan", {}}};
    std::vector<json::Value> objects;
    // Point times come out relative to the 16.0 passed in: 20 becomes 4.0 and 16 becomes 0.0. The
    // points stay in list order, even though the later time comes first here.
    auto_lane_bundle_objects(lanes, 16.0, objects);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(json::to_text(objects[0], json::Layout::Compact), R"({"param":"cutoff","points":[[4.0,0.5],[0.0,1.0]]})");
    EXPECT_EQ(json::to_text(objects[1], json::Layout::Compact), R"({"param":"pan","points":[]})");

    std::vector<AutoDoc> lane_docs;
    auto_lanes_to_docs(lanes, lane_docs);
    ASSERT_EQ(lane_docs.size(), 2u);
    EXPECT_EQ(lane_docs[0], auto_lane_to_doc(lanes[0]));

    std::vector<Clip> clips(2);
    clips[0].name = "a";
    // One default note, so the comparison with clip_to_doc covers a clip that has notes.
    clips[0].notes.push_back(Note{});
    clips[1].name = "b";
    std::vector<ClipDoc> clip_docs;
    clips_to_docs(clips, clip_docs);
    ASSERT_EQ(clip_docs.size(), 2u);
    EXPECT_EQ(clip_docs[0], clip_to_doc(clips[0]));
    EXPECT_EQ(clip_docs[1].name, "b");

    std::vector<ClipDoc> none;
    clips_to_docs({}, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace tovu::daw
