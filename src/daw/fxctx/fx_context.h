// Effects in the context of a song: the genre vocabulary and each genre's
// amount of space, instrument edits that give a track that space, the keys
// sounding on the tracks an effect follows, width automation across
// build-ups, and which effects count as sound design.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

// One of 27 canonical genre names for the many ways of naming a genre
// (trimmed and lower-cased first), or "" for a word it does not know.
std::string canonical_genre(std::string_view genre);
// How much space (reverb, echo) the genre wants, 0..1; 0.5 when unknown.
float genre_reverb_amount(std::string_view genre);

struct GenreProfile {
    std::string name;  // canonical, or "unknown"
    float amount = 0.5f;
    bool dub = false;
};
GenreProfile genre_profile(std::string_view genre);

// An instrument parameter edit: set, lower to at most, or raise to at least.
struct ParamEdit {
    enum Mode : std::uint8_t { Set = 0, AtMost = 1, AtLeast = 2 };
    std::string name;
    float value = 0.0f;
    std::uint8_t mode = Set;
};

// Edits that give a track's own instrument (by kind: chip, cinema, razuv,
// growl) the genre's space for a style code; without `keep_motion` its
// vibrato and wheel motion are also stilled.
std::vector<ParamEdit> fx_moves_for_track(float space_amount, bool dub, std::uint8_t style,
                                          std::string_view instrument_kind, bool keep_motion);
// Applies edits against one snapshot of the instrument's parameters; the
// number of parameters changed.
std::size_t apply_param_edits(Instrument& inst, std::span<const ParamEdit> edits);

inline constexpr std::size_t kMaxFollowedKeys = 32;

struct FollowedKeys {
    std::size_t count = 0;  // keys written, ascending
    double next_beat = 0.0;  // when the sounding keys next change
};

// The keys sounding at `beat` on what a link of `kind` (0 own track, 1 the
// other pitched tracks, 2 track `track_no`) follows.
FollowedKeys followed_keys_at(std::span<const Track> tracks, std::size_t own, int kind, int track_no, double beat,
                              std::uint8_t (&keys)[kMaxFollowedKeys]);

// The engine's link step: every effect whose link span the beat has left
// gets the followed keys again. Nothing while the transport stands still.
void fx_links_update(std::span<Track> tracks, double beat, bool playing);
// The same for the effects of one track; reads the other tracks only, so
// tracks may be updated on different threads.
void fx_links_update_owner(std::span<Track> tracks, std::size_t owner, double beat);

// Width automation of the track's first "Imager" (made when missing): mono
// across each build-up span, wide on the drop, normal four beats later.
// The lane name, or nothing.
std::optional<std::string> apply_width_plan(Track& track, std::span<const std::pair<double, double>> spans,
                                            float sample_rate);

bool is_riser_name(std::string_view track_name);
bool is_creative_effect(std::string_view display_name);

// A cubic ease from 0 to 1 with control values c1 and c2, held to -0.05..1.05.
double bezier_ease(double x, double c1, double c2);
// RMS over windows of `seconds`, one value per hop of that length.
std::vector<float> rms_envelope(std::span<const float> samples, float seconds, double sample_rate);

}  // namespace tovu::daw
