// An imported song as the import assistant reads it: the parts with their
// notes and where their sound came from. The workstation's file readers fill
// it; the assistant only reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovu::assist {

struct ImportNote {
    double start = 0;   // beats
    double length = 0;  // beats
    std::uint8_t key = 60;
    float velocity = 0.8f;  // 0..1
};

struct ImportPart {
    std::string name;
    std::string source;  // FL Studio plugin or channel instrument; empty for MIDI parts
    std::vector<ImportNote> notes;
    std::size_t audio_placements = 0;  // audio clips the part is made of
    std::optional<std::int64_t> sample_slot;
    bool has_program = false;  // false for drum channels
    std::uint8_t program = 0;  // General MIDI, 0-based
    bool drum_sample = false;  // a sampler part whose sample is a drum or percussion hit
};

struct ImportSong {
    std::optional<double> tempo;  // BPM
    double length = 0;            // beats
    std::vector<ImportPart> parts;
};

}  // namespace tovu::assist
