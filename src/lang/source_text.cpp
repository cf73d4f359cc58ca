/*
 * Turns raw bytes into source text: the file reader passes its bytes to the in-memory function,
 * which checks the size, then the encoding, and then strips a byte-order mark. The first failure
 * sets the error and leaves the text empty.
 */
#include "lang/source_text.h"

#include <string_view>

#include "lang/utf8.h"
#include "platform/file_read.h"

namespace tovu::lang {

SourceText read_source_text(const std::filesystem::path& path) {
    platform::FileReadResult r = platform::read_regular_file(path, kMaxSourceBytes);
    SourceText out;
    if (!r.ok()) {
        out.error = std::move(r.error);
        return out;
    }
    return source_text_from_bytes(std::move(r.bytes));
}

SourceText source_text_from_bytes(std::string bytes) {
    SourceText out;
    if (bytes.size() > kMaxSourceBytes) {
        out.error = "file too large";
        return out;
    }
    if (!utf8_valid(bytes)) {
        out.error = "the file is not valid UTF-8";
        return out;
    }
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Input shorter than three bytes gives a shorter substr, which compares unequal and stays
    // untouched.
    if (std::string_view(bytes).substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.erase(0, kByteOrderMark.size());
    out.text = std::move(bytes);
    return out;
}

}  // namespace tovu::lang
