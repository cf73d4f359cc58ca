/*
 * Builds the text's mesh, textures it with the atlas image and renders it moved to the position,
 * with no rotation or scaling of its own.
 */
#include "font/atlas_text_draw.h"

namespace tovu::font {

void draw_text_mesh(gfx::Renderer& r, std::string_view text, const gfx::Vec3& position, GlyphAtlas& atlas, float px,
                    const gfx::Color& colour, const gfx::Camera3D& cam) {
  const gfx::GeometryMesh mesh = atlas_text_mesh(atlas, text, px, {colour.r, colour.g, colour.b, colour.a});
  gfx::Material material;
  material.base_color = colour;
  material.texture = gfx::TextureData{atlas.pixels, atlas.width, atlas.height};
  // Four entries per pixel: a 256 by 256 atlas needs 262144, otherwise nothing is drawn.
  if (material.texture->data.size() != static_cast<size_t>(atlas.width) * atlas.height * 4) return;
  gfx::Transform t;
  t.translation = position;
  gfx::render_mesh(r, mesh, t, material, cam);
}

}  // namespace tovu::font
