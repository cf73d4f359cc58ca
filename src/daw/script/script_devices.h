// The two devices that play user scripts: "Script Synth", an eight-voice
// instrument whose voices each run the script, and "Script FX", one runtime
// over the stereo stream. Both expose the script's `param` lines as knobs
// (0..1), keep the source, its path and the last compile error, and can be
// recompiled while playing without losing knob settings: a failed compile
// keeps the old program sounding. Compiles, and the runtimes they build, happen
// on the command side; notes and blocks allocate nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "daw/fx/effect.h"
#include "daw/inst/instrument.h"
#include "daw/script/script_program.h"
#include "daw/script/script_runtime.h"

namespace tovu::daw {

// A program with its knob positions.
struct ScriptKnobs {
    std::vector<float> values;  // 0..1, one per knob

    // Knob i's position scaled into its range, into the knob variables.
    void apply(const ScriptProgram& p, std::vector<float>& vars) const;
    // The new program's knobs: the old position of a knob of the same name,
    // else the knob's normalised default.
    void carry(const ScriptProgram* old_program, const ScriptProgram& next);
    bool set(const ScriptProgram* p, std::string_view name, float value);
};

// The position a knob's default stands for.
float script_knob_default(const ScriptParam& k);

class ScriptSynth final : public Instrument {
public:
    static constexpr std::size_t kVoices = 8;
    explicit ScriptSynth(float sample_rate);

    void note_on(std::uint8_t key, float velocity) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void all_notes_off() override;
    void render(std::span<float> block) override;

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Script Synth"; }
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;

    // Compiles with the instrument rules; the error text, empty on success.
    std::string compile(std::string_view source);
    void set_path(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    const std::optional<ScriptProgram>& program() const { return program_; }
    std::size_t active_voices() const;

private:
    struct Voice {
        ScriptRuntime runtime;
        std::uint64_t age = 0;
        float velocity = 0.0f;
        float time = 0.0f;
        float release_time = 0.0f;
        float quiet_time = 0.0f;
        float bend_current = 0.0f, bend_target = 0.0f, bend_step = 0.0f;
        bool gate = false, active = false, fresh = false;
        std::uint8_t key = 0;
    };

    std::vector<Voice> voices_;
    ScriptKnobs knobs_;
    std::string source_;
    std::string path_;
    std::string error_;
    std::optional<ScriptProgram> program_;
    std::uint64_t note_counter_ = 0;
    float sample_rate_;
};

class ScriptFx final : public Effect {
public:
    explicit ScriptFx(float sample_rate);

    void process(std::span<float> block) override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Script FX"; }
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;

    // Compiles with the effect rules; the error text, empty on success.
    std::string compile(std::string_view source);
    void set_path(std::string path) { path_ = std::move(path); }
    const std::optional<ScriptProgram>& program() const { return program_; }
    const std::vector<float>& knob_values() const { return knobs_.values; }

private:
    ScriptKnobs knobs_;
    std::string source_;
    std::string path_;
    std::string error_;
    std::optional<ScriptProgram> program_;
    ScriptRuntime runtime_;
    float sample_rate_;
};

// A Script FX running `source`, or the compile message.
std::variant<std::unique_ptr<ScriptFx>, std::string> script_fx_new(float sample_rate, std::string_view source,
                                                                   std::string path);

// A Script Synth rebuilt from its saved "config" text (JSON with "knobs",
// "path" and "source"), or the reason it cannot be.
std::variant<std::unique_ptr<ScriptSynth>, std::string> load_script_source(float sample_rate,
                                                                           std::string_view state);
// The Script Synth of a saved "config" text that holds no source (one saved
// before any source was loaded): silent, with the saved path, as it was,
// its "error" query naming what it lacks.
// Nothing when the text is not a JSON object or names a source.
std::unique_ptr<ScriptSynth> unloaded_script_synth(float sample_rate, std::string_view state);

}  // namespace tovu::daw
