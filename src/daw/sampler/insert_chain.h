// The per-zone (or per-kit-piece) insert effects: their fourteen named
// settings and the fixed chain that runs them one stereo sample at a time:
// filter, drive, rate reduction and crush, punch, squash, echo, reverb and
// width. A chain whose settings engage no stage passes audio untouched, and
// its echo and reverb memories are only made when those are first turned up.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "daw/dsp/reverb_lines.h"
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

// The field at `index` becomes the value held to 0..1 (true); an index
// above 13 changes nothing (false); a value that is not finite changes
// nothing (true).
bool insert_params_set_index(InsertParams& p, std::size_t index, float value);

// False exactly when no stage of the chain is engaged: cutoff, reso, time,
// fb and size alone never engage one.
bool insert_chain_is_active(const InsertParams& p);

struct InsertChain {
    InsertParams settings;
    float sample_rate = 48000.0f;
    std::array<float, 2> ic1{}, ic2{};  // filter integrators, left and right
    std::array<float, 2> held{};        // rate reduction's held pair
    float hold_count = 0.0f;
    float punch_fast = 0.0f, punch_slow = 0.0f;
    float squash_env = 0.0f;
    std::vector<float> echo_left, echo_right;  // empty until echo is first used
    std::size_t echo_write = 0;
    std::vector<CombLine> combs;         // four left, then four right; empty until reverb is first used
    std::vector<AllPassLine> all_passes;  // two left, then two right
};

InsertChain insert_chain_new(float sample_rate);

// One stereo sample through the chain, in time order. A result that is not
// finite clears the chain's signal memory and comes out as silence.
std::array<float, 2> insert_chain_process(InsertChain& chain, float left, float right);

// Filter states, envelopes, every delay line's contents and the comb damping
// to zero; line lengths, indices and the rate reduction's hold stay.
void insert_chain_reset(InsertChain& chain);

}  // namespace tovu::daw
