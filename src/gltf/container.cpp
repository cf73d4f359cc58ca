/*
 * Turns a model's raw bytes into document text plus one byte array per buffer. split_container
 * separates the text from the binary chunk, and load_buffers then pairs each entry of the parsed
 * document with that chunk or with what resolve_uri finds. A buffer that cannot be had becomes an
 * empty array, not an error, so callers must check sizes before indexing.
 */
#include "gltf/container.h"

#include "codec/base64.h"
#include "gltf/document.h"
#include "platform/document_path.h"
#include "platform/file_read.h"
#include "text/utf8.h"

namespace tovu::gltf {

namespace {

// The caller ensures that four bytes exist at `at`. Going through unsigned char keeps a byte of
// 0x80 or more from sign-extending over the others.
std::uint32_t le32_at(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

constexpr std::uint32_t kChunkJson = 0x4E4F534A;
constexpr std::uint32_t kChunkBin = 0x004E4942;

}  // namespace

std::optional<Bytes> read_beside(const std::string& path) {
    platform::FileReadResult r = platform::read_file(path, kMaxFileBytes);
    if (!r.ok()) return std::nullopt;
    return Bytes(r.bytes.begin(), r.bytes.end());
}

Source split_container(std::string_view bytes) {
    Source out;
    // A 12-byte header and one 8-byte chunk header take 20 bytes, so anything shorter is treated
    // as text.
    if (bytes.size() <= 19 || bytes.substr(0, 4) != "glTF") {
        out.json_text = text::utf8_lossy(bytes);
        return out;
    }
    // 64-bit offsets: a stored length near 2^32 must not wrap the walk.
    std::uint64_t h = 12;
    while (h + 8 <= bytes.size()) {
        const std::uint64_t len = le32_at(bytes, static_cast<std::size_t>(h));
        const std::uint32_t type = le32_at(bytes, static_cast<std::size_t>(h + 4));
        const std::uint64_t begin = h + 8;
        const std::uint64_t end = std::min<std::uint64_t>(begin + len, bytes.size());
        std::string_view data = bytes.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
        if (type == kChunkJson) {
            out.json_text = text::utf8_lossy(data);
        } else if (type == kChunkBin && out.bin.empty()) {
            out.bin.assign(data.begin(), data.end());
        }
        // Advances by the stored length, not the cut one: in a 100-byte file a chunk at 12
        // claiming 200 yields bytes 20 to 99, then h is 220 and the walk ends.
        h = begin + len;
    }
    return out;
}

std::string base_folder(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/a.glb" the cut at position 0 would leave an empty folder name.
    if (slash == 0) return "/";
    return text::utf8_lossy(std::string_view(p).substr(0, slash));
}

Bytes resolve_uri(std::string_view uri, const std::string& base, const FileReader& files) {
    constexpr std::string_view kMark = "base64,";
    if (const std::size_t at = uri.find(kMark); at != std::string_view::npos) {
        auto decoded = codec::base64_decode(uri.substr(at + kMark.size()));
        if (!decoded) return {};
        const auto& b = decoded.value();
        return Bytes(b.begin(), b.end());
    }
    std::string name;
    name.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // Other percent escapes stay as written. Near the end substr gives a shorter view, which
        // cannot match.
        if (uri.substr(i, 3) == "%20") {
            name += ' ';
            i += 2;
        } else {
            name += uri[i];
        }
    }
    // Calling an empty std::function would throw.
    if (!files) return {};
    // The model names the file: it is read only from the model's own folder.
    const auto member = platform::document_member_path(base, name);
    const auto* path = std::get_if<std::filesystem::path>(&member);
    if (!path) return {};
    std::optional<Bytes> read = files(path->string());
    return read ? std::move(*read) : Bytes{};
}

std::vector<Bytes> load_buffers(const json::Value& doc, Bytes bin, const std::string& base, const FileReader& files) {
    std::vector<Bytes> out;
    const Value* list = member(&doc, "buffers");
    for (std::uint64_t i = 0; i < array_size(list); ++i) {
        const Value* buffer = element(list, i);
        if (const std::string* uri = string_of(member(buffer, "uri"))) {
            // Failed reads are pushed too, so positions in the result stay equal to the document's
            // buffer indices.
            out.push_back(resolve_uri(*uri, base, files));
        } else {
            out.push_back(std::move(bin));
            bin.clear();
        }
    }
    return out;
}

}  // namespace tovu::gltf
