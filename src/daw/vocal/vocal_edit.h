// The vocal editor's model: editable notes (blobs) of one audio clip, the
// saved state of an edit in project metadata, the blob-list invariant, and
// the render of the edited blobs into new audio.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"
#include "daw/vocal/pitch_track.h"
#include "daw/vocal/psola.h"
#include "daw/vocal/vocal_notes.h"

namespace tovu::daw::vocal {

struct VocalBlob {
    double src_start = 0.0, src_end = 0.0;  // span in the source recording, seconds
    double start = 0.0, end = 0.0;          // span in the edited output, seconds
    double pitch = 0.0;                     // sung pitch, fractional MIDI
    double shift = 0.0;                     // semitones on top, -36 .. 36
    double drift = 0.0;                     // share of the contour flattened onto pitch, 0 .. 1
    double gain = 1.0;                      // 0 .. 4
    double level = 0.05;                    // loudness relative to the recording's peak
};

struct VocalEditState {
    std::string src;
    std::vector<VocalBlob> blobs;
    std::string out;
    double vdepth = 0.0;
    double vrate = 5.5;
    double retune = 12.0;
    std::uint64_t temp = 0;
    std::uint64_t rev = 0;
    std::int32_t troot = 0;
    bool bypass = false;
};

struct VocalAnalysis {
    PitchCurve curve;
    std::vector<float> rms;  // one per hop, value i at time i * frame period
    float peak_rms = 1e-6f;
};

VocalAnalysis analyse_vocal(std::span<const float> stereo, float sample_rate);

std::vector<VocalBlob> blobs_from_vocal_notes(std::span<const VocalNote> notes, const VocalAnalysis& a);
// Ordered by start, start >= 0, each at least 0.03 s, no overlaps.
void normalise_blobs(std::vector<VocalBlob>& blobs);
// Median fractional MIDI of the voiced frames in [a, b) seconds; `fallback`
// with fewer than three.
double median_sung_pitch(const PitchCurve& curve, double a, double b, double fallback);

// Metadata: "ved." + id (settings), ".src", ".blobs", ".out".
void ved_state_save(Project& p, std::string_view id, const VocalEditState& s);
std::optional<VocalEditState> ved_state_load(const Project& p, std::string_view id);
// Ids of new edits: milliseconds since 1970 modulo 10^8.
std::string new_edit_id();

struct VocalRenderParams {
    double vibrato_cents = 0.0;
    double vibrato_hz = 5.5;
    double smooth_ms = 12.0;
};

// Longest output the render accepts beyond the source's own length.
inline constexpr double kMaxRenderOverhang_s = 60.0;

std::vector<TimeSegment> blob_segments(std::span<const VocalBlob> blobs);
// The edited audio, or nothing when the blobs would put the output further
// than kMaxRenderOverhang_s past the source's end.
std::optional<std::vector<float>> render_vocal_edit(std::span<const float> stereo, float sample_rate,
                                                    const PitchCurve& curve, std::span<const VocalBlob> blobs,
                                                    const VocalRenderParams& params);

}  // namespace tovu::daw::vocal
