/*
 * Turns a project or song file into a story text and a "k=v;k=v" field text, and lists a folder of
 * songs with those portraits. The open project's pair lives in its metadata: style_story_fields
 * writes it, at most once per revision, and the fields and edit commands only read what is stored,
 * so the thumbprint command has to run first for them to see recent edits. The library scan works
 * without the open project: it looks up each song's cache file and describes the song only when
 * that file is missing or unreadable. Metadata is touched under the state's lock.
 */
#include "builtins/daw/daw_style_family.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_steps.h"
#include "compose/part_spec.h"
#include "compose/project_description.h"
#include "compose/style_cache.h"
#include "compose/prompt_words.h"
#include "songfile/song_file_parts.h"
#include "daw/theory/clip_analysis.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::runtime {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStyleNames[] = {"daw_style_thumbprint", "daw_style_fields", "daw_style_edit",
                                            "daw_style_from_file", "daw_lib_scan"};
constexpr std::string_view kStoryKey = "style_story";
constexpr std::string_view kFieldsKey = "style_fields";
constexpr std::size_t kMaxLibrarySongs = 2000;

using Meta = std::vector<std::pair<std::string, std::string>>;

// Copies the value out while the lock is held, so the caller may use it after the project changes.
// A missing key and an empty value look the same.
std::string meta_value(DawState& st, std::string_view key) {
    auto g = st.lock();
    for (const auto& [k, v] : st.engine().project.meta)
        if (k == key) return v;
    return {};
}

// Overwrites the first entry of that key in place and appends only when there is none, so repeated
// refreshes do not grow the list. It takes no lock itself: the caller must hold the one guarding
// this metadata.
void set_meta(Meta& meta, std::string_view key, std::string value) {
    for (auto& [k, v] : meta) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    meta.emplace_back(std::string(key), std::move(value));
}

DawReply style_thumbprint(DawState& st, const DawArgs&) {
    style_story_fields(st);
    return DawValue::str(meta_value(st, kStoryKey));
}

// Does not refresh: the answer is empty until the project has been described once, and otherwise
// as old as the last description.
DawReply style_fields(DawState& st, const DawArgs&) { return DawValue::str(meta_value(st, kFieldsKey)); }

// Returns the merged text without storing it, so the metadata stays as it was. An overridden key
// moves to the end: key=C;bpm=120 with the read pair key=Am gives bpm=120;key=Am.
DawReply style_edit(DawState& st, const DawArgs& a) {
    compose::SpecPairs fields = compose::split_spec_text(meta_value(st, kFieldsKey));
    for (auto [key, value] : compose::read_prompt_words(arg_str(a, 0))) {
        // The renaming has to come before the erase below, or the old lead.density would stay
        // beside the new one.
        if (key == "density") key = "lead.density";
        else if (key == "contour") key = "lead.contour";
        std::erase_if(fields, [&](const auto& p) { return p.first == key; });
        fields.emplace_back(std::move(key), std::move(value));
    }
    std::string out;
    for (const auto& [k, v] : fields) out += (out.empty() ? "" : ";") + k + "=" + v;
    return DawValue::str(std::move(out));
}

DawReply style_from_file(DawState&, const DawArgs& a) {
    const std::optional<daw::SongFileParts> song = daw::load_file_parts(arg_str(a, 0));
    if (!song) return DawValue::items({});
    auto [story, fields] = compose::describe_project(song->parts, song->bpm);
    return DawValue::items({DawValue::str(std::move(story)), DawValue::str(std::move(fields))});
}

// ---- the style library ----

using LibraryEntry = compose::StyleCacheEntry;

// The modification time is cut to whole Unix seconds. Any file error gives the stamp 0, 0, and the
// scan still goes on with it.
std::pair<std::uint64_t, std::int64_t> file_stamp(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return {0, 0};
    const fs::file_time_type t = fs::last_write_time(path, ec);
    if (ec) return {0, 0};
    const auto secs = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(t));
    return {size, secs.time_since_epoch().count()};
}

// Files over 16 MiB, unreadable files and text the parser refuses all count as no cache, which
// makes the scan describe the song again.
std::optional<LibraryEntry> read_cache(const std::string& path) {
    const platform::FileReadResult read = platform::read_file(path, std::size_t{1} << 24);
    if (!read.ok()) return std::nullopt;
    return compose::read_style_cache(read.bytes);
}

double song_bars(const std::vector<music::PartNotes>& parts) {
    double end = 0;
    for (const music::PartNotes& p : parts)
        for (const music::TheoryNote& n : p.notes) {
            const double e = n.start + n.length;
            if (!std::isnan(e)) end = std::max(end, e);
        }
    // Counts four beats to a bar and rounds up: a last note ending at beat 17 gives 4.25, so 5
    // bars. Without notes the result is 0.
    return std::ceil(end * 0.25);
}

std::optional<LibraryEntry> describe_song(const std::string& song, const fs::path& cache_dir, const fs::path& cache) {
    const std::optional<daw::SongFileParts> parts = daw::load_file_parts(song);
    if (!parts) return std::nullopt;
    LibraryEntry e;
    e.bars = song_bars(parts->parts);
    std::tie(e.story, e.fields) = compose::describe_project(parts->parts, parts->bpm);
    // Writing the cache is best effort: errors from the folder or the file are ignored, the entry
    // is still returned, and the next scan simply has to describe the song again.
    std::error_code ec;
    fs::create_directories(cache_dir, ec);
    const std::string text = compose::style_cache_text(e);
    platform::write_file_atomic(cache.string(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return e;
}

// The answer is one flat list with eight values per song, so readers step through it by eight and
// depend on this order.
DawReply lib_scan(DawState&, const DawArgs& a) {
    const std::string folder = arg_str(a, 0);
    std::vector<std::string> songs;
    scan_song_files(folder, songs);
    // Sorting before the cut makes the kept 2000 songs depend on their paths, not on the order of
    // the scan. Paths compare folder by folder, so a/x comes before a-b/x, unlike in plain text
    // order.
    std::sort(songs.begin(), songs.end(), [](const std::string& x, const std::string& y) { return fs::path(x) < fs::path(y); });
    if (songs.size() > kMaxLibrarySongs) songs.resize(kMaxLibrarySongs);
    const fs::path cache_dir = fs::path(folder) / ".theory";
    std::vector<DawValue> out;
    for (const std::string& song : songs) {
        const auto [size, mtime] = file_stamp(song);
        // A changed size or modification second gives another file name, so an outdated cache is
        // missed rather than compared. The old file is left in the folder.
        const fs::path cache = cache_dir / style_cache_name(song, size, mtime);
        std::optional<LibraryEntry> e = read_cache(cache.string());
        if (!e) e = describe_song(song, cache_dir, cache);
        if (!e) continue;
        std::string shown = song;
        std::replace(shown.begin(), shown.end(), '\\', '/');
        out.push_back(DawValue::str(std::move(shown)));
        out.push_back(DawValue::str(text::utf8_lossy(fs::path(song).stem().string())));
        out.push_back(DawValue::str(spec_field_value(e->fields, "key")));
        out.push_back(DawValue::str(spec_field_value(e->fields, "bpm")));
        out.push_back(DawValue::num(e->bars));
        out.push_back(DawValue::str(spec_field_value(e->fields, "prog")));
        // Story and fields are moved out last because the lookups above still read the fields.
        out.push_back(DawValue::str(std::move(e->story)));
        out.push_back(DawValue::str(std::move(e->fields)));
    }
    return DawValue::items(std::move(out));
}

}  // namespace

std::span<const std::string_view> style_command_names() { return kStyleNames; }

void style_story_fields(DawState& st) {
    // The revision is taken before describing and stored at the end, so an edit made in between
    // leaves the mark behind and the next call describes again.
    const std::uint64_t revision = st.revision;
    if (st.style_revision == revision) return;
    std::pair<std::string, std::string> told;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        told = compose::describe_project(daw::project_part_notes(p), p.tempo_bpm);
    }
    {
        auto g = st.lock();
        Meta& meta = st.engine().project.meta;
        set_meta(meta, kStoryKey, std::move(told.first));
        set_meta(meta, kFieldsKey, std::move(told.second));
    }
    st.style_revision = revision;
}

std::string spec_field_value(std::string_view fields, std::string_view key) {
    std::size_t at = 0;
    while (at <= fields.size()) {
        std::size_t end = fields.find(';', at);
        if (end == std::string_view::npos) end = fields.size();
        const std::string_view piece = fields.substr(at, end - at);
        // The "=" right after the key keeps "key" from matching a piece such as "keys=2". For
        // "key=Am;bpm=90" and "bpm", the first piece ends at 6, the second starts at 7 and gives
        // "90".
        if (piece.size() > key.size() && piece.starts_with(key) && piece[key.size()] == '=')
            return std::string(piece.substr(key.size() + 1));
        at = end + 1;
    }
    return {};
}

std::string style_cache_name(const std::string& song_path, std::uint64_t size, std::int64_t mtime_s) {
    // The full path goes into the hash: two songs of one stem, size and
    // second in different folders must not share a cache file.
    const std::string stamp = song_path + "\n" + std::to_string(size) + "-" + std::to_string(mtime_s);
    std::uint64_t hash = 0;
    // Wraps modulo 2^64 by design of unsigned arithmetic; "ab" gives 97 * 31 + 98 = 3105, written
    // as c21. Changing this formula renames every cache file, so all songs would be described
    // again.
    for (unsigned char b : stamp) hash = hash * 31 + b;
    std::string name;
    const std::string stem = text::utf8_lossy(fs::path(song_path).stem().string());
    for (std::size_t i = 0; i < stem.size();) {
        const char32_t c = text::utf8_decode(stem, i);
        if (text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c)) text::utf8_append(name, c);
        else name += '_';
    }
    // Sixteen hex digits hold any 64-bit value, so the conversion cannot run out of room.
    char hex[17];
    const auto [end, ec] = std::to_chars(hex, hex + sizeof hex, hash, 16);
    return name + "_" + std::string(hex, end) + ".txt";
}

DawReply style_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    const std::shared_ptr<daw::SharedEngine> keep = st.shared_ref();
    if (name == "daw_style_thumbprint") return style_thumbprint(st, args);
    if (name == "daw_style_fields") return style_fields(st, args);
    if (name == "daw_style_edit") return style_edit(st, args);
    if (name == "daw_style_from_file") return style_from_file(st, args);
    if (name == "daw_lib_scan") return lib_scan(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
