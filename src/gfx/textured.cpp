/*
 * Rasterises one textured triangle; the queued-command and plain entry points both end in the same
 * per-pixel routine. For each pixel it settles depth, recovers the texture and world coordinates,
 * lets ripples shift the lookup, samples the image, and then applies hole, tint, lights and fog
 * before blending. The order matters: hidden pixels are dropped before the costly work, and fog
 * comes after lighting so that lights do not alter the fog colour. Vertex attributes must arrive
 * already multiplied by the vertex's q, because the routine divides by the interpolated q.
 */
#include "gfx/textured.h"

#include <algorithm>
#include <cmath>

#include "gfx/span.h"
#include "gfx/span_walk.h"

namespace tovu::gfx {
namespace {

// Channels stay in the 0 to 255 scale as floats, so filtering keeps fractions until the final
// write.
struct Texel {
  float a, r, g, b;
};

// Negative coordinates wrap through the unsigned conversion: x = -1 in a 64-wide image reads
// column 63. A masked value never exceeds width - 1 or height - 1, so the index stays inside any
// image that passes usable().
Texel fetch(const SampledImage& img, int64_t x, int64_t y) {
  const uint64_t xi = static_cast<uint64_t>(x) & (img.width - 1u);
  const uint64_t yi = static_cast<uint64_t>(y) & (img.height - 1u);
  const uint32_t p = img.pixels[yi * img.width + xi];
  return {static_cast<float>(p >> 24), static_cast<float>((p >> 16) & 0xFF), static_cast<float>((p >> 8) & 0xFF),
          static_cast<float>(p & 0xFF)};
}

Texel textured_lerp(const Texel& p, const Texel& q, float t) {
  return {p.a + (q.a - p.a) * t, p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t};
}

Texel bilinear(const SampledImage& img, float u, float v) {
  // Subtracting half a texel puts texel centres on whole numbers. At u = 0 and width 64, tx is
  // -0.5, so columns 63 and 0 are mixed equally.
  const float tx = u * static_cast<float>(img.width) - 0.5f;
  const float ty = v * static_cast<float>(img.height) - 0.5f;
  const int64_t ix = platform::saturate_i64(std::floor(tx));
  const int64_t iy = platform::saturate_i64(std::floor(ty));
  const float fx = tx - static_cast<float>(ix), fy = ty - static_cast<float>(iy);
  const Texel top = textured_lerp(fetch(img, ix, iy), fetch(img, ix + 1, iy), fx);
  const Texel bottom = textured_lerp(fetch(img, ix, iy + 1), fetch(img, ix + 1, iy + 1), fx);
  return textured_lerp(top, bottom, fy);
}

float textured_channel(uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFF); }

uint32_t out_channel(float v) {
  // The negated test also sends NaN to 0. Fractions are cut off, so 254.9 becomes 254.
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

}  // namespace

void fill_triangle_textured(const PixelWindow& w, const DepthWindow* depth, const TexturedVertex& a,
                            const TexturedVertex& b, const TexturedVertex& c, const SampledImage& img,
                            const TexturedStyle& st, const SceneEnvironment* env) {
  if (w.width == 0 || w.height == 0 || !img.usable()) return;
  if (!finite6(a.x, a.y, b.x, b.y, c.x, c.y)) return;
  // A NaN opacity counts as 0 and draws nothing.
  const float alpha0 = std::isnan(st.opacity) ? 0.0f : std::clamp(st.opacity, 0.0f, 1.0f);
  if (!(alpha0 > 0.0f)) return;
  // This is twice the signed area. Taking its magnitude rejects slivers while accepting both
  // windings.
  if (std::fabs((c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y)) < 1e-6f) return;
  // When all three q agree, the triangle is treated as having one depth, and a's q and z serve
  // every pixel.
  const bool equal_q = !(std::fabs(a.q - c.q) >= 1e-9f || std::fabs(a.q - b.q) >= 1e-9f);
  const float h = perspective_depth_offset();
  const bool ripples = env && !env->ripples.empty();
  const bool lit = env && env->lighting != 0;
  const bool fog = env && env->fog_end > 0.0f && env->fog_start < env->fog_end;
  walk_triangle(w, a.x, a.y, b.x, b.y, c.x, c.y, [&](int32_t x, int32_t y, float e01, float e12, float e20) {
    const float sum = e01 + e12 + e20;  // twice the area, the same at every pixel
    if (std::fabs(sum) < 1e-9f) return;
    // Each corner is weighted by the edge opposite it, so e12 belongs to a. Dividing by the sum
    // makes the weights add up to 1 and cancels the sign of the winding.
    const float w0 = e12 / sum, w1 = e20 / sum, w2 = e01 / sum;
    const size_t i = static_cast<size_t>(y) * w.width + static_cast<size_t>(x);
    if (i >= w.count) return;
    float q, z;
    if (!equal_q) {
      q = w0 * a.q + w1 * b.q + w2 * c.q;
      // Inverts q = 1 / (z + h): with h = 3 and q = 0.125, z is 5. When h or a's depth rules that
      // out, z is interpolated linearly instead.
      if (std::isfinite(h) && a.z + h > 0.0f && q > 1e-12f)
        z = 1.0f / q - h;
      else
        z = w0 * a.z + w1 * b.z + w2 * c.z;
    } else {
      q = a.q;
      z = a.z;
    }
    if (depth) {
      // The strict comparison keeps the earlier pixel at equal depth, and a NaN depth is rejected.
      if (i >= depth->count || !(z < depth->depth[i])) return;
    }
    if (!(q > 1e-12f)) return;
    // Undoes the multiplication by q. Halfway between u = 0 at q = 1 and u = 1 at q = 0.5, the
    // stored values average 0.25 and q averages 0.75, giving u = 1/3 rather than 1/2.
    auto attr = [&](float pa, float pb, float pc) { return (w0 * pa + w1 * pb + w2 * pc) / q; };
    float u = attr(a.u, b.u, c.u), v = attr(a.v, b.v, c.v);
    const float wx = attr(a.wx, b.wx, c.wx), wy = attr(a.wy, b.wy, c.wy), wz = attr(a.wz, b.wz, c.wz);
    float bright = 1.0f, sparkle = 0.0f;
    if (ripples) {
      float du = 0, dv = 0, bsum = 0, ssum = 0;
      for (const Ripple& r : env->ripples) {
        const float dx = wx - r.cx, dz = wz - r.cz;
        // The lower bound prevents a division by zero at the ripple's centre.
        const float d = std::max(std::sqrt(dx * dx + dz * dz), 0.001f);
        const float k = d - r.radius;
        // Beyond three widths from the ring the bell curve is down to about 0.0001. A width of
        // zero also fails here, before anything divides by it.
        if (!(std::fabs(k) < 3.0f * r.width)) continue;
        const float g = std::exp(-(k / r.width) * (k / r.width));
        const float phi = 6.2831855f * k / r.wavelength;
        const float cc = std::cos(phi) * g * r.amplitude;
        du += cc * dx / d;
        dv += cc * dz / d;
        bsum += cc;
        ssum += std::max(std::sin(phi) * g * r.amplitude, 0.0f);
      }
      u += 0.035f * du;
      v += 0.035f * dv;
      bright = std::clamp(1.0f + 0.55f * bsum, 0.35f, 1.9f);
      sparkle = std::min(90.0f * ssum * ssum, 110.0f);
      // clamp and min let NaN through, so both values fall back to having no effect.
      if (std::isnan(bright)) bright = 1.0f;
      if (std::isnan(sparkle)) sparkle = 0.0f;
    }
    const Texel t = bilinear(img, u, v);
    float alpha = t.a / 255.0f * alpha0;
    if (st.hole.radius > 0.0f && z < st.hole.depth_limit) {
      const float px = static_cast<float>(x) + 0.5f;
      // The hole is placed in canvas coordinates while y counts window rows, hence the added first
      // row.
      const float py = static_cast<float>(y) + 0.5f + static_cast<float>(w.row0);
      const float dist = std::sqrt((px - st.hole.cx) * (px - st.hole.cx) + (py - st.hole.cy) * (py - st.hole.cy));
      // Opacity rises smoothly from 12% within 0.55 of the radius to full at the edge. For radius
      // 100, a distance of 77.5 gives s = 0.5 and a factor of 0.56.
      const float s = std::clamp((dist - 0.55f * st.hole.radius) / (0.45f * st.hole.radius), 0.0f, 1.0f);
      alpha *= s * s * (3.0f - 2.0f * s) * 0.88f + 0.12f;
    }
    if (!(alpha > 0.004f)) return;
    // Sparkle is added after the tint, so highlights keep their strength on dark tints. Values may
    // pass 255 here.
    float col[3] = {t.r * (textured_channel(st.tint, 16) / 255.0f) * bright + sparkle,
                    t.g * (textured_channel(st.tint, 8) / 255.0f) * bright + sparkle,
                    t.b * (textured_channel(st.tint, 0) / 255.0f) * bright + sparkle};
    if (lit) {
      float light[3] = {env->ambient, env->ambient, env->ambient};
      for (const PointLight& l : env->lights) {
        const float dx = l.x - wx, dy = l.y - wy, dz = l.z - wz;
        const float s2 = dx * dx + dy * dy + dz * dz;
        const float r2 = l.range * l.range;
        // Also skips lights of zero range, which would divide by zero below. At half the range,
        // fall is 0.5 and the light gives a quarter of its intensity.
        if (!(s2 < r2)) continue;
        const float fall = 1.0f - std::sqrt(s2 / r2);
        const float f = fall * fall * l.intensity;
        light[0] += f * l.red;
        light[1] += f * l.green;
        light[2] += f * l.blue;
      }
      // Capping before the fog step stops overbright colours from shining through it.
      for (int k = 0; k < 3; ++k) col[k] = std::min(col[k] * light[k], 255.0f);
    }
    if (fog) {
      const float m = std::clamp((z - env->fog_start) / (env->fog_end - env->fog_start), 0.0f, 1.0f);
      const float fc[3] = {textured_channel(env->fog_colour, 16), textured_channel(env->fog_colour, 8), textured_channel(env->fog_colour, 0)};
      for (int k = 0; k < 3; ++k) col[k] += (fc[k] - col[k]) * m;
    }
    const uint32_t dst = w.pixels[i];
    const float dc[3] = {textured_channel(dst, 16), textured_channel(dst, 8), textured_channel(dst, 0)};
    uint32_t outc[3];
    for (int k = 0; k < 3; ++k) {
      // With 200 on the canvas, a colour of 100 and alpha 0.5, adding gives 250 and mixing gives
      // 150.
      const float v2 = st.mode == kBlendAdd ? std::min(dc[k] + col[k] * alpha, 255.0f) : dc[k] + (col[k] - dc[k]) * alpha;
      outc[k] = out_channel(std::clamp(v2, 0.0f, 255.0f));
    }
    w.pixels[i] = rgb(outc[0], outc[1], outc[2]);
    // Only nearly opaque pixels claim the depth, so translucent ones do not hide what is drawn
    // behind them later.
    if (alpha > 0.97f && depth && st.depth_write == 1) depth->depth[i] = z;
  });
}

// A command without an image draws nothing. Its environment may be null and is only borrowed for
// the call.
void fill_triangle_textured(const PixelWindow& pixels, const DepthWindow* depth, const DrawCmd& cmd) {
  if (!cmd.image) return;
  TexturedStyle st;
  st.tint = cmd.colour;
  st.hole = cmd.hole;
  st.depth_write = cmd.depth_write;
  st.mode = cmd.blend;
  st.opacity = cmd.opacity;
  fill_triangle_textured(pixels, depth, cmd.tex[0], cmd.tex[1], cmd.tex[2], *cmd.image, st, cmd.environment.get());
}

std::string sampled_image_text(const SampledImage& image) {
  return "TexData(" + std::to_string(image.width) + "x" + std::to_string(image.height) + ")";
}

void fill_triangle_textured_plain(const PixelWindow& pixels, const DepthWindow* depth, const TexturedVertex& a,
                                  const TexturedVertex& b, const TexturedVertex& c, const SampledImage& image,
                                  const TexturedStyle& style) {
  // The null environment switches off ripples, lights and fog together.
  fill_triangle_textured(pixels, depth, a, b, c, image, style, nullptr);
}

}  // namespace tovu::gfx
