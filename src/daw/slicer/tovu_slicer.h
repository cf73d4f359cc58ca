// Tovu Slicer: one audio file (a break, a vocal phrase, a row of stabs) cut
// into at most 128 slices, slice n played on key root + n. Each slice has its
// own gain, pan, transposition, trims, fades, reverse, gate, loop and choke
// group; the file can follow the song tempo through a stretched copy, and
// slices that the song transposes keep their length through a cache of
// pitch-shifted copies built ahead of playback.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/inst/instrument.h"
#include "daw/project/model.h"
#include "daw/slicer/chord_timeline.h"
#include "daw/slicer/slicer_types.h"

namespace tovu::daw {

struct BakedSlice {
    std::vector<float> samples;  // mono
    std::uint32_t rate = 0;
    bool looping = false;
    std::uint32_t loop_start = 0, loop_end = 0;
};

class TovuSlicer final : public Instrument {
public:
    explicit TovuSlicer(float sample_rate);

    // --- Instrument ---
    void note_on(std::uint8_t key, float velocity) override { note_on_expr(key, velocity, 0, 0.5f, 0.5f); }
    void note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff, float reso) override;
    void note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso, std::string_view,
                       float) override {
        note_on_expr(key, velocity, pan, cutoff, reso);
    }
    void set_position(double beat) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void all_notes_off() override { voices_.clear(); }
    void set_tempo(double bpm) override;
    bool quiet_hint() const override { return true; }
    void render(std::span<float> block) override;
    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Slicer"; }
    std::string patch_name() const override { return loaded_path_; }
    std::span<const std::string_view> preset_names() const override;
    void load_preset(std::string_view name) override;
    std::string preset_info(std::string_view name) const override;
    std::vector<PresetEntry> preset_entries() const override;
    // The editor's text commands and queries, and the saved state as pairs.
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;
    OwnedParams params_owned() const override;
    void set_params(std::span<const OwnedParam> pairs) override;

    // --- the slicer's own operations ---
    // Loads a file; with `keep` the present slices are fitted to it instead of
    // being detected again. Returns the failure text.
    std::optional<std::string> load_audio(const std::string& path, bool keep);
    // Detects the slices again in the present mode (nothing without audio).
    void reanalyse();
    // Turns start frames into slices, keeping the settings of slices whose
    // start did not move.
    void set_slices_from_positions(std::vector<std::uint32_t> starts);
    void compute_slice_pitches();
    void rebuild_stretch();
    // The (slice, cents) pairs the song will play, from (beat, key) pairs.
    void set_plan(std::span<const std::pair<double, std::uint8_t>> notes);
    // The slices as notes of a clip at `bpm` (the source tempo folded towards
    // it when the audio follows the song): kind 0 in order, 1 shuffled, 2
    // with rolls and repeats drawn from `seed`.
    std::vector<Note> roll_pattern(double bpm, std::uint64_t kind, std::uint64_t seed) const;
    // One slice rendered as it would play, transposed by `cents`, in mono.
    std::optional<BakedSlice> bake_slice(std::size_t index, std::int32_t cents) const;

    const std::vector<SlicerChordSpan>& timeline() const { return timeline_; }
    void set_timeline(std::vector<SlicerChordSpan> timeline) { timeline_ = std::move(timeline); }
    // Semitones the song's key or chords move a pitched slice at `beat`.
    float tuning_correction(const SlicerSlice& slice, double beat) const;

    float param(SlicerParam p) const { return params_[p]; }
    int mode() const;
    int root_key() const;
    const std::vector<SlicerSlice>& slices() const { return slices_; }
    std::vector<SlicerSlice>& slices_mut() { return slices_; }
    const std::vector<SlicerVoice>& voices() const { return voices_; }
    const StereoBuffer& audio() const { return audio_; }
    std::uint64_t audio_frames() const { return audio_ ? audio_->size() / 2 : 0; }
    std::uint32_t source_rate() const { return source_rate_; }
    const std::string& error() const { return error_; }
    const std::string& loaded_path() const { return loaded_path_; }
    void set_loaded_path(std::string path) { loaded_path_ = std::move(path); }
    double source_bpm() const { return source_bpm_; }
    void set_source_bpm(double bpm) { source_bpm_ = bpm; }
    double song_bpm() const { return song_bpm_; }
    double stretch_ratio() const { return stretched_ ? stretch_ratio_ : 1.0; }
    bool has_stretched() const { return static_cast<bool>(stretched_); }
    const std::vector<PitchPlanEntry>& plan() const { return plan_; }
    std::size_t pitch_cache_size() const { return pitch_cache_.size(); }
    bool keep_slices() const { return keep_slices_; }
    void set_keep_slices(bool keep) { keep_slices_ = keep; }
    std::string kit_name;
    std::uint64_t tune_ref = 0;

private:
    std::vector<double> edit_command(std::string_view name, std::span<const double> numbers);
    std::vector<double> slices_report() const;
    std::vector<double> tracker_report(std::span<const double> numbers) const;
    std::vector<double> peaks(std::span<const double> numbers) const;
    std::optional<double> position_beat() const;
    void fit_slices_to_audio();
    void start_voice(std::size_t index, std::uint8_t key, float velocity, float pan);

    float sample_rate_;
    std::array<float, kSlcParamCount> params_{};
    StereoBuffer audio_;
    std::uint32_t source_rate_ = 0;
    std::string loaded_path_;
    std::string error_;
    std::vector<SlicerSlice> slices_;
    std::vector<SlicerVoice> voices_;
    std::vector<PitchPlanEntry> plan_;
    std::vector<SlicerChordSpan> timeline_;
    std::map<std::pair<std::uint64_t, std::int32_t>, StereoBuffer> pitch_cache_;
    double source_bpm_ = 0;
    double song_bpm_ = 120;
    double stretch_ratio_ = 1;
    StereoBuffer stretched_;
    std::uint64_t frames_rendered_ = 0;
    std::optional<double> pending_position_;
    std::optional<std::pair<double, std::uint64_t>> position_anchor_;
    bool keep_slices_ = false;
};

// A slicer in manual mode playing the given slices (the first 128) of the
// file at `path`: each named parameter set (limited to 0..1), the slices
// kept when the file loads. A file that does not load leaves its path, with
// forward slashes, as the slicer's file.
std::unique_ptr<TovuSlicer> slicer_with_slices(float sample_rate, const std::string& path,
                                               std::vector<SlicerSlice> slices,
                                               std::span<const std::pair<std::string, float>> params);

// Round half away from zero of v limited to 0..1, times `steps`.
int slicer_step(float v, int steps);

}  // namespace tovu::daw
