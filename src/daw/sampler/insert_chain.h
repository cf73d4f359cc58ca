// The per-voice (or per-kit-piece) insert effects: their fourteen named
// settings and the chain that carries them. The chain's own sound is not
// built yet: it passes audio through unchanged while keeping its settings,
// so kits and patches that set them save and load without loss.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "daw/param.h"
#include "daw/sampler/sampler_config.h"

namespace tovu::daw {

// "fx filter", "fx cutoff", ... "fx widen", in the field order of InsertParams.
std::span<const std::string_view> insert_param_names();

// The field at `index` (0..13) of the settings.
float& insert_param_at(InsertParams& p, std::size_t index);
float insert_param_at(const InsertParams& p, std::size_t index);

// The fourteen (name, value) pairs in order.
std::array<ParamView, 14> insert_params_list(const InsertParams& p);

// True for one of the fourteen names; the value is then stored held to
// 0..1 unless it is not finite. False, with nothing changed, otherwise.
bool insert_params_set(InsertParams& p, std::string_view name, float value);

struct InsertChain {
    InsertParams params;
    float sample_rate = 48000.0f;
};

InsertChain insert_chain_new(float sample_rate);

// One stereo sample through the chain.
std::array<float, 2> insert_chain_process(InsertChain& chain, float left, float right);

}  // namespace tovu::daw
