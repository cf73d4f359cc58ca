// A fuzz input as a small folder of program files: the text before the
// first marker line is the main file; each line "//@ <path>" starts the
// file at that path (relative to the main file's folder). The markers are
// comments, so a packed input is itself a program.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::fuzz {

struct ProgramFiles {
    std::string_view main;
    std::vector<std::pair<std::string_view, std::string_view>> modules;  // path, text
};

inline ProgramFiles split_program_files(std::string_view all) {
    constexpr std::string_view kMarker = "\n//@ ";
    ProgramFiles out;
    std::size_t at = all.find(kMarker);
    out.main = all.substr(0, at);
    while (at != std::string_view::npos) {
        std::size_t name_start = at + kMarker.size();
        std::size_t name_end = all.find('\n', name_start);
        if (name_end == std::string_view::npos) name_end = all.size();
        std::size_t next = name_end < all.size() ? all.find(kMarker, name_end) : std::string_view::npos;
        std::size_t text_start = name_end < all.size() ? name_end + 1 : all.size();
        std::size_t text_end = next == std::string_view::npos ? all.size() : next;
        if (text_start > text_end) text_start = text_end;
        out.modules.emplace_back(all.substr(name_start, name_end - name_start),
                                 all.substr(text_start, text_end - text_start));
        at = next;
    }
    return out;
}

}  // namespace tovu::fuzz
