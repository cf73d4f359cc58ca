/*
 * Runs compiled scripts as sound devices: a synth that gives each voice its own runtime and adds
 * to the block, and an effect with one runtime that rewrites the block in place. New source goes
 * through script_compile; success swaps in the program, fresh runtimes and carried knob positions,
 * while failure records the message and leaves the old program playing. Knobs are kept as
 * positions from 0 to 1 and turned into script variables once per block. Until a compile has
 * succeeded, there is no program and both devices leave the block untouched.
 */
#include "daw/script/script_devices.h"

#include <algorithm>
#include <cmath>

#include "json/value.h"

namespace tovu::daw {
namespace {

// A device rate that keeps the delay lines bounded and the divisions sane.
float script_devices_usable_rate(float sr) {
    // A rate of 0, an infinite one or one that is not a number becomes 44100; 1000000 is cut to
    // 384000.
    if (!std::isfinite(sr) || sr < 1000.0f) return 44100.0f;
    return std::min(sr, 384000.0f);
}

void write_string_member(json::Writer& w, std::string_view key, std::string_view value) {
    w.key(key);
    w.string(value);
}

// A missing member, one of another type and a document that is no object all give an empty string;
// present tells these from a member that really is empty.
std::string member_string(const json::Value& v, std::string_view key, bool* present = nullptr) {
    const json::Value* m = v.is_object() ? v.find(key) : nullptr;
    if (present) *present = m && m->is_string();
    return m && m->is_string() ? m->as_string() : std::string();
}

// Turns the parser's exception into an empty result, with the reason in error when the caller
// wants it.
std::optional<json::Value> parse_json(std::string_view text, std::string* error = nullptr) {
    try {
        return json::parse(text);
    } catch (const json::ParseError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace

// Gives the default as a position: 800 in a range of 20 to 20000 is 780 / 19980, about 0.039. A
// quotient that is not finite, as with an infinite lower end, counts as 0.
float script_knob_default(const ScriptParam& k) {
    const float v = (k.def - k.lo) / (k.hi - k.lo);
    return std::isfinite(v) ? clamp01(v) : 0.0f;
}

// The reverse of script_knob_default(): position 0.5 in 20 to 20000 gives 10010. vars must reach
// past the last knob; a knob without a stored position sits at its low end.
void ScriptKnobs::apply(const ScriptProgram& p, std::vector<float>& vars) const {
    for (std::size_t i = 0; i < p.params.size(); ++i) {
        const ScriptParam& k = p.params[i];
        const float pos = i < values.size() ? clamp01(values[i]) : 0.0f;
        vars[ScriptVars::first_knob + i] = k.lo + pos * (k.hi - k.lo);
    }
}

// Knobs are matched by name and keep their position, not their real value: 0.5 in a range of 0 to
// 10 stands for 5, and for 50 once the range is 0 to 100. Names the old program lacked start at
// their default.
void ScriptKnobs::carry(const ScriptProgram* old_program, const ScriptProgram& next) {
    std::vector<float> out;
    out.reserve(next.params.size());
    for (const ScriptParam& k : next.params) {
        float v = script_knob_default(k);
        if (old_program)
            for (std::size_t i = 0; i < old_program->params.size() && i < values.size(); ++i)
                if (old_program->params[i].name == k.name) {
                    v = values[i];
                    break;
                }
        out.push_back(v);
    }
    values = std::move(out);
}

// True only when a knob was set. An unknown name or a missing program changes nothing, and a
// usable value is clamped to 0 to 1.
bool ScriptKnobs::set(const ScriptProgram* p, std::string_view name, float value) {
    // A value that is not a number leaves the knob where it is.
    if (!p || !param_value_usable(value)) return false;
    for (std::size_t i = 0; i < p->params.size() && i < values.size(); ++i)
        if (p->params[i].name == name) {
            values[i] = clamp01(value);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- synth

ScriptSynth::ScriptSynth(float sample_rate) : sample_rate_(script_devices_usable_rate(sample_rate)) {}

// Returns an empty string on success, else the message, which query("error") also gives. The
// members that make sound change only after the script has compiled.
std::string ScriptSynth::compile(std::string_view source) {
    auto compiled = script_compile(source, true);
    if (auto* err = std::get_if<std::string>(&compiled)) {
        error_ = *err;
        return error_;
    }
    ScriptProgram next = std::move(std::get<ScriptProgram>(compiled));
    // Must come before program_ is replaced, since the old knob names are needed for matching.
    knobs_.carry(program_ ? &*program_ : nullptr, next);
    // The whole voice list is replaced, so a recompile ends any sounding notes.
    std::vector<Voice> voices(kVoices);
    for (Voice& v : voices) v.runtime = script_runtime_new(next, sample_rate_);
    voices_ = std::move(voices);
    program_ = std::move(next);
    source_ = std::string(source);
    error_.clear();
    return {};
}

// Released voices count until render() has let them fade out.
std::size_t ScriptSynth::active_voices() const {
    return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void ScriptSynth::note_on(std::uint8_t key, float velocity) {
    if (!program_ || voices_.empty()) return;
    // The counter stamps each note, so the smallest age belongs to the oldest.
    ++note_counter_;
    Voice* pick = nullptr;
    for (Voice& v : voices_)
        if (!v.active) {
            pick = &v;
            break;
        }
    // With no free voice the oldest one is taken over, even if its key is still held.
    if (!pick) {
        pick = &voices_[0];
        for (Voice& v : voices_)
            if (v.age < pick->age) pick = &v;
    }
    Voice& v = *pick;
    // The runtime was built with the program; starting a note only resets it.
    script_runtime_reset(v.runtime, *program_, sample_rate_);
    v.key = key;
    v.velocity = velocity;
    v.age = note_counter_;
    // fresh lasts until the first render, so that a bend arriving before then applies at once.
    v.gate = v.active = v.fresh = true;
    v.time = v.release_time = v.quiet_time = 0.0f;
    v.bend_current = v.bend_target = v.bend_step = 0.0f;
}

// Only lowers the gate; the script shapes the release, and render() frees the voice. Every held
// voice on this key is released.
void ScriptSynth::note_off(std::uint8_t key) {
    for (Voice& v : voices_)
        if (v.active && v.gate && v.key == key) v.gate = false;
}

// The bend is in semitones and is reached by the end of the next block. A fresh voice jumps to it,
// so a note that begins bent does not slide in; released voices keep their pitch.
void ScriptSynth::note_bend(std::uint8_t key, float semitones) {
    for (Voice& v : voices_) {
        if (!v.active || !v.gate || v.key != key) continue;
        v.bend_target = semitones;
        if (v.fresh) {
            v.bend_current = semitones;
            v.bend_step = 0.0f;
        }
    }
}

void ScriptSynth::all_notes_off() {
    for (Voice& v : voices_) v.gate = false;
}

// Adds to an interleaved stereo block, so voices sum with each other and with what is already
// there.
void ScriptSynth::render(std::span<float> block) {
    if (!program_) return;
    const ScriptProgram& p = *program_;
    const std::size_t frames = block.size() / 2;
    // At least 1, so that an empty block does not divide by zero.
    const float step_frames = static_cast<float>(std::max<std::size_t>(frames, 1));
    const bool mono = p.writes_out && !p.writes_out_l && !p.writes_out_r;
    const float dt = 1.0f / sample_rate_;
    for (Voice& v : voices_) {
        if (!v.active) continue;
        std::vector<float>& vars = v.runtime.vars;
        knobs_.apply(p, vars);
        // Equal temperament: key 69 is 440 Hz and key 81 is 880 Hz.
        const float base = 440.0f * std::exp2((static_cast<float>(v.key) - 69.0f) / 12.0f);
        // Worked out anew for each block from what is left to go: from 0 to 2 semitones over 512
        // frames is about 0.0039 a frame.
        v.bend_step = v.bend_current == v.bend_target ? 0.0f : (v.bend_target - v.bend_current) / step_frames;
        v.fresh = false;
        for (std::size_t f = 0; f < frames; ++f) {
            if (v.bend_current == 0.0f && v.bend_target == 0.0f) {
                vars[ScriptVars::freq] = base;
                vars[ScriptVars::note] = static_cast<float>(v.key);
            } else {
                if (v.bend_step != 0.0f) {
                    v.bend_current += v.bend_step;
                    // Adding steps can round past the target, so the bend is pinned there and the
                    // glide ends.
                    if ((v.bend_step > 0.0f && v.bend_current >= v.bend_target) ||
                        (v.bend_step < 0.0f && v.bend_current <= v.bend_target)) {
                        v.bend_current = v.bend_target;
                        v.bend_step = 0.0f;
                    }
                }
                vars[ScriptVars::freq] = base * std::exp2(v.bend_current / 12.0f);
                vars[ScriptVars::note] = static_cast<float>(v.key) + v.bend_current;
            }
            vars[ScriptVars::vel] = v.velocity;
            vars[ScriptVars::gate] = v.gate ? 1.0f : 0.0f;
            vars[ScriptVars::t] = v.time;
            // Variables keep their values between samples, so an output the script skips this time
            // would repeat the last one.
            vars[ScriptVars::out] = vars[ScriptVars::out_l] = vars[ScriptVars::out_r] = 0.0f;
            script_run(p, v.runtime, sample_rate_);
            const float out = vars[ScriptVars::out];
            // Each voice plays at half level, and out goes to both sides: out 0.2 with out_l 0.4
            // gives 0.3 on the left and 0.1 on the right.
            const float left = 0.5f * (mono ? out : out + vars[ScriptVars::out_l]);
            const float right = 0.5f * (mono ? out : out + vars[ScriptVars::out_r]);
            block[2 * f] += left;
            block[2 * f + 1] += right;
            // Moved on after the run, so the first sample of a note sees t as 0.
            v.time += dt;
            if (!v.gate) {
                v.release_time += dt;
                // Counts unbroken near-silence after release; one louder sample starts it again,
                // so a short gap between echoes does not end the voice.
                if (std::max(std::fabs(left), std::fabs(right)) < 0.00001f) v.quiet_time += dt;
                else v.quiet_time = 0.0f;
            }
        }
        // A quarter second of quiet frees the voice. The 12 second limit ends scripts that never
        // fall silent after release.
        if (!v.gate && (v.quiet_time > 0.25f || v.release_time > 12.0f)) v.active = false;
    }
}

ParamViews ScriptSynth::params() const {
    ParamViews out;
    if (!program_) return out;
    for (std::size_t i = 0; i < program_->params.size(); ++i)
        out.push_back({program_->params[i].name, i < knobs_.values.size() ? knobs_.values[i] : 0.0f});
    return out;
}

void ScriptSynth::set_param(std::string_view name, float value) {
    knobs_.set(program_ ? &*program_ : nullptr, name, value);
}

// The text is either a JSON object with path and source or, when it does not parse as JSON, the
// script itself. A given path is stored before compiling, so it stays even if that fails. The
// result is 1.0 on success and empty otherwise.
std::vector<double> ScriptSynth::command(std::string_view name, std::span<const double>, std::string_view text) {
    if (name != "load_source") return {};
    std::string source(text);
    if (auto doc = parse_json(text)) {
        bool has_path = false;
        std::string path = member_string(*doc, "path", &has_path);
        if (has_path) path_ = std::move(path);
        source = member_string(*doc, "source");
    }
    return compile(source).empty() ? std::vector<double>{1.0} : std::vector<double>{};
}

std::string ScriptSynth::query(std::string_view key) const {
    if (key == "path") return path_;
    if (key == "error") return error_;
    if (key != "config") return {};
    json::Writer w(json::Layout::Compact);
    w.begin_object();
    w.key("knobs");
    w.begin_object();
    if (program_) {
        std::vector<std::size_t> order(program_->params.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Sorting indices keeps each name with its value and makes the output independent of the
        // order in the script.
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return program_->params[a].name < program_->params[b].name; });
        for (std::size_t i : order) {
            w.key(program_->params[i].name);
            w.f64(static_cast<double>(i < knobs_.values.size() ? knobs_.values[i] : 0.0f));
        }
    }
    w.end_object();
    write_string_member(w, "path", path_);
    write_string_member(w, "source", source_);
    w.end_object();
    return w.take();
}

// Returns a ready synth, or the JSON or compile error with no synth.
std::variant<std::unique_ptr<ScriptSynth>, std::string> load_script_source(float sample_rate,
                                                                           std::string_view state) {
    std::string error;
    std::optional<json::Value> doc = parse_json(state, &error);
    if (!doc) return error;
    auto synth = std::make_unique<ScriptSynth>(sample_rate);
    bool has_path = false;
    std::string path = member_string(*doc, "path", &has_path);
    if (has_path) synth->set_path(std::move(path));
    if (std::string err = synth->compile(member_string(*doc, "source")); !err.empty()) return err;
    // Must follow compile(), because set_param() finds knobs through the program. Names the script
    // no longer has are ignored.
    if (const json::Value* knobs = doc->is_object() ? doc->find("knobs") : nullptr; knobs && knobs->is_object())
        for (const auto& m : knobs->members())
            if (m.second.is_number()) synth->set_param(m.first, static_cast<float>(m.second.as_double()));
    return synth;
}

// Accepts only a JSON object whose source is missing, empty or not a string; other states give
// null.
std::unique_ptr<ScriptSynth> unloaded_script_synth(float sample_rate, std::string_view state) {
    std::optional<json::Value> doc = parse_json(state);
    if (!doc || !doc->is_object() || !member_string(*doc, "source").empty()) return nullptr;
    auto synth = std::make_unique<ScriptSynth>(sample_rate);
    bool has_path = false;
    std::string path = member_string(*doc, "path", &has_path);
    if (has_path) synth->set_path(std::move(path));
    // Nothing to compile: the synth stays silent and says why when asked.
    synth->compile("");
    return synth;
}

// ---------------------------------------------------------------- effect

ScriptFx::ScriptFx(float sample_rate) : sample_rate_(script_devices_usable_rate(sample_rate)) {}

// Works as the synth's compile() does, but for one runtime, whose replacement also drops whatever
// the old one held.
std::string ScriptFx::compile(std::string_view source) {
    auto compiled = script_compile(source, false);
    if (auto* err = std::get_if<std::string>(&compiled)) {
        error_ = *err;
        return error_;
    }
    ScriptProgram next = std::move(std::get<ScriptProgram>(compiled));
    knobs_.carry(program_ ? &*program_ : nullptr, next);
    runtime_ = script_runtime_new(next, sample_rate_);
    program_ = std::move(next);
    source_ = std::string(source);
    error_.clear();
    return {};
}

void ScriptFx::process(std::span<float> block) {
    if (!program_) return;
    const ScriptProgram& p = *program_;
    std::vector<float>& vars = runtime_.vars;
    knobs_.apply(p, vars);
    const bool mono = p.writes_out && !p.writes_out_l && !p.writes_out_r;
    const std::size_t frames = block.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        // Both inputs are read first because the results overwrite the same two places.
        const float l = block[2 * f], r = block[2 * f + 1];
        vars[ScriptVars::l] = l;
        vars[ScriptVars::r] = r;
        vars[ScriptVars::out] = 0.0f;
        // The side outputs start as the input, so a script that writes only out_l leaves the right
        // channel unchanged.
        vars[ScriptVars::out_l] = l;
        vars[ScriptVars::out_r] = r;
        script_run(p, runtime_, sample_rate_);
        // out is heard only when neither side output is written in the script; otherwise the sides
        // alone are used.
        block[2 * f] = mono ? vars[ScriptVars::out] : vars[ScriptVars::out_l];
        block[2 * f + 1] = mono ? vars[ScriptVars::out] : vars[ScriptVars::out_r];
    }
}

void ScriptFx::set_param(std::string_view name, float value) {
    knobs_.set(program_ ? &*program_ : nullptr, name, value);
}

// Here load_source takes the text as plain script, and load_config takes JSON; text that does not
// parse changes nothing.
std::vector<double> ScriptFx::command(std::string_view name, std::span<const double>, std::string_view text) {
    std::string source;
    if (name == "load_source") {
        source = std::string(text);
    } else if (name == "load_config") {
        std::optional<json::Value> doc = parse_json(text);
        if (!doc) return {};
        // The path stands even when the compile fails.
        path_ = member_string(*doc, "path");
        source = member_string(*doc, "source");
    } else {
        return {};
    }
    return compile(source).empty() ? std::vector<double>{1.0} : std::vector<double>{};
}

std::string ScriptFx::query(std::string_view key) const {
    if (key == "path") return path_;
    if (key == "error") return error_;
    json::Writer w(json::Layout::Compact);
    if (key == "config") {
        w.begin_object();
        write_string_member(w, "path", path_);
        write_string_member(w, "source", source_);
        w.end_object();
        return w.take();
    }
    // Pairs of name and position, in script order. The effect's config does not hold them.
    if (key == "params") {
        w.begin_array();
        if (program_)
            for (std::size_t i = 0; i < program_->params.size() && i < knobs_.values.size(); ++i) {
                w.element();
                w.begin_array();
                w.element();
                w.string(program_->params[i].name);
                w.element();
                // JSON has no way to write a number that is not finite, so null stands in.
                if (std::isfinite(knobs_.values[i])) w.f64(static_cast<double>(knobs_.values[i]));
                else w.null();
                w.end_array();
            }
        w.end_array();
        return w.take();
    }
    return {};
}

// On a compile error the message is returned and the new effect is discarded, path included.
std::variant<std::unique_ptr<ScriptFx>, std::string> script_fx_new(float sample_rate, std::string_view source,
                                                                   std::string path) {
    auto fx = std::make_unique<ScriptFx>(sample_rate);
    fx->set_path(std::move(path));
    if (std::string err = fx->compile(source); !err.empty()) return err;
    return fx;
}

}  // namespace tovu::daw
