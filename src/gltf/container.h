// The file layer of a glTF model: a GLB's chunks or a text document, the
// folder relative references are read from, and the bytes of each buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace tovu::gltf {

using Bytes = std::vector<std::uint8_t>;

// Largest model file and largest file a buffer or image uri may name.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 28;

// Reads a file named by a uri beside the model; nullopt when it cannot.
using FileReader = std::function<std::optional<Bytes>(const std::string& path)>;
// The default reader: regular files of at most kMaxFileBytes.
std::optional<Bytes> read_beside(const std::string& path);

struct Source {
    std::string json_text;
    Bytes bin;
};

// Splits GLB bytes into the last JSON chunk and the first non-empty binary
// chunk; anything that is not a GLB is the document text itself. Chunks
// running past the end are cut there.
Source split_container(std::string_view bytes);

// The folder of `path` with "/" separators; "." for a bare file name.
std::string base_folder(std::string_view path);

// A buffer's bytes: the base64 payload after "base64,", or the file the uri
// names (with "%20" read as a space) inside the folder `base`, as
// platform::document_member_path allows it; `files` gets the resolved path.
// Empty when neither serves.
Bytes resolve_uri(std::string_view uri, const std::string& base, const FileReader& files);

// One byte array per element of the document's "buffers": its uri's bytes,
// or else the binary chunk, which only the first such buffer takes.
std::vector<Bytes> load_buffers(const json::Value& doc, Bytes bin, const std::string& base, const FileReader& files);

}  // namespace tovu::gltf
