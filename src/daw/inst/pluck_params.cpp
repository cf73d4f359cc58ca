// Tovu Pluck's 23 parameters, the derived settings, the 26 factory presets,
// the randomiser and the one-period waveform preview.
#include <algorithm>
#include <cmath>

#include "daw/inst/pluck.h"
#include "daw/inst/preset_names.h"

namespace tovu::daw {
namespace {

// The position of a name is its index in params_ and in each preset row. pluck_settings, retune
// and output_stage read by number (11 is the body type, 20 the level), so inserting or moving a
// name means changing those and the whole preset table.
constexpr std::array<std::string_view, kPluckParamCount> kPluckParamsNames = {
    "type",   "tone",  "decay",   "damping", "pos",     "hardness", "stiffness", "detune",
    "buzz",   "sympathetic", "body", "bodytype", "glide", "bend",   "vibrato",   "vibrate",
    "strum",  "release", "width", "noise",   "level",   "scale",    "root",
};

struct PresetRow {
    std::string_view name;
    std::array<float, kPluckParamCount> values;
};

// Stepped parameters are stored as fractions: bodytype in fifths (0.4 is body 2), scale in thirds
// (0.667 is scale 2). load_preset searches these names, while preset_names() returns a separate
// list, so the two must agree. randomize picks a row by position, so reordering the rows changes
// the sound a seed gives.
constexpr PresetRow kPresets[kPluckPresetCount] = {
    {"Nylon Guitar", {0.0f, 0.45f, 0.5f, 0.5f, 0.3f, 0.3f, 0.08f, 0.3f, 0.0f, 0.0f, 0.55f, 0.0f, 0.0f, 0.5f, 0.0f, 0.4f, 0.1f, 0.6f, 0.5f, 0.05f, 0.7f, 0.0f, 0.0f}},
    {"Steel Guitar", {0.0f, 0.78f, 0.6f, 0.3f, 0.25f, 0.7f, 0.12f, 0.3f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.4f, 0.1f, 0.6f, 0.5f, 0.1f, 0.7f, 0.0f, 0.0f}},
    {"12-String", {0.0f, 0.85f, 0.62f, 0.3f, 0.22f, 0.75f, 0.1f, 0.75f, 0.0f, 0.1f, 0.55f, 0.0f, 0.0f, 0.5f, 0.0f, 0.4f, 0.25f, 0.5f, 0.8f, 0.1f, 0.65f, 0.0f, 0.0f}},
    {"Muted Pluck", {0.0f, 0.3f, 0.12f, 0.7f, 0.15f, 0.4f, 0.05f, 0.2f, 0.0f, 0.0f, 0.4f, 0.0f, 0.0f, 0.5f, 0.0f, 0.4f, 0.0f, 1.0f, 0.4f, 0.1f, 0.8f, 0.0f, 0.0f}},
    {"Harp", {0.0f, 0.55f, 0.7f, 0.3f, 0.2f, 0.35f, 0.2f, 0.15f, 0.0f, 0.15f, 0.5f, 0.4f, 0.0f, 0.5f, 0.0f, 0.4f, 0.05f, 0.0f, 0.7f, 0.0f, 0.7f, 0.333f, 0.0f}},
    {"Concert Harp", {0.0f, 0.5f, 0.88f, 0.25f, 0.18f, 0.3f, 0.32f, 0.12f, 0.0f, 0.3f, 0.6f, 0.4f, 0.0f, 0.5f, 0.0f, 0.4f, 0.08f, 0.0f, 0.85f, 0.0f, 0.7f, 0.333f, 0.0f}},
    {"Lute", {0.0f, 0.5f, 0.5f, 0.45f, 0.35f, 0.4f, 0.1f, 0.55f, 0.0f, 0.05f, 0.55f, 0.8f, 0.0f, 0.5f, 0.0f, 0.4f, 0.12f, 0.5f, 0.6f, 0.05f, 0.7f, 0.0f, 0.0f}},
    {"Oud", {0.0f, 0.6f, 0.5f, 0.4f, 0.2f, 0.85f, 0.1f, 0.6f, 0.0f, 0.12f, 0.7f, 0.8f, 0.12f, 0.5f, 0.08f, 0.45f, 0.15f, 0.4f, 0.6f, 0.15f, 0.7f, 0.667f, 0.1f}},
    {"Banjo", {0.1f, 0.92f, 0.35f, 0.3f, 0.12f, 0.9f, 0.05f, 0.2f, 0.12f, 0.0f, 0.7f, 1.0f, 0.0f, 0.5f, 0.0f, 0.4f, 0.08f, 0.5f, 0.5f, 0.25f, 0.65f, 0.0f, 0.0f}},
    {"Koto", {0.0f, 0.68f, 0.55f, 0.3f, 0.1f, 0.85f, 0.15f, 0.1f, 0.08f, 0.1f, 0.5f, 0.4f, 0.08f, 0.62f, 0.0f, 0.4f, 0.05f, 0.2f, 0.65f, 0.12f, 0.7f, 0.0f, 0.0f}},
    {"Shamisen", {0.25f, 0.88f, 0.4f, 0.28f, 0.15f, 0.92f, 0.05f, 0.15f, 0.55f, 0.0f, 0.75f, 0.2f, 0.05f, 0.4f, 0.0f, 0.4f, 0.0f, 0.6f, 0.45f, 0.45f, 0.7f, 0.0f, 0.0f}},
    {"Sitar", {0.0f, 0.85f, 0.75f, 0.15f, 0.12f, 0.75f, 0.1f, 0.35f, 0.75f, 0.75f, 0.55f, 0.6f, 0.35f, 0.55f, 0.15f, 0.3f, 0.1f, 0.1f, 0.55f, 0.1f, 0.65f, 0.667f, 0.0f}},
    {"Tanpura Drone", {0.0f, 0.7f, 0.95f, 0.08f, 0.2f, 0.5f, 0.05f, 0.4f, 0.85f, 0.9f, 0.5f, 0.6f, 0.0f, 0.5f, 0.0f, 0.4f, 0.5f, 0.0f, 0.7f, 0.05f, 0.6f, 1.0f, 0.0f}},
    {"Santoor", {0.8f, 0.85f, 0.7f, 0.2f, 0.35f, 0.9f, 0.25f, 0.6f, 0.0f, 0.45f, 0.4f, 0.4f, 0.0f, 0.5f, 0.0f, 0.4f, 0.05f, 0.0f, 0.85f, 0.4f, 0.65f, 0.0f, 0.0f}},
    {"Kalimba", {1.0f, 0.5f, 0.35f, 0.5f, 0.5f, 0.3f, 0.55f, 0.0f, 0.0f, 0.0f, 0.4f, 0.4f, 0.0f, 0.5f, 0.0f, 0.4f, 0.0f, 0.2f, 0.5f, 0.1f, 0.8f, 0.0f, 0.0f}},
    {"Mandolin", {0.0f, 0.88f, 0.35f, 0.3f, 0.2f, 0.9f, 0.1f, 0.65f, 0.0f, 0.05f, 0.5f, 0.8f, 0.0f, 0.5f, 0.0f, 0.4f, 0.05f, 0.5f, 0.6f, 0.12f, 0.65f, 0.0f, 0.0f}},
    {"Ukulele", {0.0f, 0.6f, 0.3f, 0.45f, 0.3f, 0.45f, 0.05f, 0.35f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.4f, 0.15f, 0.6f, 0.5f, 0.05f, 0.75f, 0.0f, 0.0f}},
    {"Bass Pluck", {0.0f, 0.3f, 0.5f, 0.5f, 0.35f, 0.5f, 0.15f, 0.1f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.4f, 0.0f, 0.7f, 0.3f, 0.05f, 0.85f, 0.0f, 0.0f}},
    {"Dulcimer", {0.7f, 0.8f, 0.6f, 0.25f, 0.3f, 0.8f, 0.2f, 0.7f, 0.0f, 0.3f, 0.55f, 0.4f, 0.0f, 0.5f, 0.0f, 0.4f, 0.1f, 0.0f, 0.8f, 0.3f, 0.65f, 0.333f, 0.0f}},
    {"Zither", {0.0f, 0.75f, 0.7f, 0.25f, 0.2f, 0.6f, 0.2f, 0.4f, 0.0f, 0.4f, 0.5f, 0.4f, 0.0f, 0.5f, 0.0f, 0.4f, 0.1f, 0.1f, 0.7f, 0.1f, 0.65f, 0.333f, 0.0f}},
    {"Guzheng", {0.0f, 0.72f, 0.65f, 0.25f, 0.1f, 0.75f, 0.15f, 0.15f, 0.05f, 0.1f, 0.55f, 0.4f, 0.1f, 0.65f, 0.2f, 0.45f, 0.1f, 0.1f, 0.7f, 0.1f, 0.7f, 0.0f, 0.0f}},
    {"Celtic Harp", {0.0f, 0.5f, 0.65f, 0.35f, 0.25f, 0.3f, 0.12f, 0.2f, 0.0f, 0.2f, 0.5f, 0.4f, 0.0f, 0.5f, 0.0f, 0.4f, 0.08f, 0.1f, 0.7f, 0.0f, 0.7f, 0.333f, 0.0f}},
    {"Pizzicato", {0.0f, 0.55f, 0.08f, 0.6f, 0.4f, 0.5f, 0.1f, 0.1f, 0.0f, 0.0f, 0.45f, 0.0f, 0.0f, 0.5f, 0.0f, 0.4f, 0.0f, 0.9f, 0.5f, 0.2f, 0.8f, 0.0f, 0.0f}},
    {"Slide Guitar", {0.0f, 0.7f, 0.75f, 0.25f, 0.3f, 0.55f, 0.08f, 0.3f, 0.0f, 0.0f, 0.55f, 0.0f, 0.55f, 0.4f, 0.35f, 0.5f, 0.0f, 0.2f, 0.5f, 0.05f, 0.7f, 0.0f, 0.0f}},
    {"Dreamy Pad Pluck", {0.0f, 0.4f, 0.9f, 0.55f, 0.45f, 0.15f, 0.05f, 0.8f, 0.0f, 0.5f, 0.25f, 0.4f, 0.0f, 0.5f, 0.3f, 0.25f, 0.2f, 0.0f, 1.0f, 0.0f, 0.6f, 0.333f, 0.0f}},
    {"Hammered Bell String", {1.0f, 0.65f, 0.8f, 0.2f, 0.4f, 0.7f, 0.75f, 0.3f, 0.0f, 0.3f, 0.35f, 0.4f, 0.0f, 0.5f, 0.0f, 0.4f, 0.0f, 0.0f, 0.7f, 0.3f, 0.6f, 0.0f, 0.0f}},
};

// Exact, case-sensitive search. An unknown name gives the parameter count, which is not a valid
// index, so callers must test for it unless the name is known to exist.
std::size_t pluck_params_param_index(std::string_view name) {
    for (std::size_t i = 0; i < kPluckParamsNames.size(); ++i)
        if (kPluckParamsNames[i] == name) return i;
    return kPluckParamsNames.size();
}

// Folds only A to Z, independent of the locale; other bytes must match exactly.
bool ascii_equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// One xorshift step, scaled by 2^-32 to -1..1. Rounding to float can make the result exactly 1, so
// users must allow for the upper end. A state of zero would stay zero for good.
float step_draw(std::uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return 2.0f * (static_cast<float>(x) * 2.3283064365386963e-10f) - 1.0f;
}

}  // namespace

std::span<const std::string_view> pluck_parameter_names() { return kPluckParamsNames; }

// An index past the end gives the last preset instead of reading outside the table.
const std::array<float, kPluckParamCount>& pluck_preset_values(std::size_t index) {
    return kPresets[std::min(index, kPluckPresetCount - 1)].values;
}

PluckSettings pluck_settings(const std::array<float, kPluckParamCount>& p) {
    PluckSettings s{};
    s.type = p[0];
    s.tone = p[1];
    s.hardness = p[5];
    s.pos = p[4];
    // Exponential, so equal steps multiply the time: 0 gives 0.06, 0.5 about 1.09 and 1 about 20.
    s.decay_time = 0.06f * std::pow(333.0f, p[2]);
    s.damping = p[3];
    s.stiffness = p[6];
    // The 0.1 keeps the detuning above zero even with the parameter at 0; the top is 16.1 cents.
    s.detune_cents = p[7] * 16.0f + 0.1f;
    s.buzz = p[8];
    s.vib_depth = p[14] * 60.0f;
    s.vib_rate = p[15] * 8.0f + 2.0f;
    // Below 0.01 there is no glide; from there the time starts at 0.015 and reaches 0.51.
    s.glide_time = p[12] < 0.01f ? 0.0f : 0.5f * p[12] + 0.01f;
    // Runs backwards: a higher parameter gives a shorter release. 0.02 gives about 10.6, 0.6 about
    // 0.33 and 1 gives 0.03, while anything below 0.02 turns the release damping off (0).
    s.release_time = p[17] < 0.02f ? 0.0f : 0.03f * std::pow(400.0f, 1.0f - p[17]);
    s.noise = p[19];
    s.width = p[18];
    return s;
}

ParamViews TovuPluck::params() const {
    ParamViews out;
    out.reserve(kPluckParamsNames.size());
    for (std::size_t i = 0; i < kPluckParamsNames.size(); ++i) out.push_back({kPluckParamsNames[i], params_[i]});
    return out;
}

std::optional<float> TovuPluck::get_param(std::string_view name) const {
    const std::size_t i = pluck_params_param_index(name);
    if (i == kPluckParamsNames.size()) return std::nullopt;
    return params_[i];
}

// Unknown names and non-finite values change nothing; the rest is clamped to 0..1, the range that
// the index arithmetic in retune relies on.
void TovuPluck::set_param(std::string_view name, float value) {
    if (!std::isfinite(value)) return;
    const std::size_t i = pluck_params_param_index(name);
    if (i == kPluckParamsNames.size()) return;
    params_[i] = clamp01(value);
    // Only these three feed retune. Calling it for other parameters would cut off the body and the
    // sympathetic strings at every move of a knob.
    if (name == "bodytype" || name == "scale" || name == "root") retune();
}

std::span<const std::string_view> TovuPluck::preset_names() const { return pluck_preset_names(); }

// Replaces all the parameters, level included, and silences the body and sympathetic ringing
// through retune. An unknown name leaves the sound as it was.
void TovuPluck::load_preset(std::string_view name) {
    for (const PresetRow& row : kPresets)
        if (ascii_equal_nocase(row.name, name)) {
            params_ = row.values;
            retune();
            return;
        }
}

// Varies a randomly chosen factory preset. The result depends on the seed and the preset table
// alone, not on the current parameters, so the same seed brings back the same sound. Adding,
// removing or reordering a draw changes the result of existing seeds.
bool TovuPluck::randomize(std::uint32_t seed) {
    std::uint32_t x = seed * 0x9E3779B1u + 0x9E3779B9u;
    // The multiplier is odd, so exactly one seed lands on zero, where the generator would stick.
    if (x == 0) x = 1;
    // The first draws of neighbouring seeds are still related, so four are thrown away.
    for (int i = 0; i < 4; ++i) (void)step_draw(x);
    auto uniform = [&x] { return (step_draw(x) + 1.0f) * 0.5f; };
    // A draw of 0.5 gives row 13; a draw of exactly 1 would give 26, hence the cap at 25.
    const std::size_t base = std::min(static_cast<std::size_t>(std::floor(26.0f * uniform())), kPluckPresetCount - 1);
    std::array<float, kPluckParamCount> v = kPresets[base].values;
    for (std::size_t i = 0; i < kPluckParamsNames.size(); ++i) {
        const std::string_view n = kPluckParamsNames[i];
        // These keep the base preset's value and use up no draw.
        if (n == "level" || n == "root") continue;
        if (n == "bodytype" || n == "scale") {
            // Four times in ten the step is redrawn, otherwise the preset's choice stays.
            if (uniform() >= 0.4f) continue;
            const float steps = n == "bodytype" ? 5.0f : 3.0f;
            // With 5 steps a draw of 0.5 gives floor(2.995) = 2, stored as 0.4, which retune turns
            // back into body 2. The 0.99 gives the last step nearly the same chance as the others.
            v[i] = std::min(std::floor((steps + 0.99f) * uniform()), steps) / steps;
            continue;
        }
        v[i] = std::clamp(v[i] + 0.25f * step_draw(x), 0.0f, 1.0f);
    }
    // The index is not tested here, so the name must be one from the table.
    auto limit = [&v](std::string_view n, float lo, float hi) {
        const std::size_t i = pluck_params_param_index(n);
        v[i] = std::clamp(v[i], lo, hi);
    };
    // These bounds also apply to what came from the preset itself: a decay of 0.08 that was hardly
    // moved is raised to 0.1.
    limit("decay", 0.1f, 0.95f);
    limit("tone", 0.2f, 0.95f);
    limit("stiffness", 0.0f, 0.6f);
    limit("buzz", 0.0f, 0.9f);
    limit("glide", 0.0f, 0.6f);
    limit("strum", 0.0f, 0.6f);
    params_ = v;
    retune();
    return true;
}

// Plays one note on a private instrument, so the voices and filter states of this one are
// untouched, and returns one period of the left channel scaled to a peak of about 0.9. Any other
// `what`, or zero points, gives an empty result.
std::vector<float> TovuPluck::plot(std::string_view what, unsigned points) const {
    if (what != "wave" || points == 0) return {};
    TovuPluck preview(sample_rate_, 1);
    preview.params_ = params_;
    // Strum could delay the note, and glide or vibrato could move its pitch away from the fixed
    // 261.63 Hz that the period below assumes.
    preview.params_[pluck_params_param_index("strum")] = 0.0f;
    preview.params_[pluck_params_param_index("glide")] = 0.0f;
    preview.params_[pluck_params_param_index("bend")] = 0.5f;
    preview.params_[pluck_params_param_index("vibrato")] = 0.0f;
    // The parameters were written past set_param, so the filters must be brought in line by hand.
    preview.retune();
    preview.note_on_expr(60, 0.8f, 0.0f, 0.5f, 0.0f);
    const float sr = sample_rate_;
    // Skips the first 60 ms, so that the picture shows the ringing string and not the attack.
    const std::size_t lead = static_cast<std::size_t>(0.06f * sr);
    // At 48 kHz a period is 183.46 samples; this takes 186, which leaves a right-hand neighbour
    // for the interpolation.
    const std::size_t period = static_cast<std::size_t>(std::ceil(sr / 261.63f)) + 2;
    // Must start at zero, because the output stage adds to the buffer.
    std::vector<float> buf(2 * (lead + period), 0.0f);
    preview.render(buf);
    std::vector<float> w(period);
    // Keeps the division below defined when the note is silent, for instance at level 0.
    float peak = 1e-9f;
    for (std::size_t i = 0; i < period; ++i) {
        w[i] = buf[2 * (lead + i)];
        peak = std::max(peak, std::fabs(w[i]));
    }
    std::vector<float> out(points);
    const std::size_t last = period - 1;
    for (unsigned i = 0; i < points; ++i) {
        // Divides by points, not points - 1, so the start of the next period is not drawn twice.
        // At 48 kHz, point 50 of 100 falls at 91.73, between samples 91 and 92.
        const float a = (static_cast<float>(i) / static_cast<float>(points)) * (sr / 261.63f);
        const float fl = std::floor(a);
        const std::size_t j = std::min(static_cast<std::size_t>(fl), last);
        const std::size_t j1 = std::min(static_cast<std::size_t>(fl) + 1, last);
        out[i] = (w[j] + (w[j1] - w[j]) * (a - fl)) / peak * 0.9f;
    }
    return out;
}

}  // namespace tovu::daw
