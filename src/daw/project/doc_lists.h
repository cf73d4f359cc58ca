// Lists of effect slots, clips and automation lanes converted element by
// element: to the saved document's records, to owned name and parameter
// copies, and to the JSON objects of a stems bundle's parameter file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "daw/project/doc.h"
#include "daw/project/model.h"
#include "json/value.h"

namespace tovu::daw {

// Owned (name, value) copies in list order.
std::vector<NamedValue> string_list_to_values(const OwnedParams& params);
void fx_slot_name_params(const std::vector<FxSlot>& slots,
                         std::vector<std::pair<std::string, std::vector<NamedValue>>>& out);
void fx_slots_to_docs(const std::vector<FxSlot>& slots, std::vector<FxDoc>& out);
void clips_to_docs(const std::vector<Clip>& clips, std::vector<ClipDoc>& out);
void auto_lanes_to_docs(const std::vector<AutoLane>& lanes, std::vector<AutoDoc>& out);

// {"bypass", "name", "params"}: the parameters by name in byte order, a
// later equal name winning.
json::Value fx_slot_bundle_object(const FxSlot& slot);
void fx_slot_bundle_objects(const std::vector<FxSlot>& slots, std::vector<json::Value>& out);
// {"param", "points"}: every point as [beat - offset, value].
json::Value auto_lane_bundle_object(const AutoLane& lane, double offset);
void auto_lane_bundle_objects(const std::vector<AutoLane>& lanes, const double& offset, std::vector<json::Value>& out);

}  // namespace tovu::daw
