/*
 * Writes a project to disk as a JSON document and, when asked to gather, brings the media it uses
 * into the project's folder. save_project first turns the live project into a ProjectDoc;
 * gather_media then copies outside samples and SoundFonts into subfolders and rewrites the paths
 * in that document, so the live project keeps its own. The document is serialised and written
 * atomically, and after that write_track_files exports MIDI and patch files. A manifest beside the
 * document lists the per-track exports, so that the next save can remove them.
 */
#include "daw/project/save.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "daw/midi/midi_export.h"
#include "daw/patch/patch_text.h"
#include "daw/project/convert.h"
#include "daw/project/file_refs.h"
#include "daw/sampler/sampler_config.h"
#include "json/writer.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/file_read.h"

namespace tovu::daw {

namespace fs = std::filesystem;

namespace {

std::string save_errno_text(int err) { return std::generic_category().message(err); }

std::span<const std::uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The error_code form makes a path that cannot be examined count as no file instead of throwing;
// the two helpers below do the same.
bool is_existing_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool present_on_disk(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

std::optional<fs::path> canonical_of(const fs::path& p) {
    std::error_code ec;
    // An empty path, the parent of a bare file name, stands for the working folder. A path that
    // does not exist has no canonical form and gives nothing.
    fs::path c = fs::canonical(p.empty() ? fs::path(".") : p, ec);
    if (ec) return std::nullopt;
    return c;
}

// Components of `path` after the leading ones equal to `prefix`, joined
// with "/"; nothing when `prefix` is not a leading part.
std::optional<std::string> strip_prefix(const fs::path& path, const fs::path& prefix) {
    auto it = path.begin();
    for (const fs::path& part : prefix) {
        // A folder written with a trailing slash ends in an empty component, which must not stop
        // the match. Whole components are compared: "/a/song/audio/x.wav" under "/a/song" gives
        // "audio/x.wav", while "/a/songs/x.wav" is not under it.
        if (part.empty()) continue;
        if (it == path.end() || *it != part) return std::nullopt;
        ++it;
    }
    std::string out;
    for (; it != path.end(); ++it) {
        if (it->empty()) continue;
        if (!out.empty()) out.push_back('/');
        out += it->string();
    }
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Up to n bytes from fd, fewer only at its end; -1 on a read error.
ssize_t same_bytes_read(int fd, char* p, std::size_t n) {
    // read may return fewer bytes than asked, so blocks are filled up; otherwise the blocks of the
    // two files would not line up in same_bytes.
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

// Both regular files (a pipe or device is never the same bytes, nor waited
// on) of equal length and contents.
bool same_bytes(const fs::path& a, const fs::path& b) {
    platform::RegularFile fa = platform::open_regular_file(a);
    platform::RegularFile fb = platform::open_regular_file(b);
    // A negative fd on either side makes the answer false, so gather_target moves on to another
    // name rather than reuse the target.
    bool same = fa.fd >= 0 && fb.fd >= 0 && fa.size == fb.size;
    char ba[65536], bb[65536];
    while (same) {
        const ssize_t na = same_bytes_read(fa.fd, ba, sizeof ba), nb = same_bytes_read(fb.fd, bb, sizeof bb);
        // na is tested before the cast, as -1 would become a huge length. Equal zero counts mean
        // both files ended together, so two empty files are the same.
        same = na >= 0 && na == nb && std::memcmp(ba, bb, static_cast<std::size_t>(na)) == 0;
        if (na <= 0) break;
    }
    if (fa.fd >= 0) ::close(fa.fd);
    if (fb.fd >= 0) ::close(fb.fd);
    return same;
}

// Where a gathered copy of `src` goes in `dir`: the file's own name, or
// "{stem}_{n}.{ext}" while a different file holds the name. Sets `present`
// when the chosen target already holds the same bytes.
fs::path gather_target(const fs::path& src, const fs::path& dir, const std::string& stem, const std::string& ext,
                       bool& present) {
    auto name = [&](int n) {
        std::string s = stem;
        if (n > 1) s += "_" + std::to_string(n);
        if (!ext.empty() || n > 1) s += "." + ext;
        return dir / s;
    };
    fs::path target = name(1);
    // For kick.wav the names tried are kick.wav, kick_2.wav, kick_3.wav, until one is free or
    // already holds these bytes. Gathering the same sample again thus finds its earlier copy
    // instead of adding another.
    for (int n = 2; present_on_disk(target) && !same_bytes(src, target); ++n) target = name(n);
    present = present_on_disk(target);
    return target;
}

// Both paths must be set before use: folder builds the copy targets, canon is what resolved file
// paths are compared with.
struct Gatherer {
    fs::path folder;  // as given
    fs::path canon;   // canonical, or as given

    bool inside(const fs::path& file) const {
        // Links are resolved, so a link in the folder to a file elsewhere counts as outside and is
        // gathered.
        auto c = canonical_of(file);
        if (!c) return false;
        return strip_prefix(*c, canon).has_value();
    }

    // The relative text of a file inside the folder, or nothing. The folder
    // may be named otherwise than the file is ("projects" from the working
    // folder, the file by its absolute path, as a reopened project holds
    // it): then both are compared as the file system resolves them, as
    // inside() does.
    std::optional<std::string> relative(const fs::path& file) const {
        if (auto text = strip_prefix(file, folder)) return text;
        auto c = canonical_of(file);
        if (!c) return std::nullopt;
        return strip_prefix(*c, canon);
    }

    // Copies a sample or SoundFont; nothing when the copy fails.
    std::optional<std::string> gather(const fs::path& src, const char* sub, const std::string& default_ext) const {
        std::string stem = src.stem().string();
        std::string ext = src.has_extension() ? src.extension().string().substr(1) : default_ext;
        fs::path dir = folder / sub;
        bool present = false;
        fs::path target = gather_target(src, dir, stem, ext, present);
        if (!present) {
            platform::make_dirs(dir.string());
            if (!platform::copy_file(src.string(), target.string())) return std::nullopt;
        }
        // The stored text is relative to the project folder, such as "samples/kick.wav", and uses
        // the name actually chosen.
        return std::string(sub) + "/" + target.filename().string();
    }
};

}  // namespace

bool path_inside(const std::string& file, const std::string& folder) {
    Gatherer g;
    g.folder = folder;
    // A folder that does not exist yet has no canonical form, so it is compared as given.
    g.canon = canonical_of(folder).value_or(fs::path(folder));
    return g.inside(file);
}

// Changes only the document's paths. Just a failed audio copy is answered as an error, and entries
// rewritten up to then stay rewritten; a SoundFont, instrument or zone file that cannot be copied
// keeps its absolute path and the work goes on.
std::optional<std::string> gather_media(ProjectDoc& doc, const std::string& folder_text) {
    Gatherer g;
    g.folder = fs::path(folder_text);
    g.canon = canonical_of(g.folder).value_or(g.folder);

    // Audio: one result per stored path text, so a file is examined once.
    std::map<std::string, std::string> renamed;
    auto audio = [&](ClipDoc& c) -> std::optional<std::string> {
        if (c.audio_path.empty()) return std::nullopt;
        auto hit = renamed.find(c.audio_path);
        if (hit != renamed.end()) {
            c.audio_path = hit->second;
            return std::nullopt;
        }
        fs::path src(c.audio_path);
        // Relative paths are kept as stored, and so is the path of a missing file, which leaves
        // nothing to copy.
        if (!src.is_absolute() || !present_on_disk(src)) return std::nullopt;
        std::string text;
        if (g.inside(src)) {
            auto rel = g.relative(src);
            if (!rel) return std::nullopt;
            text = *rel;
        } else {
            std::string stem = src.has_stem() ? src.stem().string() : std::string();
            if (stem.empty()) stem = "audio";
            std::string ext = src.has_extension() ? src.extension().string().substr(1) : "wav";
            fs::path dir = g.folder / "audio";
            bool present = false;
            fs::path target = gather_target(src, dir, stem, ext, present);
            if (!present) {
                platform::make_dirs(dir.string());
                if (int err = platform::copy_file_errno(src.string(), target.string()))
                    return "copy " + c.audio_path + ": " + std::generic_category().message(err);
            }
            text = "audio/" + target.filename().string();
        }
        // The map entry must be made while c.audio_path still holds the old text, which is its
        // key.
        renamed[c.audio_path] = text;
        c.audio_path = text;
        return std::nullopt;
    };
    for (TrackDoc& t : doc.tracks) {
        for (ClipDoc& c : t.clips)
            if (auto err = audio(c)) return err;
        for (ClipDoc& c : t.session)
            if (auto err = audio(c)) return err;
    }

    // SoundFonts follow the same naming and collision rule as samples.
    for (TrackDoc& t : doc.tracks) {
        if (t.instrument != "sf2" || t.patch.empty()) continue;
        fs::path src(t.patch);
        if (!src.is_absolute() || !is_existing_file(src)) continue;
        if (g.inside(src)) {
            if (auto rel = g.relative(src)) t.patch = *rel;
            continue;
        }
        if (auto text = g.gather(src, "soundfonts", "")) t.patch = *text;
    }

    // Files that instruments loaded (slicer, Zarad, Razuv, Chip, Zori).
    for (TrackDoc& t : doc.tracks) {
        if (!kind_loads_file(t.instrument) || t.config.empty()) continue;
        fs::path src(t.config);
        if (!src.is_absolute() || !is_existing_file(src)) continue;
        if (auto c = canonical_of(src)) {
            if (auto rel = strip_prefix(*c, g.canon)) {
                t.config = *rel;
                continue;
            }
        }
        if (auto text = g.gather(src, "samples", "")) t.config = *text;
    }

    // Sample files of sampler zones, inside the patch text.
    for (TrackDoc& t : doc.tracks) {
        if (t.instrument != "sampler" || t.config.empty()) continue;
        // Here config is the sampler's text, not a path: it is parsed, the file of each zone
        // handled alone, and the whole text written back. Text that does not parse is left
        // untouched.
        SamplerConfigResult cfg = parse_sampler_config(t.config);
        if (!cfg.ok) continue;
        for (Zone& z : cfg.config.zones) {
            fs::path src(z.file);
            if (z.file.empty() || !src.is_absolute() || !is_existing_file(src) || !src.has_filename()) continue;
            if (g.inside(src)) {
                if (auto rel = g.relative(src)) z.file = *rel;
                continue;
            }
            if (auto text = g.gather(src, "samples", "")) z.file = *text;
        }
        t.config = write_sampler_config(cfg.config);
    }
    return std::nullopt;
}

std::string track_file_base(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // U+0080 to U+009F take two bytes in UTF-8, C2 then 80 to 9F; both are consumed for one
        // underscore. Other multi-byte characters pass unchanged.
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            out.push_back('_');  // control characters 128..159
            ++i;
            continue;
        }
        if (c < 32 || c == 127 || std::strchr("\"*/:<>?\\|", static_cast<char>(c))) {
            out.push_back('_');
            continue;
        }
        out.push_back(static_cast<char>(c));
    }
    auto is_ws = [](char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
    // Spaces go first, then dots, so " ..Bass.. " becomes "Bass". A name of dots alone ends up
    // empty and becomes "track".
    std::size_t b = 0, e = out.size();
    while (b < e && is_ws(out[b])) ++b;
    while (e > b && is_ws(out[e - 1])) --e;
    while (b < e && out[b] == '.') ++b;
    while (e > b && out[e - 1] == '.') --e;
    out = out.substr(b, e - b);
    return out.empty() ? "track" : out;
}

std::string track_patch_text(const Track& t) {
    std::string kind = t.instrument_kind.empty() ? "synth" : t.instrument_kind;
    std::vector<std::pair<std::string, float>> params;
    if (t.instrument)
        for (const OwnedParam& p : t.instrument->params_owned()) params.emplace_back(p.name, p.value);
    std::vector<PatchFx> fx;
    for (const FxSlot& s : t.effects) {
        PatchFx f;
        f.name = s.name;
        for (const OwnedParam& p : s.params) f.params.emplace_back(p.name, p.value);
        fx.push_back(std::move(f));
    }
    return write_patch_text(kind, t.name, params, fx);
}

std::string project_side_file_base(const std::string& document_path) {
    const fs::path p(document_path);
    return track_file_base(p.stem().string());
}

// For "songs/a.tovuproj" this is "songs/.a.tovuproj.written"; using the full file name keeps one
// list per document in a shared folder.
std::string written_files_manifest(const std::string& document_path) {
    fs::path p(document_path);
    return (p.parent_path() / ("." + p.filename().string() + ".written")).string();
}

namespace {

// "<project> NNN <track><ext>", as a save of the project named `project`
// writes its per-track files.
bool numbered_track_file(const std::string& name, const std::string& project, const char* ext) {
    const std::string prefix = project + " ";
    const std::size_t e = std::strlen(ext);
    // The length test makes room for the prefix, three digits and the extension without overlap,
    // so the indexing below stays in range. "song 001 Bass.mid" passes for "song"; "song.mid" does
    // not.
    if (name.size() < prefix.size() + 3 + e || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + 3; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return name.compare(name.size() - e, std::string::npos, ext) == 0;
}

// Every project of a folder shares its "midi" and "patches" folders: the
// files are named after the document ("song.tovuproj" writes "midi/song.mid"
// and "midi/song 001 Bass.mid"), so saving one project never replaces
// another's.
void write_track_files(const Project& p, const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    const std::string project = project_side_file_base(path);
    fs::path midi = folder / "midi", patches = folder / "patches";
    platform::make_dirs(midi.string());
    platform::make_dirs(patches.string());
    // Only what this project's previous save wrote is removed; other files
    // that look alike are the user's.
    const std::string manifest = written_files_manifest(path);
    if (std::optional<std::string> list = platform::read_head(manifest, 1 << 24)) {
        std::size_t start = 0;
        while (start < list->size()) {
            std::size_t nl = list->find('\n', start);
            std::string entry = list->substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            start = nl == std::string::npos ? list->size() : nl + 1;
            // Without a slash find gives npos, and adding 1 wraps to 0, so the whole entry is the
            // name; the folder tests then reject it.
            std::string name = entry.substr(entry.find('/') + 1);
            bool ok = (entry.rfind("midi/", 0) == 0 && numbered_track_file(name, project, ".mid")) ||
                      (entry.rfind("patches/", 0) == 0 && numbered_track_file(name, project, ".tovu"));
            // A further slash could lead out of the two folders, for instance through "..", so
            // such an entry is passed over.
            if (ok && name.find('/') == std::string::npos) platform::remove_file((folder / entry).string());
        }
    }
    std::string written;
    midi::export_project_midi(p, (midi / (project + ".mid")).string());
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        const Track& t = p.tracks[i];
        char num[8];
        // The remainder keeps the number to six digits, which fit num with the ending zero. Track
        // 1 gives "001", and the number keeps two tracks named "Bass" in separate files.
        std::snprintf(num, sizeof num, "%03zu", (i + 1) % 1000000);
        std::string base = project + " " + std::string(num) + " " + track_file_base(t.name);
        bool has_notes = false;
        for (const Clip& c : t.clips) has_notes = has_notes || (!c.is_audio() && !c.notes.empty());
        if (!t.is_audio && has_notes) {
            // A zero result means success here. A name is listed only once its file was written,
            // so the next clean-up covers just what this save made.
            if (!midi::export_track_midi(p, i, (midi / (base + ".mid")).string())) written += "midi/" + base + ".mid\n";
        }
        if (t.instrument && t.instrument_kind != "sf2") {
            std::string text = track_patch_text(t);
            if (platform::write_file_atomic((patches / (base + ".tovu")).string(), as_bytes(text)) == 0)
                written += "patches/" + base + ".tovu\n";
        }
    }
    // Replaces the old list, so it has to come after the removals that read it.
    platform::write_file_atomic(manifest, as_bytes(written));
}

}  // namespace

std::optional<std::string> save_project(const Project& p, const std::string& path, bool gather) {
    ProjectDoc doc;
    // Running out of memory while building the document is answered as text like other failures,
    // before anything touches the disk.
    try {
        doc = project_to_doc(p);
    } catch (const std::bad_alloc&) {
        return std::string("out of memory");
    }
    fs::path target(path);
    const bool has_parent = !path.empty() && target != target.root_path();
    const std::string folder = target.parent_path().string();
    // Gathering precedes serialising so that the written text carries the new paths. An audio file
    // that cannot be copied stops the save before the document on disk is replaced.
    if (gather && has_parent) {
        if (auto err = gather_media(doc, folder)) return err;
    }
    std::string text;
    try {
        text = serialize_project_doc(doc, json::Layout::Pretty);
    } catch (const std::bad_alloc&) {
        return std::string("out of memory");
    }
    if (!folder.empty()) platform::make_dirs(folder);
    if (int err = platform::write_file_atomic(path, as_bytes(text))) return path + ": " + save_errno_text(err);
    // Runs only after the document itself is written, so a failed save leaves the previous exports
    // in place. It reports nothing back.
    if (gather && has_parent) write_track_files(p, path);
    return std::nullopt;
}

}  // namespace tovu::daw
