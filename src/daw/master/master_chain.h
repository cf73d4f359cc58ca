// The workstation's mastering chain "Tovu Master", as the engine and the mix
// tools reach it: build one, and translate its limiter settings for a
// stand-alone "Limiter". Everything else goes through the Effect interface:
//   process (in place, interleaved stereo), set_param (39 names),
//   meters (24 values), query("latency") -> look-ahead frames + 5 as text,
//   command("prelimit" [, flag]) -> skips the limiter and output gain,
//   command("reset") -> clears loudness and true-peak readings,
//   command("meter") -> reduction dB, momentary, short-term, integrated LUFS,
//                       true-peak hold dBTP.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "daw/fx/effect.h"
#include "daw/param.h"

namespace tovu::daw {

inline constexpr std::string_view kMasterChainName = "Tovu Master";

// Built with the chain's default settings (ceiling -1 dB, 93 frames of
// latency at 48 kHz).
std::unique_ptr<Effect> tovu_master_new(float sample_rate);

// The limiter part of a chain's parameter list ("push", "ceiling", "lim rel",
// "look"; first match wins, defaults when absent) under the Limiter's own
// names: gain, ceiling, release, lookahead. Values pass unchanged.
std::array<ParamView, 4> master_limiter_params(std::span<const OwnedParam> chain_params);
std::array<ParamView, 4> master_limiter_params(std::span<const ParamView> chain_params);

}  // namespace tovu::daw
