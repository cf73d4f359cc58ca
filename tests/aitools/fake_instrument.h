// A silent instrument with a fixed parameter list, for project tests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "daw/inst/instrument.h"

namespace aitools_test {

// Keeps its parameters in the order given, which project tests rely on when they compare the order
// in which parameters are offered. Playing notes has no effect.
class FakeInstrument : public tovu::daw::Instrument {
public:
    FakeInstrument(std::string name, std::vector<std::pair<std::string, float>> params)
        : name_(std::move(name)), params_(std::move(params)) {}
    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    // Leaves the buffer as it was; it does not fill it with zeros.
    void render(std::span<float>) override {}
    tovu::daw::ParamViews params() const override {
        tovu::daw::ParamViews out;
        for (const auto& [n, v] : params_) out.push_back({n, v});
        return out;
    }
    // An unknown name changes nothing, and values are stored without clamping.
    void set_param(std::string_view name, float value) override {
        for (auto& [n, v] : params_)
            if (n == name) v = value;
    }
    // The view points into this object and lasts no longer than it does.
    std::string_view name() const override { return name_; }

private:
    std::string name_;
    std::vector<std::pair<std::string, float>> params_;
};

inline std::unique_ptr<tovu::daw::Instrument> fake(std::string name, std::vector<std::pair<std::string, float>> p) {
    return std::make_unique<FakeInstrument>(std::move(name), std::move(p));
}

}  // namespace aitools_test
