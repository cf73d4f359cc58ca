// The a-cappellas in the project: an audio track per leading a-cappella with
// its vocal placed section by section under a gated volume lane, an audio
// track per vocal effect layer, a carrier track per vocoder a-cappella, and
// the a-cappella lines of the build summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"
#include "medley/acap_plan.h"
#include "medley/acap_treat.h"
#include "medley/acap_vocoder.h"

namespace tovu::medley {

// Adds a track of an instrument kind ("audio" for audio) with a patch and
// names it; the new index, or nothing when it could not be added.
using TrackAdder = std::function<std::optional<std::size_t>(std::string_view kind, std::string_view patch,
                                                            std::string_view name)>;

struct AcapellaTrackMaps {
    std::vector<std::optional<std::size_t>> acapella_tracks;  // per a-cappella
    std::map<LayerTrackKey, std::size_t> layer_tracks;
    std::map<std::size_t, std::size_t> vocoder_tracks;
};

// "Harmony", "Harmony low", "Vocoder in", "Double", "Octave", "Telephone".
std::string_view layer_track_word(std::uint8_t kind, std::uint64_t variant);

// The tracks, through `add`; carriers play `carrier_kind` with `carrier_patch`.
AcapellaTrackMaps add_acapella_tracks(const std::vector<Acapella>& records, const std::vector<VocalLayer>& layers,
                                      const std::vector<VocoderSpan>& spans, std::string_view carrier_kind,
                                      std::string_view carrier_patch, const TrackAdder& add);

// 0.02 beats for "cut", else 0.5.
double vocal_return_fade(std::string_view vocret);

// The clips, levels, lanes and effects (the caller holds the engine lock);
// answers the summary lines of the a-cappellas.
std::vector<std::string> write_acapella_clips(daw::Project& project, const std::vector<Acapella>& records,
                                              const AcapellaTrackMaps& maps, const VocalPlan& plan,
                                              const std::vector<VocalPlanSection>& sections,
                                              const std::vector<std::string>& labels, const VocalTreatments& treated,
                                              double medley_tempo, double return_fade, float sample_rate);

struct ChopTrackSlots {
    std::optional<std::size_t> chops, layer, breaks, edits;  // the single vocal's and the breaks
    std::vector<std::optional<std::size_t>> acap_chops, acap_layer, acap_edits;
};

struct ChopTrackInputs {
    std::optional<std::string> single_name;  // the single chop source's name, when there is one
    bool single_edits = false;               // some section holds edited chop notes of it
    bool breaks = false;                     // some section holds break notes
    std::string genre_kit;                   // the genre row's kit name
    std::vector<bool> acap_edits, acap_layer;  // per a-cappella: edited, layer notes somewhere
};

// "Kit Drum and Bass" for a kit whose name holds "Drum and Bass", else "Kit Industrial".
std::string break_kit_name(std::string_view genre_kit);

// The empty chop and break tracks, in the order single chops, its layer, its
// edits, breaks, then per a-cappella with a patch its edits, chops, layer.
// `preset_root` is where drum kit presets are looked up (the working folder
// when empty).
ChopTrackSlots add_chop_tracks(const std::vector<Acapella>& records, const ChopTrackInputs& in,
                               const TrackAdder& add, std::string_view preset_root = {});

// "name (120 bpm measured, A minor; +0 / +2 semitones by section)".
std::string acapella_description(const Acapella& a, const std::vector<std::int32_t>& shifts);

}  // namespace tovu::medley
