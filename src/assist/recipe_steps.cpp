/*
 * Looks up and changes named parameters, appends effect steps and builds value curves for
 * sections. The section functions pick a flat or ramped curve by kind, with time running from 0 to
 * 1 and values not yet limited. place_section_shape then turns such a curve into beats and clamps
 * its values. No function keeps state between calls.
 */
#include "assist/recipe_steps.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "text/utf8.h"

namespace tovu::assist {

namespace {

// The first entry with the name wins. The pointer refers into params, so it holds only while that
// list is unchanged.
const float* find_param(const ParamList& params, std::string_view name) {
    for (const auto& [n, v] : params)
        if (n == name) return &v;
    return nullptr;
}

// A parameter that was not found counts as not near.
bool near(const float* v, double want) { return v != nullptr && std::fabs(*v - want) <= 0.001; }

}  // namespace

bool mod_slot_at_rest(const ParamList& params, unsigned slot) {
    const std::string n = std::to_string(slot);
    return near(find_param(params, "x" + n + " src"), 0.20833333) && near(find_param(params, "x" + n + " aux"), 0.75);
}

bool is_pitch_mod_param(std::string_view kind, std::string_view name) {
    if (kind == "razuv")
        return name.size() >= 4 && (name.starts_with("x l1") || name.starts_with("x l2")) &&
               (name.ends_with("pit") || name.ends_with("det") || name.ends_with("bpt"));
    if (kind == "growl")
        return name.size() == 5 && name.starts_with("m l") && std::string_view("dkps").find(name[4]) != std::string_view::npos;
    return false;
}

void set_param_if_changed(const ParamList& params, ParamList& changes, std::string_view name, float value) {
    const float* cur = find_param(params, name);
    // The negated comparison also leaves when the difference is NaN, so a NaN value is not
    // recorded.
    if (cur == nullptr || !(std::fabs(*cur - value) > 0.00001f)) return;
    changes.emplace_back(std::string(name), std::clamp(value, 0.0f, 1.0f));
}

void push_fx_step(const std::vector<std::string>& plain, std::vector<FxStep>& steps, std::string_view effect,
                  std::vector<std::pair<std::string, float>> settings, std::vector<std::pair<std::string, float>> extra) {
    // Only settings is emptied; extra goes into the step either way.
    if (std::find(plain.begin(), plain.end(), effect) != plain.end()) settings.clear();
    steps.push_back({std::move(settings), std::move(extra), std::string(effect)});
}

std::string sf2_missing_chunk_text(const std::array<std::uint8_t, 4>& id) {
    return "missing " + text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(id.data()), id.size()));
}

SectionShape flat_shape(float v) { return {{0.0, v}, {1.0, v}}; }

// From 0 to 1 the points are 0, 0.3, 0.65 and 1, so the last fifth of the section covers 35% of
// the way.
SectionShape ramp_shape(float u, float w) {
    return {{0.0, u}, {0.5, u + 0.3f * (w - u)}, {0.8, u + 0.65f * (w - u)}, {1.0, w}};
}

// With a = 0.8 and b = 0.5 the first build-up opens from 0.66 to 0.8, a later one from 0.62. Kind
// 3 takes the default and holds a.
SectionShape cutoff_section_shape(int kind, unsigned occurrence, float a, float b, bool bass) {
    switch (kind) {
        case 0: return flat_shape(a * (1 - (bass ? 0.2f : 0.25f) * b));
        case 1: return flat_shape(a * (1 - 0.12f * b));
        // Later build-ups dip deeper before they open.
        case 2: return ramp_shape(a * (1 - b * (occurrence == 0 ? 0.35f : 0.45f)), a);
        case 4: return ramp_shape(a, a * (1 - 0.45f * b));
        default: return flat_shape(a);
    }
}

// With p = 0.2 and q = 0.6 a build-up travels the whole way, while a peak holds 0.4.
SectionShape position_section_shape(int kind, float p, float q) {
    if (kind == 2) return ramp_shape(p, q);
    if (kind == 3) return flat_shape(p + (q - p) * 0.5f);
    return flat_shape(p);
}

// Peaks alternate between 1.0 and 0.8, starting at 1.0 for occurrence 0; other kinds stay at 0.
SectionShape macro_section_shape(int kind, unsigned occurrence) {
    if (kind == 3) return flat_shape(occurrence % 2 == 1 ? 0.8f : 1.0f);
    return flat_shape(0);
}

SectionShape width_section_shape(int kind, float x, float b) { return flat_shape(kind == 0 ? std::min(x + 0.25f * b, 0.95f) : x); }

SectionShape reverb_section_shape(int kind, float x, float b) { return flat_shape(kind == 0 ? std::min(x + 0.12f * b, 0.9f) : x); }

std::vector<std::pair<double, float>> place_section_shape(const SectionShape& shape, double start, double length) {
    std::vector<std::pair<double, float>> out;
    out.reserve(shape.size());
    const double span = std::max(length, 0.25);
    for (const auto& [t, v] : shape) {
        const float value = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        // The cap keeps the last point inside the section: a ramp at start 8 with length 4 lands
        // on 8, 10, 11.2 and 11.99.
        out.emplace_back(std::min(start + t * span, start + length - 0.01), value);
    }
    return out;
}

std::pair<float, float> beat_seconds(double tempo) {
    // NaN is caught first because clamp would pass it on. A tempo of 120 gives 0.5 seconds, and
    // 300 is held at 220.
    const float t = std::isnan(tempo) ? 120.0f : static_cast<float>(std::clamp(tempo, 40.0, 220.0));
    return {t, 60.0f / t};
}

}  // namespace tovu::assist
