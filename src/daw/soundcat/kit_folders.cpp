/*
 * Walks the sample folders with a stack of directories still to read, tests the names of the audio
 * files for a kick or a snare, and records what it finds on the folder holding the file and on the
 * folders above it, short of the sample folder itself. A folder that ends up with both marks is a
 * kit, even when the two files lie in different sub-folders. The marks and the file count are
 * shared by all sample folders of one call.
 */
#include "daw/soundcat/kit_folders.h"

#include "text/text_case.h"
#include "text/utf8.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace tovu::daw {

namespace {

namespace kit_folders_fs = std::filesystem;

constexpr std::size_t kMaxDepth = 4;
constexpr std::size_t kMaxExamined = 40000;

struct Marks {
    bool kick = false;
    bool snare = false;
    std::size_t depth = 0;
};

bool kit_folders_audio_extension(const kit_folders_fs::path& p) {
    std::string ext = text::utf8_to_lower(p.extension().string());
    for (std::string_view e : {".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".wv"})
        if (ext == e) return true;
    return false;
}

std::string slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

}  // namespace

std::vector<std::string> find_drum_kit_folders(const std::vector<std::string>& folders, std::size_t max_count) {
    std::map<std::string, Marks> marks;
    std::size_t examined = 0;
    for (const std::string& folder : folders) {
        std::string root = slashes(folder);
        while (!root.empty() && root.back() == '/') root.pop_back();
        std::vector<std::pair<kit_folders_fs::path, std::size_t>> stack{{kit_folders_fs::path(folder), 0}};
        while (!stack.empty()) {
            // The entry is moved out before pop_back destroys it; the pushes below may also
            // reallocate the stack.
            const auto [dir, depth] = std::move(stack.back());
            stack.pop_back();
            std::error_code ec;
            kit_folders_fs::directory_iterator it(dir, ec);
            if (ec) continue;
            bool abandoned = false;
            for (; it != kit_folders_fs::directory_iterator() && !abandoned; it.increment(ec)) {
                if (ec) break;
                std::error_code kind_ec;
                if (it->is_directory(kind_ec)) {
                    // The depth limit also ends a walk through directory links that lead back to a
                    // parent.
                    if (depth < kMaxDepth) stack.emplace_back(it->path(), depth + 1);
                    continue;
                }
                // A pipe or device of a sample's name marks no kit.
                if (!kit_folders_audio_extension(it->path()) || !it->is_regular_file(kind_ec)) continue;
                // The count is not reset between folders. Once it is past the limit, a directory
                // still on the stack is left at its first audio file.
                if (++examined > kMaxExamined) {
                    abandoned = true;
                    break;
                }
                const std::string path = slashes(text::utf8_lossy(it->path().string()));
                const std::size_t slash = path.rfind('/');
                const std::string name =
                    text::utf8_to_lower(slash == std::string::npos ? path : path.substr(slash + 1));
                // The two-letter forms count only at the start of a name: "subdrop" contains "bd"
                // and "bassdrum" contains "sd".
                const bool kick = name.find("kick") != std::string::npos || name.starts_with("bd");
                const bool snare = name.find("snare") != std::string::npos || name.starts_with("sd");
                std::string f = slash == std::string::npos ? std::string() : path.substr(0, slash);
                std::size_t d = depth;
                // Climbs towards the sample folder: with root /S, /S/K/Kicks/kick1.wav marks
                // /S/K/Kicks at depth 2 and /S/K at depth 1. A snare in /S/K/Snares then makes
                // /S/K the only kit of the three.
                while (f.size() > root.size() && f.starts_with(root)) {
                    // try_emplace leaves an existing entry alone, so a folder keeps the depth it
                    // was first marked with.
                    Marks& m = marks.try_emplace(f, Marks{false, false, d}).first->second;
                    m.kick = m.kick || kick;
                    m.snare = m.snare || snare;
                    const std::size_t up = f.rfind('/');
                    f = up == std::string::npos ? std::string() : f.substr(0, up);
                    // d is unsigned and would wrap below zero.
                    if (d == 0) break;
                    --d;
                }
            }
        }
    }
    std::vector<std::pair<std::size_t, std::string>> kits;
    for (const auto& [path, m] : marks)
        if (m.kick && m.snare) kits.emplace_back(m.depth, path);
    std::sort(kits.begin(), kits.end());
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kits.size() && i < max_count; ++i) out.push_back(kits[i].second);
    return out;
}

}  // namespace tovu::daw
