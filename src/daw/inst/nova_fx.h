// The Zori's rack of twelve effect modules, run in place over each chunk of
// the instrument's mix in the order their "pos" values give. Distortion,
// filter and delay are the rack's own; the reverb puts a low cut in front of
// the shared reverb core; the other eight run the workstation's effects,
// built through the effect factory by name.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "daw/dsp/reverb_core.h"
#include "daw/fx/effect.h"
#include "daw/inst/nova_layout.h"

namespace tovu::daw {

// The order of the twelve modules: by "pos" value, ties by module number.
std::array<std::size_t, 12> nova_fx_order(std::span<const float> values);

class NovaFx {
public:
    explicit NovaFx(float sample_rate);
    ~NovaFx();
    // `values` are the instrument's parameters; `mod` the instrument-wide
    // offsets per destination, added to effect destinations.
    void process(std::span<float> run, std::span<const float> values, std::span<const float> mod, float tempo);
    float sample_rate() const { return sr_; }

private:
    struct Dist {
        std::array<std::array<float, 2>, 2> svf{};
        std::array<float, 2> dc{}, held{}, prev{};
        std::array<std::array<float, 31>, 2> hist{};
        float hold = 0.0f;
    };
    void distortion(std::span<float> run, const float* v);
    void filter(std::span<float> run, const float* v);
    void delay(std::span<float> run, const float* v, float tempo);
    void reverb(std::span<float> run, const float* v);

    float sr_;
    std::vector<float> dry_;
    std::array<std::unique_ptr<Effect>, 12> effects_;
    std::array<std::array<float, 8>, 12> cache_{};
    Dist dist_;
    std::array<std::array<float, 2>, 2> flt_{};
    std::array<std::vector<float>, 2> lines_;
    std::size_t write_ = 0;
    float smoothed_ = 0.3f;
    std::array<float, 2> dly_lp_{}, dly_hp_{};
    ReverbCore core_;
    std::array<float, 4> applied_{-1.0f, -1.0f, -1.0f, -1.0f};
    std::array<float, 2> rev_lo_{};
};

}  // namespace tovu::daw
