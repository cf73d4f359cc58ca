/*
 * Works on path text alone and does not consult the file system, so a ".." inside a path stays as
 * written. The file name and the extension both start from one shared search for the last
 * component, which splits at forward slashes. Absolute forms are joined first and have their
 * backslashes turned afterwards.
 */
#include "builtins/core/path_text.h"

#include "lang/utf8.h"

namespace tovu::runtime {

std::string normalise_slashes(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

namespace {

std::string_view path_text_last_component(std::string_view path) {
    for (;;) {
        while (!path.empty() && path.back() == '/') path.remove_suffix(1);
        std::size_t slash = path.rfind('/');
        std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        // "a/b/." names b; a lone "." names no component.
        if (last == "." && slash != std::string_view::npos) {
            // The path gets shorter on every pass, so the loop ends: "a/b/." becomes "a/b" and
            // gives b, while "/." becomes empty and gives nothing.
            path = path.substr(0, slash);
            continue;
        }
        if (last == "." || last == "..") return {};
        return last;
    }
}

}  // namespace

std::string path_file_name(std::string_view path) { return lang::utf8_lossy(path_text_last_component(path)); }

std::string path_extension(std::string_view path) {
    std::string_view name = path_text_last_component(path);
    std::size_t dot = name.rfind('.');
    // ".profile" has no extension, "a.tar.gz" gives "gz", and "a." gives an empty text.
    if (dot == std::string_view::npos || dot == 0) return {};
    return lang::utf8_lossy(name.substr(dot + 1));
}

std::string absolute_path_text(std::string_view path, const std::optional<std::string>& cwd) {
    if (path.starts_with('/') || !cwd) return normalise_slashes(path);
    return normalise_slashes(join_entry(*cwd, path));
}

std::string join_entry(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string cli_option(const std::vector<std::string>& args, std::string_view name, std::string_view def) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Length, prefix and suffix together amount to equality with "--" + name, without building
        // that string.
        if (args[i].size() == name.size() + 2 && args[i].starts_with("--") && args[i].ends_with(name))
            return i + 1 < args.size() ? args[i + 1] : std::string(def);
    }
    return std::string(def);
}

}  // namespace tovu::runtime
