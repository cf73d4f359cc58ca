// The saved form of a live project: every record of the document made from
// the model. Paths are copied as they are; the save rewrites them in the
// document only.
#pragma once

#include "daw/project/doc.h"
#include "daw/project/model.h"

namespace tovu::daw {

ProjectDoc project_to_doc(const Project& p);
TrackDoc track_to_doc(const Track& t);
ClipDoc clip_to_doc(const Clip& c);
NoteDoc note_to_doc(const Note& n);
FxDoc fx_slot_to_doc(const FxSlot& s);
AutoDoc auto_lane_to_doc(const AutoLane& l);
RouteDoc route_to_doc(const Route& r);

// The instrument kinds whose text query "config" the document keeps.
bool kind_keeps_config(std::string_view kind);

}  // namespace tovu::daw
