// 3-D shading and lighting built-ins: fog, ambient, point lights, the
// material and the normal override, the toon settings of the shape drawer
// the post-effect settings and the tone ramp. They store settings; drawing
// and the post pass read them.
#include <algorithm>
#include <cmath>
#include <string>

#include "builtins/gfx/canvas_args.h"
#include "builtins/gfx/graphics_state.h"
#include "gfx/light_shapes.h"
#include "gfx/toon_pass.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

gfx::GfxContext& builtins_shading_ctx_of(Interpreter& in) { return graphics(in).ctx; }

// NaN falls to the lower bound, because std::clamp would return it unchanged and it would then sit
// in the settings.
float clamp_f(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// Clamped to 0..255 and truncated (NaN gives 0).
uint32_t byte_of(double v) { return u32(std::isnan(v) ? 0.0 : std::min(v, 255.0)); }

}  // namespace

BuiltinResult builtin_set_fog(Interpreter& in, Args& args) {
    auto v = read_numbers<5>(args, {0, 0, 0, 0, 0});
    if (!v) return v.take_flow();
    gfx::GfxContext& c = builtins_shading_ctx_of(in);
    const auto& a = v.value();
    // Each channel is capped at 255 before packing, so 300 is stored as 255 and cannot spill into
    // its neighbour. The two distances below are kept as given.
    c.fog_colour = gfx::rgb(byte_of(a[0]), byte_of(a[1]), byte_of(a[2]));
    c.fog_start = f32(a[3]);
    c.fog_end = f32(a[4]);
    return Value::unit();
}

BuiltinResult builtin_set_ambient(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 0.15);
    if (!v) return v.take_flow();
    builtins_shading_ctx_of(in).ambient = f32(v.value());
    return Value::unit();
}

BuiltinResult builtin_add_light(Interpreter& in, Args& args) {
    auto v = read_numbers<8>(args, {0, -3, 3, 1, 1, 1, 1, 0});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    gfx::PointLight l;
    l.x = f32(a[0]);
    l.y = f32(a[1]);
    l.z = f32(a[2]);
    l.red = f32(a[3]);
    l.green = f32(a[4]);
    l.blue = f32(a[5]);
    // Accepts colours on either scale. One channel above 1.5 marks all three as 0..255, and all
    // are divided together so the hue holds: (255, 128, 0) becomes about (1, 0.5, 0). Slightly
    // bright values such as (1.2, 1, 1) stay as they are, and so does a very dark 0..255 colour
    // like (1, 1, 1), which counts as full white.
    if (l.red > 1.5f || l.green > 1.5f || l.blue > 1.5f) {
        l.red /= 255.0f;
        l.green /= 255.0f;
        l.blue /= 255.0f;
    }
    l.intensity = f32(a[6]);
    l.range = f32(a[7]);
    // Lights add up from call to call until clear_lights empties the list, so a program that sets
    // its lights every frame has to clear them first.
    builtins_shading_ctx_of(in).lights.push_back(l);
    return Value::unit();
}

BuiltinResult builtin_clear_lights(Interpreter& in, Args&) {
    builtins_shading_ctx_of(in).lights.clear();
    return Value::unit();
}

BuiltinResult builtin_set_cel_bands(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 4);
    if (!v) return v.take_flow();
    // At least two bands are kept; 0 and 1 both become 2.
    builtins_shading_ctx_of(in).shading.bands = std::max(u32(v.value()), 2u);
    return Value::unit();
}

BuiltinResult builtin_set_shade_mode(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 2);
    if (!v) return v.take_flow();
    // byte_of caps the value at 255 first, so 256 is stored as 255 where a bare cast to 8 bits
    // would wrap it to 0.
    builtins_shading_ctx_of(in).shade_mode = static_cast<uint8_t>(byte_of(v.value()));
    return Value::unit();
}

BuiltinResult builtin_set_shadow_color(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {26, 33, 77});
    if (!v) return v.take_flow();
    gfx::ShadeSettings& s = builtins_shading_ctx_of(in).shading;
    // Given as 0..255 and stored as 0..1, so the default red of 26 becomes about 0.1. Values
    // outside that range are not limited here.
    s.shadow_r = f32(v.value()[0]) / 255.0f;
    s.shadow_g = f32(v.value()[1]) / 255.0f;
    s.shadow_b = f32(v.value()[2]) / 255.0f;
    return Value::unit();
}

BuiltinResult builtin_set_rim(Interpreter& in, Args& args) {
    auto v = read_numbers<4>(args, {0.6, 115, 217, 255});
    if (!v) return v.take_flow();
    gfx::ShadeSettings& s = builtins_shading_ctx_of(in).shading;
    // The strength is stored as given; only the three colour channels after it are scaled down
    // from 0..255.
    s.rim_strength = f32(v.value()[0]);
    s.rim_r = f32(v.value()[1]) / 255.0f;
    s.rim_g = f32(v.value()[2]) / 255.0f;
    s.rim_b = f32(v.value()[3]) / 255.0f;
    return Value::unit();
}

BuiltinResult builtin_toon_highlight(Interpreter&, Args& args) {
    auto a = arg_number(args, 0, 0.78);
    if (!a) return a.take_flow();
    if (args.size() >= 3) {
        auto b = arg_number(args, 2, 0);
        if (!b) return b.take_flow();
    }
    return Value::unit();
}

BuiltinResult builtin_set_flat_shade(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 1);
    if (!v) return v.take_flow();
    // Any non-zero whole number turns it on, and so does a call without arguments, since the
    // default is 1. draw_mesh then uses the plain colour and leaves out the lights.
    builtins_shading_ctx_of(in).flat_shade = i64(v.value()) != 0 ? 1 : 0;
    return Value::unit();
}

BuiltinResult builtin_set_ssao(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {0.35, 6, 12});
    if (!v) return v.take_flow();
    gfx::PostPassSettings& p = builtins_shading_ctx_of(in).post;
    // The strength is held to 0..1, while the radius and range only get a lower limit above zero,
    // so neither can be stored as zero or negative.
    p.occlusion_strength = clamp_f(f32(v.value()[0]), 0.0f, 1.0f);
    p.occlusion_radius = std::max(f32(v.value()[1]), 1.0f);
    p.occlusion_range = std::max(f32(v.value()[2]), 0.001f);
    return Value::unit();
}

BuiltinResult builtin_toon_outlines(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {0, 0, 0.05});
    if (!v) return v.take_flow();
    gfx::PostPassSettings& p = builtins_shading_ctx_of(in).post;
    p.outline_thickness = f32(v.value()[0]);
    // Taken as one packed colour number, unlike the fog and shadow colours, which come as separate
    // channels.
    p.outline_colour = u32(v.value()[1]);
    p.outline_threshold = f32(v.value()[2]);
    return Value::unit();
}

BuiltinResult builtin_set_bloom(Interpreter& in, Args& args) {
    auto v = read_numbers<2>(args, {0.45, 0.74});
    if (!v) return v.take_flow();
    gfx::PostPassSettings& p = builtins_shading_ctx_of(in).post;
    p.bloom_strength = std::max(f32(v.value()[0]), 0.0f);
    // Stops at 0.99, so the threshold stays below full brightness even when a script passes 1 or
    // more.
    p.bloom_threshold = clamp_f(f32(v.value()[1]), 0.0f, 0.99f);
    return Value::unit();
}

BuiltinResult builtin_set_fxaa(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 1);
    if (!v) return v.take_flow();
    builtins_shading_ctx_of(in).post.smoothing = i64(v.value()) != 0 ? 1 : 0;
    return Value::unit();
}

BuiltinResult builtin_set_material(Interpreter& in, Args& args) {
    const std::string key = arg_text(args, 0);
    auto v = arg_number(args, 1, 0);
    if (!v) return v.take_flow();
    gfx::GfxContext& c = builtins_shading_ctx_of(in);
    // The first call creates the material with its default values, and later calls change one
    // field at a time. This happens before the name is looked up, so an unknown name still leaves
    // a default material in place.
    if (!c.material) c.material.emplace();
    gfx::ShadingMaterial& m = *c.material;
    // The value is converted both ways up front; the table in which the name is found decides
    // which of the two is stored.
    const float f = f32(v.value());
    const uint32_t n = u32(v.value());
    // Ties a script name to a member of the material, so a new float setting needs just one more
    // row in the table.
    struct FloatKey {
        const char* name;
        float gfx::ShadingMaterial::*field;
    };
    static constexpr FloatKey kFloats[] = {
        {"roughness", &gfx::ShadingMaterial::roughness},
        {"metallic", &gfx::ShadingMaterial::metallic},
        {"emission_strength", &gfx::ShadingMaterial::emission_strength},
        {"specular", &gfx::ShadingMaterial::specular},
        {"specular_tint", &gfx::ShadingMaterial::specular_tint},
        {"subsurface", &gfx::ShadingMaterial::subsurface},
        {"clearcoat", &gfx::ShadingMaterial::clearcoat},
        {"clearcoat_roughness", &gfx::ShadingMaterial::clearcoat_roughness},
        {"transmission", &gfx::ShadingMaterial::transmission},
        {"ior", &gfx::ShadingMaterial::ior},
        {"iridescence", &gfx::ShadingMaterial::iridescence},
        {"sheen", &gfx::ShadingMaterial::sheen},
        {"anisotropy", &gfx::ShadingMaterial::anisotropy},
        {"anisotropy_angle", &gfx::ShadingMaterial::anisotropy_angle},
        {"shadow_softness", &gfx::ShadingMaterial::shadow_softness},
        {"outline_px", &gfx::ShadingMaterial::outline_px},
    };
    // The same idea for fields stored as whole numbers: packed colours and the band count.
    struct WordKey {
        const char* name;
        uint32_t gfx::ShadingMaterial::*field;
    };
    static constexpr WordKey kWords[] = {
        {"albedo", &gfx::ShadingMaterial::albedo},
        {"emission", &gfx::ShadingMaterial::emission},
        {"subsurface_color", &gfx::ShadingMaterial::subsurface_color},
        {"toon_bands", &gfx::ShadingMaterial::toon_bands},
        {"outline_color", &gfx::ShadingMaterial::outline_color},
        {"highlight_color", &gfx::ShadingMaterial::highlight_color},
    };
    // Both tables are searched to the end. No name appears twice, so at most one field changes,
    // and an unknown name changes none and raises no error.
    for (const FloatKey& k : kFloats)
        if (key == k.name) m.*(k.field) = f;
    for (const WordKey& k : kWords)
        if (key == k.name) m.*(k.field) = n;
    return Value::unit();
}

BuiltinResult builtin_reset_material(Interpreter& in, Args&) {
    // Drops the whole material, so the next set_material starts again from the defaults and not
    // from the earlier values.
    builtins_shading_ctx_of(in).material.reset();
    return Value::unit();
}

BuiltinResult builtin_set_normal_override(Interpreter& in, Args& args) {
    auto v = read_numbers<3>(args, {0, -1, 0});
    if (!v) return v.take_flow();
    gfx::GfxContext& c = builtins_shading_ctx_of(in);
    c.has_fixed_normal = true;
    // Stored as given and not brought to length 1.
    c.fixed_normal = {f32(v.value()[0]), f32(v.value()[1]), f32(v.value()[2])};
    return Value::unit();
}

BuiltinResult builtin_reset_normal_override(Interpreter& in, Args&) {
    // Only the switch is cleared. The old vector stays behind it, but set_normal_override writes a
    // new one whenever it turns the switch back on.
    builtins_shading_ctx_of(in).has_fixed_normal = false;
    return Value::unit();
}

BuiltinResult builtin_shadow_params(Interpreter& in, Args& args) {
    gfx::ShadowSettings& s = builtins_shading_ctx_of(in).shadows;
    // The order here is the argument order of the built-in, so the entries must not be rearranged.
    float* fields[5] = {&s.base_radius, &s.radius_growth, &s.base_opacity, &s.opacity_fade, &s.softness};
    float values[5];
    // Only the arguments passed are changed: two arguments set the two radius fields and leave the
    // other three as they were, instead of putting defaults back. Arguments after the fifth are
    // ignored.
    const std::size_t n = std::min<std::size_t>(args.size(), 5);
    for (std::size_t i = 0; i < n; ++i) {
        auto v = value_as_number(args[i]);
        if (!v) return v.take_flow();
        values[i] = f32(v.value());
    }
    // Written only after every argument has been read, so a bad third argument does not leave the
    // first two half applied.
    for (std::size_t i = 0; i < n; ++i) *fields[i] = values[i];
    return Value::unit();
}

}  // namespace tovu::runtime

// ---- the tone ramp of the post pass ----

namespace tovu::runtime {
namespace {

float ramp_clamp(double v) {
    const float f = f32(v);
    // The negated test catches NaN along with negative numbers; both become 0.
    if (!(f >= 0.0f)) return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

}  // namespace

BuiltinResult builtin_tone_stop(Interpreter& in, Args& args) {
    auto v = read_numbers<2>(args, {0, 1});
    if (!v) return v.take_flow();
    // Both numbers are brought into 0..1 before they reach the ramp, so a stop at 1.5 is added as
    // 1.
    gfx::tone_ramp_add(builtins_shading_ctx_of(in).post, ramp_clamp(v.value()[0]), ramp_clamp(v.value()[1]));
    return Value::unit();
}

BuiltinResult builtin_tone_ramp_clear(Interpreter& in, Args&) {
    // Leaves the ramp without any bands, which lets a script build its own from nothing with
    // tone_stop.
    builtins_shading_ctx_of(in).post.bands.clear();
    return Value::unit();
}

BuiltinResult builtin_tone_ramp_reset(Interpreter& in, Args&) {
    gfx::tone_ramp_reset(builtins_shading_ctx_of(in).post);
    return Value::unit();
}

BuiltinResult builtin_tone_bezier(Interpreter& in, Args& args) {
    // On a cubic that runs from 0 to 1, control values of one third and two thirds give a straight
    // line, so the default curve is neutral. Other values are stored without a limit.
    auto v = read_numbers<2>(args, {1.0 / 3.0, 2.0 / 3.0});
    if (!v) return v.take_flow();
    gfx::PostPassSettings& p = builtins_shading_ctx_of(in).post;
    p.curve_on = 1;
    p.curve_c1 = f32(v.value()[0]);
    p.curve_c2 = f32(v.value()[1]);
    return Value::unit();
}

BuiltinResult builtin_tone_bezier_off(Interpreter& in, Args&) {
    gfx::PostPassSettings& p = builtins_shading_ctx_of(in).post;
    p.curve_on = 0;
    // The control values are cleared along with the switch, so nothing of the old curve remains in
    // the settings.
    p.curve_c1 = p.curve_c2 = 0.0f;
    return Value::unit();
}

BuiltinResult builtin_tone_soft(Interpreter& in, Args& args) {
    auto v = read_numbers<2>(args, {0.32, 0.65});
    if (!v) return v.take_flow();
    gfx::PostPassSettings& p = builtins_shading_ctx_of(in).post;
    p.softness = ramp_clamp(v.value()[0]);
    p.highlight_keep = ramp_clamp(v.value()[1]);
    return Value::unit();
}

BuiltinResult builtin_tone_smooth(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 0);
    if (!v) return v.take_flow();
    // Compared with one half, unlike the switches that test for non-zero: 0.5 is still off and 0.6
    // is on.
    builtins_shading_ctx_of(in).post.linear = f32(v.value()) > 0.5f ? 1 : 0;
    return Value::unit();
}

}  // namespace tovu::runtime

// ---- light shapes ----

namespace tovu::runtime {

BuiltinResult builtin_light_beam(Interpreter& in, Args& args) {
    auto v = read_floats<9>(args, {0, 0, 0, 0, 14, 255, 255, 255, 1});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    // The colour is always read as 0..255 here and scaled to 0..1. There is no guess at the scale
    // as in add_light, so passing (1, 1, 1) gives a nearly black beam.
    gfx::light_beam(builtins_shading_ctx_of(in), {a[0], a[1], a[2]}, a[3], a[4], {a[5] / 255.0f, a[6] / 255.0f, a[7] / 255.0f}, a[8]);
    return Value::unit();
}

BuiltinResult builtin_light_pool(Interpreter& in, Args& args) {
    auto v = read_floats<8>(args, {0, 0, 0, 20, 255, 255, 255, 1});
    if (!v) return v.take_flow();
    const auto& a = v.value();
    // Uses the same 0..255 colour scale as the beam; the last number is passed on unscaled.
    gfx::light_pool(builtins_shading_ctx_of(in), {a[0], a[1], a[2]}, a[3], {a[4] / 255.0f, a[5] / 255.0f, a[6] / 255.0f}, a[7]);
    return Value::unit();
}

}  // namespace tovu::runtime

namespace tovu::runtime {

BuiltinResult builtin_shadow_smooth(Interpreter& in, Args& args) {
    auto v = arg_number(args, 0, 0);
    if (!v) return v.take_flow();
    gfx::PostPassSettings& p = builtins_shading_ctx_of(in).post;
    const double amount = v.value();
    // Writes the same fields as tone_smooth and tone_bezier, so whichever of them is called last
    // wins. Amounts up to 0.05 count as off.
    if (amount > 0.05) {
        p.linear = 1;
        p.curve_on = 1;
        // Starts near the straight line and moves the two control values towards each other: an
        // amount of 0.5 gives 0.433 and 0.567. Past about 0.835 they cross, so an amount of 1
        // gives 0.533 and 0.467. The clamp keeps very large amounts within 0..1.
        p.curve_c1 = std::clamp(f32(0.333 + 0.2 * amount), 0.0f, 1.0f);
        p.curve_c2 = std::clamp(f32(0.667 - 0.2 * amount), 0.0f, 1.0f);
    } else {
        // Only the switches are turned off. The control values keep their last numbers, unlike in
        // tone_bezier_off, which sets them to 0.
        p.linear = 0;
        p.curve_on = 0;
    }
    return Value::unit();
}

}  // namespace tovu::runtime
