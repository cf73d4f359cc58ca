// SVG text drawn into an RGBA image by librsvg on a cairo surface. Only the
// SVG helper program (svg_helper_main.cpp) links it: librsvg, cairo, glib
// and fontconfig are loaded by the process that draws a picture, never by
// the workstation itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/image.h"

extern "C" void tovu_svg_rasterize(const char* svg, size_t size, uint64_t width, uint64_t height,
                                   tovu::gfx::ImageResult* out);
extern "C" void tovu_svg_rasterize_page(const char* svg, size_t size, uint64_t width, uint32_t max_side,
                                        uint64_t max_pixels, tovu::gfx::ImageResult* out);
