// The one interface behind which every sound source of the workstation sits.
// The engine drives it block by block (note events, expression, tempo, then
// render); the command side and the tools query and set it between blocks.
// An operation an instrument does not override keeps the answer given here.
// Instruments keep no locks: their owner serialises every call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/param.h"

namespace tovu::daw {

// A built-in preset and its category, as the preset browsers list them.
struct PresetEntry {
    std::string name;
    std::string category;
    bool operator==(const PresetEntry&) const = default;
};

class Instrument {
public:
    virtual ~Instrument() = default;

    // --- notes and expression (render path) ---
    virtual void note_on(std::uint8_t key, float velocity) = 0;
    // Without its own form, pan, cutoff and resonance are dropped.
    virtual void note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff,
                              float reso);
    // Without its own form, the lyric and the planned length (frames) are dropped.
    virtual void note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff,
                               float reso, std::string_view lyric, float length);
    // The beat at which the note that follows starts.
    virtual void set_position(double /*beat*/) {}
    virtual void note_off(std::uint8_t key) = 0;
    virtual void note_bend(std::uint8_t /*key*/, float /*semitones*/) {}
    virtual void note_pressure(std::uint8_t /*key*/, float /*pressure*/) {}
    virtual void note_timbre(std::uint8_t /*key*/, float /*timbre*/) {}
    virtual void all_notes_off() = 0;
    virtual void set_tempo(double /*bpm*/) {}
    // Called instead of render for a block skipped as silent, so that
    // instruments keeping time (LFOs, tempo-synced motion) can advance it.
    virtual void skip_frames(std::uint64_t /*frames*/) {}
    // True when the engine may stop rendering the instrument while silent.
    virtual bool quiet_hint() const { return true; }
    // True when render would add nothing to the block and leave the
    // instrument exactly as it is (no voice sounds, nothing rings, no
    // clock of its own moves): the engine then leaves the call out.
    virtual bool idle() const { return false; }
    // Frames from now over which the instrument rests: while it is only
    // passed over (skip_frames and set_tempo, no note, parameter or
    // render), those calls leave it exactly as it is and quiet_hint and
    // idle keep their answers, so the engine may leave every such call out
    // for pieces that end inside them. 0: each piece gets its calls.
    virtual std::uint64_t resting_frames() const { return 0; }
    // Interleaved stereo; the caller zero-fills it; instruments add to it.
    virtual void render(std::span<float> block) = 0;
    // True when set_param only stores a value for render to read: a value
    // set again replaces the one before whatever it was, and nothing but
    // render reads them (not skip_frames, set_tempo, idle or quiet_hint).
    // Between two renders only the last value set then counts, so the
    // engine may pass over pieces it does not render with only the last
    // piece's automation set.
    virtual bool params_wait_for_render() const { return false; }

    // --- parameters and identity ---
    // In the instrument's own fixed order; the names outlive the call.
    virtual ParamViews params() const = 0;
    virtual void set_param(std::string_view name, float value) = 0;
    virtual std::string_view name() const = 0;

    // --- kit parts, presets, SoundFont selection ---
    virtual std::vector<std::string_view> parts() const { return {}; }
    virtual unsigned part() const { return 0; }
    virtual void select_part(unsigned /*index*/) {}
    virtual std::span<const std::string_view> preset_names() const { return {}; }
    virtual std::string patch_name() const { return {}; }
    virtual std::vector<std::string> sf_presets() const { return {}; }
    virtual unsigned sf_preset() const { return 0; }
    virtual void sf_select_index(unsigned /*index*/) {}
    virtual bool sf_select(std::uint16_t /*bank*/, std::uint16_t /*program*/, bool /*drums*/) {
        return false;
    }
    virtual void load_preset(std::string_view /*name*/) {}
    virtual std::string preset_info(std::string_view /*name*/) const { return {}; }
    virtual std::vector<PresetEntry> preset_entries() const { return {}; }

    // --- text commands, queries, displays ---
    virtual std::vector<double> command(std::string_view /*name*/,
                                        std::span<const double> /*numbers*/,
                                        std::string_view /*text*/) {
        return {};
    }
    virtual std::string query(std::string_view /*key*/) const { return {}; }
    // The first entry of params() named exactly `name`.
    virtual std::optional<float> get_param(std::string_view name) const;
    virtual std::vector<float> plot(std::string_view /*what*/, unsigned /*points*/) const {
        return {};
    }
    // params() with owned names, same order.
    virtual OwnedParams params_owned() const;
    // set_param for each pair in order, every value as given: set_param
    // decides what a value out of range or not finite does. Instruments
    // whose state load is a full reset override this.
    virtual void set_params(std::span<const OwnedParam> pairs);
    // True when the instrument changed its sound.
    virtual bool randomize(std::uint32_t /*seed*/) { return false; }
};

}  // namespace tovu::daw
