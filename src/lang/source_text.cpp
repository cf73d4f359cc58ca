#include "lang/source_text.h"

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
    if (!utf8_valid(r.bytes)) {
        out.error = "the file is not valid UTF-8";
        return out;
    }
    out.text = std::move(r.bytes);
    return out;
}

}  // namespace tovu::lang
