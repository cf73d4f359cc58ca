/*
 * Converts one media or model file into a text asset from the command line. convert_main reads the
 * words, settles the output path and calls convert_file, which picks a converter by file extension
 * and writes its text. Failures travel back as a string in the variant, and convert_main turns
 * them into a message and exit code 1.
 */
#include "convert/convert_command.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>

#include "convert/convert_media.h"
#include "convert/convert_model.h"
#include "convert/convert_svg.h"
#include "platform/atomic_file.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::convert {

namespace {

// Looks at the first occurrence of the flag only, and gives nothing if the flag is absent or is
// the last word.
std::optional<std::string> word_after(const std::vector<std::string>& words, const char* flag) {
    const auto it = std::find(words.begin(), words.end(), flag);
    if (it == words.end() || it + 1 == words.end()) return std::nullopt;
    return *(it + 1);
}

std::string default_output(const std::string& input) {
    std::filesystem::path p(input);
    // The extension is replaced, or added if there is none: "models/tree.glb" gives
    // "models/tree.tovu", beside the input.
    p.replace_extension("tovu");
    return text::utf8_lossy(p.string());
}

}  // namespace

std::variant<std::uint64_t, std::string> convert_file(const std::string& input, const std::string& output,
                                                      bool compress) {
    const std::filesystem::path p(input);
    const std::filesystem::path file = p.filename();
    std::string ext, stem;
    // A path ending in a separator has no file name; its extension stays empty, so it ends in the
    // unsupported branch below.
    if (file.empty()) {
        stem = "asset";
    } else {
        const std::string name = file.string();
        const std::size_t dot = name.rfind('.');
        // A leading dot starts a hidden file's name, not an extension.
        if (dot == std::string::npos || dot == 0) {
            stem = name;
        } else {
            // The last dot splits the name, so "old.tree.GLB" gives the stem "old.tree" and the
            // extension "glb".
            stem = name.substr(0, dot);
            ext = text::utf8_to_lower(text::utf8_lossy(name.substr(dot + 1)));
        }
    }
    const std::string ident = convert_ident(stem);
    Converted got;
    if (ext == "glb" || ext == "gltf") {
        got = convert_gltf(input, ident, compress);
    } else if (ext == "blend") {
        got = convert_blend(input, ident, compress);
    } else if (ext == "svg") {
        got = convert_svg(input, ident, compress);
    } else if (ext == "wav" || ext == "ogg" || ext == "mp3" || ext == "flac") {
        got = convert_audio(input, ident, compress);
    } else if (ext == "mid" || ext == "midi") {
        got = convert_midi(input, ident, compress);
    } else {
        return "unsupported extension '." + ext + "'";
    }
    // Returning before the write means a failed conversion leaves an existing output file
    // untouched.
    if (!got.ok) return got.error;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(got.text.data());
    if (const int rc = platform::write_file_atomic(output, std::span<const std::uint8_t>(bytes, got.text.size()));
        rc != 0) {
        // The nonzero result is used as an errno value to get the system's message.
        return output + ": " + std::strerror(rc);
    }
    return static_cast<std::uint64_t>(got.text.size());
}

int convert_main(const std::vector<std::string>& words, std::ostream& err) {
    // The input must be the second word, ahead of any options; a dash there prints the usage. The
    // empty check guards the index into the word.
    if (words.size() < 2 || (!words[1].empty() && words[1][0] == '-')) {
        err << kConvertUsage << "\n";
        return 1;
    }
    const std::string& input = words[1];
    const bool compress = std::find(words.begin(), words.end(), "--no-compression") == words.end();
    // "-o" takes precedence over "--out" when both are given.
    std::optional<std::string> chosen = word_after(words, "-o");
    if (!chosen) chosen = word_after(words, "--out");
    const std::string output = chosen ? *chosen : default_output(input);
    auto got = convert_file(input, output, compress);
    if (auto* e = std::get_if<std::string>(&got)) {
        err << "[convert] error: " << *e << "\n";
        return 1;
    }
    // The size is divided as an integer, so 2560 bytes show as 2 KB and anything under 1024 as 0
    // KB. Success goes to the same stream as errors.
    err << "[convert] " << input << " \u2192 " << output << "  (" << std::get<std::uint64_t>(got) / 1024 << " KB, "
        << (compress ? "deflate+base64 lossless" : "uncompressed") << ")\n";
    return 0;
}

int convert_main(const std::vector<std::string>& words) { return convert_main(words, std::cerr); }

}  // namespace tovu::convert
