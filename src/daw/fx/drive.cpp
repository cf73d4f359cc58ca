/*
 * Keeps two settings and no signal history, so a block's result does not depend on earlier blocks.
 */
#include "daw/fx/drive.h"

#include <cmath>

#include "daw/param.h"

namespace tovu::daw {

void Drive::set_param(std::string_view name, float x) {
    if (!param_value_usable(x)) return;
    if (name == "amount")
        amount_ = x;
    else if (name == "mix")
        mix_ = x;
}

void Drive::process(std::span<float> block) {
    const float k = 20.0f * amount_ + 1.0f;
    // At amount 0.3, k is 7 and norm about 0.378.
    const float norm = 1.0f / std::sqrt(k);
    for (float& x : block) {
        const float y = std::tanh(k * x) * norm;
        x = mix_ * y + (1.0f - mix_) * x;
    }
}

}  // namespace tovu::daw
