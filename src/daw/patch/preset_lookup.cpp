/*
 * Lists the preset files of an instrument kind and finds one by name. The kind selects the
 * folders, each folder's files are read in sorted order, and a file gives one entry from its stem
 * and, when it has a quoted name line, a second with the same path. The search lowers both sides
 * and takes the first match, so folder order and file order decide between equals. Nothing is
 * cached: a search reads the files again.
 */
#include "daw/patch/preset_lookup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/file_read.h"
#include "text/text_case.h"
#include "text/utf8.h"
#include "text/ascii_trim.h"

namespace tovu::daw {

namespace {

struct PresetFolder {
    std::string_view folder;
    std::string_view label;
};

std::vector<PresetFolder> folders_of_kind(std::string_view kind) {
    if (kind == "chip") return {{"instruments/Chip", ""}};
    if (kind == "nova") return {{"instruments/Zori", ""}};
    if (kind == "cinema") return {{"instruments/Cinema", ""}};
    if (kind == "razuv") return {{"instruments/Razuv", ""}};
    if (kind == "growl") return {{"instruments/Zarad", ""}};
    if (kind == "voice") return {{"instruments/Voice", ""}};
    if (kind == "drums") return {{"instruments", ""}};
    // Other kinds search three folders; the labels keep equal names from different folders apart
    // in the list.
    return {{"instruments/Electronic GM", "Electronic: "}, {"instruments/GM", "GM: "}, {"instruments", ""}};
}

bool preset_lookup_is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Gives `fn` each trimmed line until it returns true. A last line without a line feed is still
// seen, since substr with npos takes the rest.
template <class Fn>
void each_line(std::string_view text, Fn fn) {
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        if (fn(text::ascii_trim(line))) return;
        if (nl == std::string_view::npos) return;
        text.remove_prefix(nl + 1);
    }
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::string preset_type_line(std::string_view text) {
    std::string out;
    // "type = nova # x" loses the word, then the run of blanks and '=', and is cut at the next
    // white space, which gives "nova". Without a type line the result is empty.
    each_line(text, [&](std::string_view line) {
        if (!line.starts_with("type")) return false;
        std::string_view v = line.substr(4);
        while (!v.empty() && (v.front() == '=' || v.front() == ' ')) v.remove_prefix(1);
        v = text::ascii_trim(v);
        std::size_t end = 0;
        while (end < v.size() && !preset_lookup_is_space(v[end])) ++end;
        out = std::string(v.substr(0, end));
        return true;
    });
    return out;
}

std::optional<std::string> preset_name_line(std::string_view text) {
    std::optional<std::string> out;
    each_line(text, [&](std::string_view line) {
        if (!line.starts_with("name")) return false;
        const std::string_view rest = line.substr(4);
        const std::size_t a = rest.find('"');
        // A name line without two quotes does not end the search; a later line may still give the
        // name.
        if (a == std::string_view::npos) return false;
        const std::size_t b = rest.find('"', a + 1);
        if (b == std::string_view::npos) return false;
        out = std::string(rest.substr(a + 1, b - a - 1));
        return true;
    });
    return out;
}

std::string preset_stem_name(std::string_view file_stem) {
    std::string s(file_stem);
    // Underscores go first because the prefixes end in a space. "012_Zarad_Bass" becomes "012
    // Zarad Bass", loses the digits and then the prefix, and gives "Bass".
    std::replace(s.begin(), s.end(), '_', ' ');
    std::size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
    std::string_view v = text::ascii_trim(std::string_view(s).substr(digits));
    for (std::string_view prefix : {"Zarad ", "Voice ", "Razuv ", "Chip ", "Cinema ", "Zori "})
        if (v.starts_with(prefix)) v.remove_prefix(prefix.size());
    return std::string(v);
}

std::vector<PresetFileEntry> instrument_preset_entries(std::string_view kind, std::string_view root) {
    namespace fs = std::filesystem;
    std::vector<PresetFileEntry> entries;
    const fs::path base = root.empty() ? fs::path() : fs::path(std::string(root));
    for (const PresetFolder& pf : folders_of_kind(kind)) {
        const fs::path folder = base / std::string(pf.folder);
        std::error_code ec;
        // A missing or unreadable folder sets `ec` and is passed over, so the other folders still
        // count.
        fs::directory_iterator it(folder, ec);
        if (ec) continue;
        std::vector<fs::path> paths;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            // Preset files are regular files; a pipe or device is passed over.
            std::error_code kind_ec;
            const fs::path& p = it->path();
            if (p.extension() == ".tovu" && it->is_regular_file(kind_ec)) paths.push_back(p);
        }
        // Directory iteration has no fixed order; sorting keeps the list and the first match
        // repeatable.
        std::sort(paths.begin(), paths.end());
        for (const fs::path& p : paths) {
            const platform::FileReadResult read = platform::read_file(p, 16u << 20);
            // A file that cannot be read counts as empty text: it keeps its stem entry, except in
            // the shared "instruments" folder, where the missing type drops it.
            const std::string_view text = read.ok() ? std::string_view(read.bytes) : std::string_view();
            if (pf.folder == "instruments") {
                const std::string type = preset_type_line(text);
                if (type != (kind == "drums" ? "drums" : "synth")) continue;
            }
            const std::string path_text = text::utf8_lossy(p.string());
            entries.push_back({std::string(pf.label) + preset_stem_name(text::utf8_lossy(p.stem().string())),
                               path_text});
            if (std::optional<std::string> name = preset_name_line(text))
                entries.push_back({std::string(pf.label) + *name, path_text});
        }
    }
    return entries;
}

std::optional<std::string> find_instrument_preset(std::string_view kind, std::string_view wanted,
                                                  std::string_view root) {
    const std::vector<PresetFileEntry> entries = instrument_preset_entries(kind, root);
    const std::string want = text::utf8_to_lower(wanted);
    std::vector<std::string> lowered;
    lowered.reserve(entries.size());
    for (const PresetFileEntry& e : entries) lowered.push_back(text::utf8_to_lower(e.display));
    // An exact match anywhere beats a partial one, hence two full passes.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (lowered[i] == want) return entries[i].path;
    // Either name may be the tail of the other: "piano" finds "gm: piano", and "zarad bass" finds
    // "bass".
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (ends_with(lowered[i], want) || ends_with(want, lowered[i])) return entries[i].path;
    return std::nullopt;
}

}  // namespace tovu::daw
