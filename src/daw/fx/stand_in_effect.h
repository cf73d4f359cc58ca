// An effect whose sound is not built yet. It keeps everything a project
// stores about it (parameter values, configuration text, source text) and
// passes audio through unchanged, so a project naming it loads and saves
// without loss.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "daw/fx/effect.h"
#include "daw/param.h"

namespace tovu::daw {

class StandInEffect final : public Effect {
public:
    // `takes_source`: the effect takes a source through load_text.
    StandInEffect(std::string_view display_name, std::span<const ParamDefault> defaults,
                  bool takes_source);

    void process(std::span<float>) override {}
    // Known names only, clamped to 0..1; values that are not finite are ignored.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return name_; }
    bool load_text(std::string_view text) override;
    std::vector<double> command(std::string_view name, std::span<const double> numbers,
                                std::string_view text) override;
    // "config" answers the text last given through "load_config".
    std::string query(std::string_view key) const override;
    std::string state_text() const override { return source_; }

    // The current parameter values, in default-table order.
    const OwnedParams& values() const { return values_; }

private:
    std::string_view name_;
    OwnedParams values_;
    std::string config_;
    std::string source_;
    bool takes_source_;
};

}  // namespace tovu::daw
