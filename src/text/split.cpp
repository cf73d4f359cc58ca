/*
 * Each separator closes a piece and the remainder is pushed last, so n separators give n + 1
 * pieces, even at the end.
 */
#include "text/split.h"

namespace tovu::text {

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    for (std::size_t from = 0;;) {
        const std::size_t at = s.find(sep, from);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(from));
            return out;
        }
        out.push_back(s.substr(from, at - from));
        from = at + 1;
    }
}

}  // namespace tovu::text
