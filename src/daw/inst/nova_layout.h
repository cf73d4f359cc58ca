// The parameter layout of the Zori wavetable synthesizer: 508 normalised
// parameters in a fixed order, the 121 modulation destinations, the index
// records that let the audio code read parameters by position, and the
// name index that every text path (presets, commands, automation) uses.
// Built once per process on first use, read-only afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovu::daw {

inline constexpr std::size_t kNovaNone = std::numeric_limits<std::size_t>::max();
inline constexpr std::size_t kNovaParamCount = 508;
inline constexpr std::size_t kNovaDestCount = 121;
inline constexpr std::size_t kNovaSlots = 32;
inline constexpr std::size_t kNovaSources = 25;
inline constexpr std::size_t kNovaFxCount = 12;

enum class NovaParamKind : std::uint8_t { Continuous = 0, Choice = 1, Toggle = 2 };

struct NovaParamDef {
    std::string name;
    std::span<const std::string_view> choices;
    float def = 0.0f;
    NovaParamKind kind = NovaParamKind::Continuous;
};

struct NovaOscIndex {
    std::array<std::size_t, 2> warp_type{}, warp_amount{};
    std::size_t on, table, pos, oct, semi, fine, level, pan, phase, rand, uni, det, blend, width,
        curve, fm_src, route;
};
struct NovaSubIndex {
    std::size_t on, shape, oct, level, pan, route;
};
struct NovaNoiseIndex {
    std::size_t on, type, level, pan, color, track, route;
};
struct NovaFilterIndex {
    std::size_t on, type, cut, res, drive, key, fat, var, mix;
};
struct NovaEnvIndex {
    std::size_t a, h, d, s, r, ac, dc, rc;
};
struct NovaLfoIndex {
    std::array<std::size_t, 8> points{};
    std::size_t shape, rate, sync, div, mode, rise, delay, phase, smooth;
};
struct NovaRandomIndex {
    std::size_t rate, sync, div, smooth, mode;
};
struct NovaVoiceIndex {
    std::size_t voices, voice_mode, porta, porta_mode, porta_rate, porta_curve, bend_range, bend,
        wheel, vel_amp, level;
    std::array<std::size_t, 8> macros{};
};
struct NovaModSlotIndex {
    std::size_t src, dst, amt, bi, crv, aux;
};
struct NovaFxIndex {
    std::array<std::size_t, 8> slots{};
    std::size_t on, mix, pos;
};

// Lets the name index be searched with a view: set_param and get_param
// come by name for every value a patch or automation sets.
struct NovaNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct NovaLayout {
    std::vector<NovaParamDef> params;
    std::vector<std::size_t> dest_params;  // kNovaNone for the five special ones
    std::vector<std::uint8_t> dest_fx;
    std::vector<std::size_t> param_dest;  // kNovaNone: no destination
    std::unordered_map<std::string, std::size_t, NovaNameHash, std::equal_to<>> name_index;
    std::vector<std::string> dest_names;
    std::vector<std::string_view> dest_choice_views;  // the "dst" choice list
    std::array<NovaOscIndex, 3> osc{};
    NovaSubIndex sub{};
    NovaNoiseIndex noise{};
    std::array<NovaFilterIndex, 2> filter{};
    std::size_t filter_route = 0;
    std::array<NovaEnvIndex, 4> env{};
    std::array<NovaLfoIndex, 4> lfo{};
    std::array<NovaRandomIndex, 2> random{};
    NovaVoiceIndex voice{};
    std::array<NovaModSlotIndex, kNovaSlots> mod_slot{};
    std::array<NovaFxIndex, kNovaFxCount> fx{};

    std::optional<std::size_t> find(std::string_view name) const;
};

const NovaLayout& nova_layout();

// The 48 built-in table names, then "User".
std::span<const std::string_view> nova_wavetable_choices();

// Choice lists shown by the queries.
std::span<const std::string_view> nova_filter_types();
std::span<const std::string_view> nova_warp_types();
std::span<const std::string_view> nova_mod_sources();
std::span<const std::string_view> nova_divisions();
// Beats per cycle of each division, by index.
std::span<const float> nova_division_beats();
// Effect labels in effect order ("dist" ... "img").
std::span<const std::string_view> nova_fx_labels();

// The entry a choice value selects: round(clamp(v) * (n - 1)), halves away
// from zero, at most n - 1. Inline and without the library's lround: the
// control update asks it a dozen times a voice. x is positive and finite,
// so it less its truncation is exact and the rounding is that part's
// comparison with one half.
inline std::size_t nova_choice_index(float v, std::size_t n) {
    if (n < 2 || !(v > 0.0f)) return 0;
    const float x = (v < 1.0f ? v : 1.0f) * static_cast<float>(n - 1);
    const auto whole = static_cast<std::size_t>(x);
    const std::size_t i = whole + (x - static_cast<float>(whole) >= 0.5f ? 1 : 0);
    return i < n - 1 ? i : n - 1;
}

// A value text for the parameter at `index` (choice names ignoring ASCII
// case, decimal numbers clamped to 0..1, and on/off words for toggles).
std::optional<float> nova_value_of_text(std::size_t index, std::string_view text);

// The layout defaults in layout order.
std::span<const float> nova_default_values();

}  // namespace tovu::daw
