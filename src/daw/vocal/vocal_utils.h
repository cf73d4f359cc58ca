// Small utilities beside the vocal tools: the medley builder's genre test,
// safe names and numbered names, and the steps of the pitch, key and theory
// code (frame loudness, windows, spectra, chroma, key offsets, note lists).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"
#include "music/theory_types.h"

namespace tovu::daw::vocal {

// One of the thirteen dance genres, compared whole and with case.
bool is_dance_genre(std::string_view genre);

// Every Unicode letter or number kept, every other character (spaces,
// punctuation, symbols, controls, path separators, stray bytes) "_"; at
// most the first 40 characters.
std::string safe_name(std::string_view text);

// A name that occurs more than once gets " " and its running number among
// the items of that name; a name that occurs once stays as it is.
std::vector<std::string> numbered_names(const std::vector<std::string>& names);

// True when some value at positions i..j (inclusive) is above 0.
bool any_pitched_between(std::span<const float> values, std::size_t i, std::size_t j);

// RMS of `length` samples from i * step - step / 2 (or from
// i * step - length / 2 for the "around" form), held at 0 and cut at the end.
float frame_rms_after(std::span<const float> samples, std::size_t step, std::size_t length, std::size_t i);
float frame_rms_around(std::span<const float> samples, std::size_t step, std::size_t length, std::size_t i);

// 0.5 - 0.5 cos(2 pi k / 4096) for k = first..last.
std::vector<float> hann_4096(std::size_t first, std::size_t last);

// sqrt(re^2 + im^2) at every position of the shorter list.
std::vector<float> magnitudes(std::span<const float> re, std::span<const float> im);

// (mono_of_frames, the n-channel mix, lives with the pitch tracker.)

// Nearer to `target` first; equal distances compare equal.
bool nearest_to(double target, double a, double b);

struct NoteEventSummary {
    double start = 0.0;
    double length = 0.0;
    float velocity = 0.0f;
    std::uint8_t key = 0;
};
std::vector<NoteEventSummary> note_vel_summaries(std::span<const Note> notes);
// One note per event, with the note defaults for everything else.
std::vector<Note> notes_from_events(std::span<const NoteEventSummary> events);
std::vector<Note> notes_from_event_slice(std::span<const NoteEventSummary> events);

// (pc - reference) mod 12 moved into -6..5, the reference being the key's
// tonic for the same mode, else the tonic of its relative key.
int pitch_class_offset_in_key(std::uint8_t key_mode, std::uint8_t tonic, std::uint8_t mode, int pitch_class);

// Divided by their sum when that is above 0, else twelve zeros.
std::array<double, 12> normalize_chroma(const std::array<double, 12>& chroma);

// clip_theory_notes of every clip, clip after clip.
std::vector<music::TheoryNote> track_theory_notes(const Track& track);

}  // namespace tovu::daw::vocal
