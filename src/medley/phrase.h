// Phrases: windows of whole bars cut from one imported song, their notes
// grouped by what the track does (melody, chords, bass, drums).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {
struct ImportResult;
}

namespace tovu::medley {

// What an imported track does in a phrase (not the song generator's roles).
enum class PhraseRole : std::uint8_t { Melody = 0, Chords = 1, Bass = 2, Drums = 3 };

struct PhrasePart {
    PhraseRole role = PhraseRole::Melody;
    std::uint8_t program = 0;
    std::vector<daw::Note> notes;  // starts relative to the window, sorted
};

struct Phrase {
    std::string source;  // file stem
    std::vector<PhrasePart> parts;  // at most one per role, sorted by role
    std::uint64_t index = 0;        // window position in its file
    double length = 0.0;            // beats
    double tempo = 120.0;
    std::uint64_t fingerprint = 0;
    float density = 0.0f;  // notes per beat
    std::optional<std::uint8_t> first_key, last_key;
    std::uint8_t key_minor = 0;
    std::uint8_t key_tonic = 0;
};

// A track's notes as the phrase cutter sees them.
struct PhraseTrack {
    std::vector<daw::Note> notes;
    std::uint8_t channel = 0;
    bool drums = false;
    std::optional<std::uint8_t> program;
};

PhraseRole classify_phrase_role(const PhraseTrack& track);

// Cuts a song into phrase windows; phrase_bars of 1 or more fixes the
// length, anything else lets the note onsets choose it.
std::vector<Phrase> extract_phrases(const std::vector<PhraseTrack>& tracks, double song_length,
                                    std::optional<double> tempo, const std::string& source, double phrase_bars);

// The low 24 bits of a fingerprint as six lower-case hex digits.
std::string phrase_tag(std::uint64_t fingerprint);

struct GuidePhrases {
    std::vector<Phrase> phrases;
    std::size_t files = 0;  // files that gave at least one phrase
};

// Every MIDI or tracker file of a folder, in path order, cut into phrases.
// Unreadable folders and files give nothing.
GuidePhrases load_guide_midi(const std::string& folder, double phrase_bars);

}  // namespace tovu::medley
