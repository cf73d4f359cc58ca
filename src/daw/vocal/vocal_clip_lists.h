// What the key tools and the vocal editor gather from tracks before they
// analyse or edit: long audio clips and their sources, the notes that
// sound (in song beats), per-track summaries, and the conversions between
// the editor's notes and clip notes, guide spans and warp segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "daw/project/model.h"
#include "daw/vocal/vocal_edit.h"
#include "daw/vocal/vocal_notes.h"
#include "music/theory_types.h"

namespace tovu::daw::vocal {

// A note as it sounds on the song's beat axis: clip start added, cut at
// the clip's end, repeated over the clip's loop.
using PlayedNote = music::TheoryNote;

struct NoteSpan {
    double start = 0.0;  // beats
    double end = 0.0;
    std::uint8_t key = 0;
};

// The editor's view of its clip: source offset (seconds), seconds per beat,
// clip start and length (beats).
struct VeditWindow {
    double offset_s = 0.0;
    double spb = 0.5;
    double clip_start = 0.0;
    double clip_len = 0.0;
    double song_beat(double t) const { return (t - offset_s) / spb + clip_start; }
};

struct LoudnessEnvelope {
    std::span<const float> values;
    double seconds_per_value = 0.005;
    float reference = 1.0f;
};

struct TrackSummary {
    std::string name;
    std::vector<PlayedNote> notes;
    std::vector<AudioSourcePtr> sources;  // of the long audio clips
    std::size_t index = 0;
    std::uint8_t kind = 0;  // 2 drums, 1 with a long audio clip, else 0
};

// Longer than one second (frames / rate), strictly.
bool is_long_audio_source(const AudioSource& source);
std::vector<std::pair<std::size_t, AudioSourcePtr>> long_audio_clips(std::span<const Clip> clips, std::size_t first_index);
void long_audio_sources(std::span<const Clip> clips, std::vector<AudioSourcePtr>& out);

// The notes that sound from one clip (none from an audio clip).
std::vector<PlayedNote> clip_played_notes(const Clip& clip);
std::vector<PlayedNote> track_played_notes(std::span<const Clip> clips);
std::vector<NoteSpan> track_note_spans(std::span<const Clip> clips);
// Every stored note of the MIDI clips at clip start + note start, without
// loops or the clip's end.
std::vector<std::pair<double, Note>> track_notes_with_starts(std::span<const Clip> clips);
std::vector<TrackSummary> track_summaries(std::span<const Track> tracks);

// Removes every "song_key" entry of the metadata, keeping the others' order.
void meta_remove_song_key(Project& project);

// (song start beat, song end beat, pitch + shift) of each editor note that
// overlaps the clip.
void vedit_note_spans(std::span<const VocalBlob> notes, const VeditWindow& window,
                      std::vector<std::tuple<double, double, double>>& out);
std::vector<Note> vedit_notes_to_clip_notes(std::span<const VocalBlob> notes, const VeditWindow& window);
std::vector<VocalBlob> vedit_notes_from_detected(std::span<const VocalNote> detected, const LoudnessEnvelope& envelope);
// Editor notes whose source span and output span are both non-empty.
std::vector<VocalBlob> valid_warp_segments(std::span<const VocalBlob> segments);
// For each editor note, the guide span it overlaps most (the later of
// equals), else the one starting nearest under 0.5 beats (the earlier of
// equals), else none.
std::vector<std::optional<std::size_t>> vedit_guide_matches(std::span<const VocalBlob> notes, const VeditWindow& window,
                                                            std::span<const NoteSpan> guide);

}  // namespace tovu::daw::vocal
