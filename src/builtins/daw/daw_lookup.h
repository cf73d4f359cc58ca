// Finding the parts of a project that a command names: tracks, clips and
// notes by index argument, clips at a beat, tracks, parameters, lanes,
// routes and metadata by name. They run under the engine lock of the
// calling command and change nothing (except meta_put).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builtins/daw/daw_args.h"
#include "daw/param.h"
#include "daw/project/model.h"

namespace tovu::runtime {

// The track whose index is argument `i`, or null.
daw::Track* track_at(daw::Project& p, const DawArgs& a, std::size_t i = 0);
// The arrangement clip whose index is argument `i` (1 by default), or null.
daw::Clip* arg_clip_at(const DawArgs& a, std::vector<daw::Clip>& clips, std::size_t i = 1);
// The MIDI clip at track argument 0, clip argument 1, or null (audio clips
// are not found).
daw::Clip* midi_clip_arg(daw::Project& p, const DawArgs& a);
// The note whose index is argument `i` (2 by default) in a MIDI clip, or null.
daw::Note* note_at(const DawArgs& a, daw::Clip& clip, std::size_t i = 2);

// The first MIDI clip covering the beat, with the start widened and the end
// pulled in by 1e-9 beat.
std::optional<std::size_t> midi_clip_at_beat(const std::vector<daw::Clip>& clips, double beat);
// The same without tolerance.
std::optional<std::size_t> midi_clip_at_beat_exact(const std::vector<daw::Clip>& clips, double beat);

bool track_name_taken(const std::vector<daw::Track>& tracks, std::string_view name);
std::optional<std::size_t> track_index_by_name(const std::vector<daw::Track>& tracks, std::string_view name);
const daw::Track* audio_track_by_name(const std::vector<daw::Track>& tracks, std::string_view name);
// The first instrument track, not drums, whose lowered name contains the word.
std::optional<std::size_t> track_matching_word(const std::vector<daw::Track>& tracks, std::string_view word);
// The first drums track with a MIDI note of key 35 or 36.
std::optional<std::size_t> kick_track(const std::vector<daw::Track>& tracks);
std::optional<std::size_t> param_index_by_name(std::span<const daw::OwnedParam> params, std::string_view name);
std::optional<std::size_t> param_index_by_name(std::span<const daw::ParamView> params, std::string_view name);
std::optional<std::size_t> lane_index_by_param(const std::vector<daw::AutoLane>& lanes, std::string_view param);
std::optional<std::size_t> other_lane_with_param(const std::vector<daw::AutoLane>& lanes, std::string_view param,
                                                 std::size_t except);
std::optional<std::size_t> route_index_matching(const std::vector<daw::Route>& routes, daw::RouteKind kind,
                                                std::size_t from, std::size_t to);

using MetaList = std::vector<std::pair<std::string, std::string>>;
std::optional<std::string> meta_value(const MetaList& meta, std::string_view key);
void meta_put(MetaList& meta, std::string key, std::string value);

// "Lead" -> "Lead copy", then "Lead copy 2", "Lead copy 3", ...
std::string unique_copy_name(const std::vector<daw::Track>& tracks, std::string_view name);
// "0, 2,x,+3,-1,,7" -> 0, 2, 3, 7.
std::vector<std::size_t> index_list_from_text(std::string_view text);

}  // namespace tovu::runtime
