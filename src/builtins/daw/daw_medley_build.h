// The medley build (daw_song_medley_build) and its record shared by the
// steps: what the arguments and option text say, the phrases, tempo and key,
// the plan and timeline, the tracks made and the pieces of the summary.
//
// The steps run in a fixed order on the caller's thread. Steps that add
// tracks run workstation commands by name (daw_dispatch), which take the
// engine lock themselves; the clip, lane, effect and route steps run while
// `MedleyBuild::lock` holds the engine lock and touch the project directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assist/emotion_arc.h"
#include "builtins/daw/daw_commands.h"
#include "daw/project/model.h"
#include "medley/cinema_cues.h"
#include "medley/medley_options.h"
#include "medley/medley_plan.h"
#include "medley/phrase.h"
#include "medley/timeline.h"

namespace tovu::music {
struct GenrePreset;
}

namespace tovu::runtime {

struct DawState;

// What the a-cappella steps keep between themselves (defined with them).
struct MedleyAcapState;

// The chop notes of one plan section: chops, the chop layer and breaks.
struct SectionChops {
    std::vector<daw::Note> chops, layer, breaks;
};

// One a-cappella's chop notes in one timeline section.
struct AcapSectionChops {
    std::vector<daw::Note> chops, layer, edits;
};

// One a-cappella's chop tracks.
struct AcapChopTracks {
    std::optional<std::size_t> chops, layer, edits;
};

// One distinct planned sound and the track that plays it.
struct PartInstance {
    std::string sound;           // instrument word of the plan
    medley::MedleyRole role = medley::MedleyRole::Lead;
    std::string name;            // track name
    std::optional<std::size_t> track;
};

// The cinematic cue kinds: cue word, track name, level factor.
struct CinemaKind {
    std::string_view word, track;
    float level;
};
inline constexpr std::array<CinemaKind, 7> kCinemaKinds{{{"impact", "Impact", 0.8f},
                                                         {"sub drop", "Sub Drop", 0.75f},
                                                         {"downlifter", "Downlifter", 0.8f},
                                                         {"swell", "Vocal Swell", 0.7f},
                                                         {"whoosh", "Swipe", 0.6f},
                                                         {"ambience", "Ambience", 0.55f},
                                                         {"braam", "Braam", 0.8f}}};

struct DrumClipRef {
    std::size_t timeline = 0, track = 0, clip = 0;
};

struct MedleyBuild {
    MedleyBuild(DawState& state, const DawArgs& arguments) : st(state), args(arguments) {}
    DawState& st;
    const DawArgs& args;
    // Held from the chop sampler patches to the end of the feel step.
    std::unique_lock<std::mutex> lock;

    // Arguments.
    std::string folder;
    double phrase_bars = 0.0;
    std::size_t sections = 2;
    int order_method = 0;  // 0 smart, 1 random, 2 cipher
    std::string order_key, cipher_text;
    std::optional<std::string> order_text;  // order_mode as the summary writes it
    std::uint64_t seed = 0;
    double tempo_arg = 0.0;
    medley::MedleyOptionText options;

    // Option values read early.
    double layering = 0.0, rolls = 0.0;
    std::string genre = "pop";  // the preset row's name
    const music::GenrePreset* genre_row = nullptr;
    std::string sample_folder;

    // Phrases.
    std::vector<medley::Phrase> phrases;
    std::size_t files = 0;

    // Tempo and home key; the a-cappella intake may change them.
    double tempo = 120.0;
    std::uint8_t home_tonic = 0;
    bool home_minor = false;
    std::size_t acapella_count = 0;
    std::vector<std::string> skipped_notes;  // "<file> could not be read"

    // Plan.
    std::string arc_name;
    double valence_bias = 0.0;
    std::vector<std::size_t> order;
    medley::MedleyPlan plan;

    // Timeline.
    int chops_mode = 0;  // 0 off, 1 vocal chops, 2 breakcore
    bool breakcore = false;
    bool replace = false;
    double stress = 0.0;
    int stress_ways = 0;
    double timeline_start = 0.0;
    std::vector<medley::TimelineSection> timeline;
    std::vector<std::string> labels;
    std::string emotion_arc_name;
    assist::EmotionArc emotion;
    std::vector<medley::SectionNotes> section_notes;

    // Vocal and chop results of the a-cappella steps.
    std::vector<std::uint8_t> vocal_modes;               // per timeline section: 0 none, 1 vocal, 2 vocal in a drop
    std::vector<std::string> section_vocal_names;        // per timeline section: its a-cappella's name
    std::size_t lead_count = 0;                          // a-cappellas that may lead
    std::vector<std::string> acapella_lines;             // one description per a-cappella
    std::vector<std::size_t> vocal_mix_tracks;           // a-cappella tracks, then layer tracks: the vocal mix
    std::vector<std::string> vocal_line_notes;           // treated lines for the summary
    std::vector<std::vector<AcapSectionChops>> acap_chops;  // [a-cappella][timeline section]
    std::vector<AcapChopTracks> acap_tracks;             // per a-cappella
    std::vector<SectionChops> section_chops;             // per plan section
    std::vector<std::vector<daw::Note>> edited_chops;    // per plan section
    std::optional<std::size_t> chops_track, chops_layer_track, chop_edits_track, breaks_track;
    bool has_vocal_source = false;  // the single vocal's chop source
    std::string vocal_source_name;
    std::size_t vocal_chop_count = 0, vocal_pitched = 0;
    std::size_t chops_moved = 0, chops_unmoved = 0, chops_removed = 0;
    std::vector<double> tune_offsets;  // cents
    std::string edit_codes;  // the chop edits applied, in words (the summary's edits piece)
    std::size_t chop_kit_slices = 0;
    std::string hype_shout;

    // Tracks made for the planned parts: per plan section, per part.
    std::vector<PartInstance> instances;
    std::vector<std::vector<std::optional<std::size_t>>> part_tracks;

    // Risers and cinematic effects.
    std::optional<std::size_t> riser_track, sweep_track;
    std::vector<std::size_t> riser_sections;  // plan sections a riser leads into
    std::vector<std::pair<std::size_t, double>> drop_gaps;  // (timeline section, gap beats)
    std::vector<std::pair<double, double>> sweep_windows;   // (start, width)
    std::vector<medley::CinemaCue> cinema_events;
    std::vector<std::optional<std::size_t>> cinema_tracks;  // per kCinemaKinds entry

    // Clips.
    std::vector<DrumClipRef> drum_clip_registry;
    std::vector<std::pair<double, std::uint8_t>> transition_marks;
    bool tempo_set = false;
    std::size_t fills = 0, accents = 0, build_rolls = 0;

    // Recipes, feel and mix.
    std::vector<std::size_t> recipe_tracks;
    std::vector<std::string> recipe_lines;
    std::string mix_summary, feel_piece, expression_piece;

    std::shared_ptr<MedleyAcapState> acap;
};

// The planned parts' tracks with their sound words, then the breaks
// ("drums") and the riser ("riser"): the tracks sound recipes are asked for.
struct RecipeTarget {
    std::size_t track;
    std::string name;
};
std::vector<RecipeTarget> recipe_targets(const MedleyBuild& b);

DawReply medley_build_command(DawState& st, const DawArgs& args);
DawReply medley_decode_command(DawState& st, const DawArgs& args);
// The songs, phrases, most common key and median tempo of a folder of songs.
DawReply medley_scan_command(DawState& st, const DawArgs& args);

}  // namespace tovu::runtime
