// An instrument whose sound is not built yet. It renders silence but keeps
// everything a project stores about it: parameters set on it come back from
// params_owned in the order they were first set (after its known defaults),
// and a file or configuration given through the "load" or "load_config"
// command answers query("config"). A project naming it therefore loads and
// saves without loss.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "daw/inst/instrument.h"

namespace tovu::daw {

struct StandInKind {
    std::string_view kind;
    std::string_view display_name;
    std::span<const ParamDefault> defaults;
    std::span<const std::string_view> presets;
    bool full_state_load = false;  // set_params resets to the defaults first
    bool quiet = true;             // quiet_hint
};

class StandInInstrument final : public Instrument {
public:
    explicit StandInInstrument(const StandInKind& kind);

    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    bool quiet_hint() const override { return kind_.quiet; }
    void render(std::span<float>) override {}

    ParamViews params() const override;
    // Values that are not finite are ignored; others are clamped to 0..1.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return kind_.display_name; }
    std::span<const std::string_view> preset_names() const override { return kind_.presets; }
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    std::string query(std::string_view key) const override;
    void set_params(std::span<const OwnedParam> pairs) override;

private:
    void reset();

    StandInKind kind_;
    OwnedParams values_;
    std::string config_;
};

}  // namespace tovu::daw
