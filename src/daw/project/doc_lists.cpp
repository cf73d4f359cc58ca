/*
 * Converts lists of effect slots, clips and automation lanes one element at a time, in list order.
 * The document side hands each element to a single-item converter, while the bundle side builds
 * JSON objects here. The functions with an out parameter append to it and do not clear it, so a
 * caller can gather several lists in one vector and must empty a reused one itself.
 */
#include "daw/project/doc_lists.h"

#include <map>

#include "daw/project/convert.h"

namespace tovu::daw {

// Copies duplicates as they are, unlike the bundle object, where equal names collapse into one.
std::vector<NamedValue> string_list_to_values(const OwnedParams& params) {
    std::vector<NamedValue> out;
    out.reserve(params.size());
    for (const OwnedParam& p : params) out.emplace_back(p.name, p.value);
    return out;
}

void fx_slot_name_params(const std::vector<FxSlot>& slots,
                         std::vector<std::pair<std::string, std::vector<NamedValue>>>& out) {
    for (const FxSlot& s : slots) out.emplace_back(s.name, string_list_to_values(s.params));
}

void fx_slots_to_docs(const std::vector<FxSlot>& slots, std::vector<FxDoc>& out) {
    for (const FxSlot& s : slots) out.push_back(fx_slot_to_doc(s));
}

void clips_to_docs(const std::vector<Clip>& clips, std::vector<ClipDoc>& out) {
    for (const Clip& c : clips) out.push_back(clip_to_doc(c));
}

void auto_lanes_to_docs(const std::vector<AutoLane>& lanes, std::vector<AutoDoc>& out) {
    for (const AutoLane& l : lanes) out.push_back(auto_lane_to_doc(l));
}

json::Value fx_slot_bundle_object(const FxSlot& slot) {
    // The map does both jobs, ordering the names and merging equal ones, so the order of the
    // slot's parameters does not show in the output.
    std::map<std::string, float> sorted;
    // Assignment through the index overwrites an earlier entry; emplace would keep the first value
    // instead.
    for (const OwnedParam& p : slot.params) sorted[p.name] = p.value;
    json::Value params = json::Value::object();
    for (const auto& [name, value] : sorted) params.members().emplace_back(name, json::Value::number(value));
    json::Value o = json::Value::object();
    // Members are appended in alphabetical order by hand, matching the sorted parameters. Keep a
    // new member in its place.
    o.members().emplace_back("bypass", json::Value::boolean(slot.bypass));
    o.members().emplace_back("name", json::Value::string(slot.name));
    o.members().emplace_back("params", std::move(params));
    return o;
}

void fx_slot_bundle_objects(const std::vector<FxSlot>& slots, std::vector<json::Value>& out) {
    for (const FxSlot& s : slots) out.push_back(fx_slot_bundle_object(s));
}

json::Value auto_lane_bundle_object(const AutoLane& lane, double offset) {
    json::Value points = json::Value::array();
    for (const AutoPoint& p : lane.points) {
        json::Value pair = json::Value::array();
        // With offset 8 a point at beat 12 is written at 4. Points before the offset are kept and
        // get negative beats.
        pair.push_back(json::Value::number(p.beat - offset));
        pair.push_back(json::Value::number(p.value));
        points.push_back(std::move(pair));
    }
    json::Value o = json::Value::object();
    o.members().emplace_back("param", json::Value::string(lane.param));
    o.members().emplace_back("points", std::move(points));
    return o;
}

void auto_lane_bundle_objects(const std::vector<AutoLane>& lanes, const double& offset, std::vector<json::Value>& out) {
    for (const AutoLane& l : lanes) out.push_back(auto_lane_bundle_object(l, offset));
}

}  // namespace tovu::daw
