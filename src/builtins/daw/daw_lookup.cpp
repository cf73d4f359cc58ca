/*
 * Linear searches over the lists of a project, answering null or nullopt when nothing fits, so a
 * command has a single result to test. Index lookups share the bounds check in at_index; the
 * others take the first match in list order. Pointers lead into the project's own vectors, so they
 * last only until that list is resized or reordered. Names compare exactly, except in
 * track_matching_word.
 */
#include "builtins/daw/daw_lookup.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "text/text_case.h"
#include "text/ascii_trim.h"

namespace tovu::runtime {

namespace {

// The index is compared at 64 bits and narrowed only afterwards, so a huge value cannot wrap into
// range where size_t is smaller. An empty list gives null for every index.
template <class T>
T* at_index(std::vector<T>& list, std::uint64_t i) {
    return i < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace

daw::Track* track_at(daw::Project& p, const DawArgs& a, std::size_t i) { return at_index(p.tracks, arg_usize(a, i)); }

daw::Clip* arg_clip_at(const DawArgs& a, std::vector<daw::Clip>& clips, std::size_t i) {
    return at_index(clips, arg_usize(a, i));
}

// A bad track index, a bad clip index and an audio clip all give null, so the caller cannot tell
// these cases apart.
daw::Clip* midi_clip_arg(daw::Project& p, const DawArgs& a) {
    daw::Track* t = track_at(p, a);
    if (!t) return nullptr;
    daw::Clip* c = arg_clip_at(a, t->clips);
    return c && !c->is_audio() ? c : nullptr;
}

daw::Note* note_at(const DawArgs& a, daw::Clip& clip, std::size_t i) { return at_index(clip.notes, arg_usize(a, i)); }

std::optional<std::size_t> midi_clip_at_beat(const std::vector<daw::Clip>& clips, double beat) {
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const daw::Clip& c = clips[i];
        // With clips at 4 and 8, each 4 long, beat 7.9999999995 is past the first clip's shortened
        // end and within the second's widened start. A beat that rounding left just short of 8
        // therefore goes to the clip starting at 8.
        if (!c.is_audio() && c.start - 1e-9 <= beat && beat < c.start + c.len - 1e-9) return i;
    }
    return std::nullopt;
}

// The end is exclusive: a clip from 4 to 8 covers 4 but not 8, and a clip of length 0 covers
// nothing. Where clips overlap, the earlier one in the list wins, whatever their starts.
std::optional<std::size_t> midi_clip_at_beat_exact(const std::vector<daw::Clip>& clips, double beat) {
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const daw::Clip& c = clips[i];
        if (!c.is_audio() && c.start <= beat && beat < c.start + c.len) return i;
    }
    return std::nullopt;
}

bool track_name_taken(const std::vector<daw::Track>& tracks, std::string_view name) {
    return track_index_by_name(tracks, name).has_value();
}

std::optional<std::size_t> track_index_by_name(const std::vector<daw::Track>& tracks, std::string_view name) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].name == name) return i;
    }
    return std::nullopt;
}

// Passes over an instrument track of the same name, where track_index_by_name would stop at it.
const daw::Track* audio_track_by_name(const std::vector<daw::Track>& tracks, std::string_view name) {
    for (const daw::Track& t : tracks) {
        if (t.is_audio && t.name == name) return &t;
    }
    return nullptr;
}

std::optional<std::size_t> track_matching_word(const std::vector<daw::Track>& tracks, std::string_view word) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const daw::Track& t = tracks[i];
        if (t.is_audio || t.instrument_kind == "drums") continue;
        // Only the track name is lowered, so the word must arrive in lower case: "lead" finds
        // "Lead Synth", while "Lead" finds nothing. An empty word matches the first track that
        // gets this far.
        if (text::utf8_to_lower(t.name).find(word) != std::string::npos) return i;
    }
    return std::nullopt;
}

// Judges by notes, not names: 35 and 36 are the bass drum keys of General MIDI. One such note is
// enough, and a drums track without any is passed over for a later one.
std::optional<std::size_t> kick_track(const std::vector<daw::Track>& tracks) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].instrument_kind != "drums") continue;
        for (const daw::Clip& c : tracks[i].clips) {
            if (c.is_audio()) continue;
            for (const daw::Note& n : c.notes) {
                if (n.key == 35 || n.key == 36) return i;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> param_index_by_name(std::span<const daw::OwnedParam> params, std::string_view name) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].name == name) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> param_index_by_name(std::span<const daw::ParamView> params, std::string_view name) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].name == name) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> lane_index_by_param(const std::vector<daw::AutoLane>& lanes, std::string_view param) {
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (lanes[i].param == param) return i;
    }
    return std::nullopt;
}

// Skipping one index lets a lane be checked for a clash without finding itself. An index past the
// end skips nothing.
std::optional<std::size_t> other_lane_with_param(const std::vector<daw::AutoLane>& lanes, std::string_view param,
                                                 std::size_t except) {
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (i != except && lanes[i].param == param) return i;
    }
    return std::nullopt;
}

// Direction counts: a route from 2 to 5 is not found when asked for 5 to 2.
std::optional<std::size_t> route_index_matching(const std::vector<daw::Route>& routes, daw::RouteKind kind,
                                                std::size_t from, std::size_t to) {
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const daw::Route& r = routes[i];
        if (r.kind == kind && r.from == from && r.to == to) return i;
    }
    return std::nullopt;
}

std::optional<std::string> meta_value(const MetaList& meta, std::string_view key) {
    for (const auto& [k, v] : meta) {
        if (k == key) return v;
    }
    return std::nullopt;
}

// Replaces the entry that meta_value reads, the first with this key, and keeps its place in the
// list. An empty value is stored too, so it does not remove the key.
void meta_put(MetaList& meta, std::string key, std::string value) {
    for (auto& [k, v] : meta) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    meta.emplace_back(std::move(key), std::move(value));
}

std::string unique_copy_name(const std::vector<daw::Track>& tracks, std::string_view name) {
    std::string_view base = name;
    // An earlier copy ending is cut off so that endings do not pile up. For "Lead copy 2" the rest
    // is "2" and the base "Lead"; if "Lead copy" and "Lead copy 2" are taken, the answer is "Lead
    // copy 3". "Lead copy machine" keeps its whole name, since its rest is not a number.
    if (std::size_t at = name.rfind(" copy"); at != std::string_view::npos) {
        std::string_view rest = text::ascii_trim(name.substr(at + 5));
        // all_of is true for an empty rest, so a bare "Lead copy" is cut back to "Lead" as well.
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) base = name.substr(0, at);
    }
    std::string candidate = std::string(base) + " copy";
    for (std::uint64_t n = 2; track_name_taken(tracks, candidate); ++n) {
        candidate = std::string(base) + " copy " + std::to_string(n);
    }
    return candidate;
}

std::vector<std::size_t> index_list_from_text(std::string_view text) {
    std::vector<std::size_t> out;
    std::size_t start = 0;
    // The bound includes text.size(), so a trailing comma or an empty text gives one last empty
    // piece, which is dropped below. Order and duplicates are kept: "3,3,1" gives 3, 3, 1.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view piece = text::ascii_trim(text.substr(start, comma - start));
        if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
        std::uint64_t v = 0;
        // from_chars takes no plus sign, so one was removed above. A second sign rejects the
        // piece: "+3" counts, "++3" and "+-3" do not.
        if (!piece.empty() && piece.front() != '+' && piece.front() != '-') {
            auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
            // The number must use up the whole piece, so "2x" is dropped and not read as 2. A
            // value too large for 64 bits sets an error and is dropped too.
            if (r.ec == std::errc() && r.ptr == piece.data() + piece.size()) out.push_back(static_cast<std::size_t>(v));
        }
        start = comma + 1;
    }
    return out;
}

}  // namespace tovu::runtime
