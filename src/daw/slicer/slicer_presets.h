// The slicer's built-in kits: for each, the file of the workstation's
// sample library it cuts, the settings that suit it and the texts the
// editor shows; and how that library's folder is found and how a path the
// user gives is resolved against it.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tovu::daw {

struct SlicerPreset {
    std::string_view name;
    std::string_view file;  // below the library's "samples" folder, forward slashes
    std::string_view description;
    std::string_view how;
    // Parameter values; the key "choke" sets every slice's choke group.
    std::span<const std::pair<std::string_view, float>> params;
};

// The 14 kits in the order of the slicer's preset names.
std::span<const SlicerPreset> slicer_presets();

// The kit of that name, ignoring ASCII case.
const SlicerPreset* find_slicer_preset(std::string_view name);

// The kit whose name is exactly `name`.
const SlicerPreset* slicer_preset_named_exactly(std::string_view name);

// The part of the kit's file path before its first "/" (all of it without one).
std::string_view slicer_preset_category(const SlicerPreset& preset);

// TDQ_DIR when set; else the first of the executable's parent folder, its
// own folder, the working folder and ../../../TovuDeskX from it that holds a
// "samples" folder; else the relative path ../../../TovuDeskX.
std::filesystem::path workstation_asset_dir();

// An existing path unchanged; else the path below the asset folder when
// that exists (forward slashes); else the path unchanged.
std::string resolve_sample_path(const std::string& path);

// The canonical path of the kit's file in the asset folder's "samples"
// (the plain joined path when it cannot be made canonical), forward slashes.
std::string preset_sample_path(const SlicerPreset& preset);

}  // namespace tovu::daw
