#pragma once
// Text drawn into the scene renderer's frame: the atlas's text mesh,
// textured with the atlas image, placed at a point of the scene.
#include <string_view>

#include "font/raster_font.h"
#include "gfx/scene_renderer.h"

namespace tovu::font {

// The glyphs come out in the atlas's own colour (white with its alpha);
// the colour reaches the mesh's vertices and the material's base colour,
// which the textured drawing does not read. The material being opaque,
// the empty parts of each glyph quad are drawn black.
void draw_text_mesh(gfx::Renderer& r, std::string_view text, const gfx::Vec3& position, GlyphAtlas& atlas, float px,
                    const gfx::Color& colour, const gfx::Camera3D& cam);

}  // namespace tovu::font
