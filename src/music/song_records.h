// The records the composer, the song generator, song analysis and the
// transcription tools hand each other. Declared here, below all of them, so
// that none of those libraries needs another's headers for its types.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "music/theory_types.h"

namespace tovu::music {

// ---- Composition ---------------------------------------------------------

// A chord laid down by the caller for a composed part to follow.
struct TimedChord {
    double start = 0;
    double length = 0;
    std::uint8_t root = 0;
    ChordQuality quality = 0;
};

// The settings of one composed part; the same spec always yields the same
// notes.
struct ComposeSpec {
    MusicKey key{};
    std::uint32_t bars = 8;
    PartRole kind = kRoleLead;
    std::string prog;
    std::vector<std::pair<std::uint8_t, ChordQuality>> prog_chords;
    double density = 0.5;
    std::string contour = "arch";
    std::string feel = "straight";
    std::string pattern;
    std::uint8_t range_low = 60;
    std::uint8_t range_high = 84;
    std::uint64_t seed = 1;
    std::string style;
    double cpb = 1.0;
    std::uint32_t motif = 2;
    double rate = 0.0;
    std::string rhythm;
    std::string order;
    double gate = 0.9;
    std::uint32_t octaves = 2;
    double swing = 0.0;
    double fills = 0.5;
    std::vector<TimedChord> harmony;
};

// The composer's seeded generator (xorshift64*).
struct ComposeRng {
    std::uint64_t state = 1;
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
};

// One voice of a harmony request: 0 interval voice (steps, negative below),
// 1 chord-tone voice (number), 2 chord-root bass, 3 counter line.
struct HarmonyVoice {
    std::uint32_t kind = 0;
    std::int32_t steps = 0;
    std::uint64_t number = 0;
};

struct HarmonyRequest {
    std::vector<HarmonyVoice> voices;
    float level = 0.8f;
    std::uint8_t held = 0;
};

// One part of a song as a flat note list; the input of the project
// description.
struct PartNotes {
    std::string name;
    std::vector<TheoryNote> notes;
    std::uint8_t drum = 0;
};

// ---- Song generation ------------------------------------------------------

// 0 the form's own length, 1 aim at seconds, 2 fit the guide, 3 fit lyrics.
struct SongLengthTarget {
    std::uint8_t kind = 0;
    double seconds = 0;
};

struct HarmonyProfile {
    std::string family = "auto";
    double spread = 0;
    double variety = 0;
    double contrast = 0;
    double fourth = 0;
    double sidechain = 0;
    std::int32_t mode_bias = 0;
};

struct Movement {
    std::string line;
    std::string role;
    std::string groove;
    std::string transition;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    double tempo = 0;
    std::int32_t key_shift = 0;
    bool key_lean = false;
};

struct GuideSong;

// Every decision of the song generator.
struct GeneratedSong {
    std::string genre;
    std::string progression;
    std::vector<SongSection> sections;
    std::vector<std::string> instruments;
    std::string voice;
    std::vector<std::string> notes;
    std::string chorus_progression;
    std::string story;
    std::string arc = "auto";
    std::string intro = "auto";
    std::string movements = "auto";
    std::string ensemble;
    HarmonyProfile harmony;
    double tempo = 120;
    std::uint64_t seed = 0;
    // The guide song the parts borrow bars from; kept only when
    // guide_strength is above 0.
    std::shared_ptr<const GuideSong> guide;
    double guide_strength = 0;
    double human_feel = 0;
    double energy_offset = 0;
    double density_factor = 0.5;
    std::pair<double, double> groove{0, 0};
    std::vector<TheoryNote> hook_melody;
    std::uint8_t mode = 0;
    std::uint8_t tonic = 0;
    // Performance settings the settings line carries and the writers read;
    // each 0..1 except `fifths` (-3..3, steps round the circle of fifths).
    double drive = 0.5;
    double color = 0.5;
    double ornament = 0.5;
    double temperature = 0.5;
    double layering = 0.5;
    double design = 0.5;
    std::int32_t fifths = 0;
};

// ---- Song analysis ------------------------------------------------------------

// One candidate section of an analysed song.
struct SectionStats {
    std::uint64_t start_bar = 0;
    std::uint64_t bars = 0;
    std::uint64_t group = 0;
    double energy = 0;
    double activity = 0;
    double rise = 0;
    double build = 0;
    bool empty = false;
};

// The source-independent description of an analysed song.
struct SongReport {
    std::vector<double> bar_energy;
    std::vector<double> bar_tension;
    std::vector<SongSection> sections;
    std::vector<std::string> section_names;
    std::vector<char32_t> section_letters;
    std::vector<std::pair<float, float>> section_feel;
    std::vector<bool> section_minor;
    std::string story;
    std::string arc;
    std::string mood;
    std::vector<TheoryNote> hook_notes;
    std::string hook_part;
    std::vector<std::pair<std::string, std::string>> parts;
    double swing = 0;
    double syncopation = 0;
    bool half_time = false;
    std::uint64_t bars = 0;
    std::uint64_t hook_repeats = 0;
};

// A report plus what only audio tells.
struct SongAnalysis {
    SongReport report;
    std::vector<double> section_vocal;
    std::vector<double> section_start_seconds;
    std::string bass_sound;
    std::string lead_sound;
    // The song's parts with how likely each carries the voice or the lead
    // melody, parallel lists; an analysis of audio alone knows no parts.
    std::vector<std::string> part_names;
    std::vector<double> melody_scores;
    double bpm = 0;
    double downbeat_seconds = 0;
    double brightness = 0;
    double brightness_tilt = 0;
    double stereo_width = 0;
    double width_amount = 0;
    double swing = 0;
    float loudness = 0;
};

// ---- Transcription ---------------------------------------------------------------

// A note transcribed from audio: seconds, fractional MIDI pitch.
struct SungNote {
    double start = 0;
    double end = 0;
    double pitch = 0;
    float velocity = 0;
};

// One chord of a diatonic chart.
struct FittedChord {
    std::string label;
    double start = 0;
    double length = 0;
    std::uint32_t degree = 0;
    std::uint8_t minor = 0;
    std::uint8_t root = 0;
    std::array<std::uint8_t, 3> tones{};
};

// The whole result of the beat-grid transcription.
struct AudioTranscription {
    std::vector<TheoryNote> notes;
    std::vector<FittedChord> chords;
    std::string verse_progression;
    std::string chorus_progression;
    std::vector<SongSection> sections;
    std::vector<std::string> section_names;
    SongReport report;
    double duration = 0;
    double tempo = 0;
    double grid_origin = 0;
    double tuning_cents = 0;
    double key_score = 0;
    double first_note_time = 0;
    std::uint32_t intro_bars = 0;
    MusicKey key{};
    std::uint8_t tempo_estimated = 0;
};

// ---- Guides and references ---------------------------------------------------------

struct GuidePart {
    std::string name;
    std::vector<TheoryNote> notes;
    std::string instrument;
    PartRole role = kRoleChords;
};

// The summary of a reference song that the song builder follows.
struct GuideSong {
    std::string progression;
    std::vector<SongSection> sections;
    std::vector<GuidePart> parts;
    SongReport report;
    std::string style;
    double bpm = 0;
    double key_score = 0;
    std::uint32_t bars = 0;
    MusicKey key{};
};

// A new song's sketch read from a recording; mode 2: no clear key.
struct ReferenceAnalysis {
    std::string chords;
    std::vector<SongSection> sections;
    std::string genre;
    double tempo = 0;
    double key_confidence = 0;
    double high_share = 0;
    double low_share = 0;
    double density = 0;
    double duration = 0;
    std::uint8_t mode = 2;
    std::uint8_t tonic = 0;
};

}  // namespace tovu::music
