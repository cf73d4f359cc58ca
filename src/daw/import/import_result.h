// What every reader of outside song files (standard MIDI files, FL Studio
// projects, tracker modules) answers: the tracks it found with their notes,
// lanes and sounds, and the file's tempo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

using BeatValue = std::pair<double, float>;

struct ImportedTrack {
    std::string name;
    std::string fl_plugin;
    std::vector<Note> notes;
    std::vector<BeatValue> volume_points;  // 1.0 = unity
    std::vector<BeatValue> pan_points;     // -1..1
    std::vector<BeatValue> bend_points;    // 0..1, 0.5 centre
    std::vector<std::pair<double, std::string>> audio_clips;
    std::vector<std::pair<std::string, std::vector<BeatValue>>> extra_lanes;
    std::optional<std::string> patch_ref;
    float level = 1.0f;
    float pan = 0.0f;
    float bend_range = 2.0f;
    bool melodic = true;
    std::uint8_t program = 0;
    std::uint16_t bank = 0;
    bool named = false;
    bool extra_flag = false;
    std::uint8_t channel = 0;
};

struct ImportResult {
    std::optional<double> tempo_bpm;
    std::vector<ImportedTrack> tracks;
    std::vector<TempoPoint> tempo_map;
    double length_beats = 0.0;
    // The song's own title (a tracker module's name); empty when the file
    // gives none.
    std::string title;
};

// A reader's answer: the result or an error text.
using ImportOutcome = std::variant<ImportResult, std::string>;

inline bool import_ok(const ImportOutcome& o) { return std::holds_alternative<ImportResult>(o); }

}  // namespace tovu::daw
