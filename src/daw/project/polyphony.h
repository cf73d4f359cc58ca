// How a part's notes overlap, whether it plays chords, and the voice mode a
// Zori track needs for it; plus whether a role, preset or patch file stands
// for a sound that plays one note at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "daw/project/model.h"

namespace tovu::daw {

struct NoteSpan {
    double start = 0.0, len = 0.0;  // beats
};

struct PolyphonyStats {
    std::uint64_t notes = 0;
    std::uint64_t max_voices = 0;
    float overlap_share = 0.0f;        // of the sounding time, two or more notes
    float overlap_start_share = 0.0f;  // of the notes, starting into two or more
    bool operator==(const PolyphonyStats&) const = default;
};

// 0 one note at a time, 1 chords, 2 no preference (values passed on as is).
enum class VoiceClass : std::uint8_t { OneNote = 0, Chordal = 1, Either = 2 };
// Whether a sound is poly or mono (mono or legato); answered by the patch
// generator, which knows the recipe library.
enum class VoiceAnswer : std::uint8_t { Poly = 0, Mono = 1, Unknown = 2 };

std::vector<NoteSpan> usable_spans(std::span<const NoteSpan> spans);
PolyphonyStats analyse_polyphony(std::span<const NoteSpan> spans);
PolyphonyStats polyphony_of_spans(std::span<const Note> notes);
PolyphonyStats track_polyphony(const Track& track);
// At least two voices and a real share of overlapping time or starts.
bool plays_chords(const PolyphonyStats& stats);
std::string voice_mode_description(const PolyphonyStats& stats);

// "poly", "mono" or "legato" of a normalised voice-mode value.
std::string_view voice_mode_word(float value);
bool voice_mode_is_mono(float value);

// A Zori track whose part plays chords is switched to poly; the report
// ("<track>: voice mode mono -> poly (...)"), or empty when nothing changed.
std::string fit_voice_mode(Track& track);

VoiceClass role_poly_class(std::string_view name);

// The voice-mode word of a Zori patch file, or nothing.
std::optional<std::string> patch_file_voice_mode(const std::string& path);

}  // namespace tovu::daw
