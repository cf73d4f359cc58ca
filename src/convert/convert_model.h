// 3-D models as generated modules: per mesh its positions, normals,
// texture coordinates and indices with a wireframe draw function, one draw
// function for the whole model, and a comment line per scene node. Blender
// files are first exported to GLB by Blender running in the background.
#pragma once

#include <string>
#include <vector>

#include "convert/generated_source.h"

namespace tovu::convert {

Converted convert_gltf(const std::string& path, const std::string& ident, bool compress);

inline constexpr const char* kNoBlender =
    ".blend needs Blender on PATH (set $BLENDER or install it). Or export the model to .glb/.gltf in Blender and "
    "run `tovu convert model.glb`.";
inline constexpr const char* kBlenderNoExport = "Blender ran but produced no glTF export";
inline constexpr const char* kBlendExportName = "tovu_blend_export.glb";

// The Python line Blender runs: import bpy, then the GLB export to `glb`,
// the path written as a literal that denotes it exactly.
std::string blend_export_script(const std::string& glb);

// The Blender program: $BLENDER when set and not empty, else "blender" or
// "blender.exe" when `--version` runs cleanly; empty when there is none.
std::string find_blender();

// Each conversion exports into a private folder of its own under the
// temporary folder, so that two at once never share a file.
Converted convert_blend(const std::string& path, const std::string& ident, bool compress);

}  // namespace tovu::convert
