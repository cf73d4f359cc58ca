// The karaoke commands. The project is read under the engine lock only
// while the lines are laid out; files are written and ffmpeg is run
// without it.
#include "builtins/daw/daw_kar_family.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "builtins/daw/daw_state.h"
#include "builtins/daw/export_files.h"
#include "daw/engine/video_export.h"
#include "daw/project/convert.h"
#include "daw/project/load.h"
#include "notation/karaoke_page.h"
#include "notation/karaoke_style.h"
#include "notation/karaoke_timing.h"
#include "notation/karaoke_writers.h"
#include "notation/lyric_tracks.h"
#include "notation/score_fonts.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "text/ascii_trim.h"

namespace tovu::runtime {

namespace {

namespace nt = daw::notation;
namespace daw_kar_family_fs = std::filesystem;

// Upper bound for each font file read into memory: 64 MiB, or 67108864 bytes.
constexpr std::size_t kMostFontBytes = std::size_t{64} << 20;

// Index list of a comma-separated text, up to the first piece that is not
// a number.
std::vector<std::size_t> leading_indices(std::string_view text) {
    std::vector<std::size_t> out;
    if (text.empty()) return out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        std::uint64_t v = 0;
        if (!nt::parse_unsigned_decimal(text::ascii_trim(text.substr(at, end - at)), v)) break;
        out.push_back(std::size_t(v));
        at = end + 1;
    }
    return out;
}

// The karaoke part of a DawState. The status object is shared with the video job, which reports
// through it while the commands below read it.
struct KaraokeState {
    std::shared_ptr<daw::RenderStatus> job;
};

// Drops the top byte and pads to six digits, the colour form the gradient source is given:
// 0xFF00102A becomes "0x00102A".
std::string hex6(std::uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", unsigned(c & 0xFFFFFF));
    return buf;
}

std::string two_decimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}


// Answers one flat list: four totals (syllables, lines, duration, tracks), then three items per
// lyric track (index, name and its number from tracks_with_lyrics). Two tracks make 10 items.
DawReply kar_scan(DawState& st) {
    nt::KaraokeTimeline tl;
    std::vector<std::pair<std::size_t, std::size_t>> tracks;
    std::vector<std::string> names;
    {
        auto guard = st.lock();
        const daw::Project& p = st.engine().project;
        tl = nt::karaoke_line_timing(p, {});
        tracks = nt::tracks_with_lyrics(p);
        // Names are copied while the lock is held, since the indices are valid only for the
        // project as it is now.
        for (const auto& t : tracks) names.push_back(p.tracks[t.first].name);
    }
    std::size_t syllables = 0;
    for (const nt::KaraokeLine& l : tl.lines) syllables += l.size();
    std::vector<DawValue> out{DawValue::num(double(syllables)), DawValue::num(double(tl.lines.size())),
                              DawValue::num(tl.duration), DawValue::num(double(tracks.size()))};
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        out.push_back(DawValue::num(double(tracks[i].first)));
        out.push_back(DawValue::str(names[i]));
        out.push_back(DawValue::num(double(tracks[i].second)));
    }
    return DawValue::items(std::move(out));
}

DawReply kar_lines(DawState& st, const DawArgs& args) {
    // The number of lines is kept within 1 to 200: 500 becomes 200, and 0 becomes 1.
    std::uint64_t wanted = std::min<std::uint64_t>(arg_usize(args, 0), 200);
    if (wanted == 0) wanted = 1;
    std::vector<std::size_t> tracks = leading_indices(arg_str(args, 1));
    nt::KaraokeTimeline tl;
    {
        auto guard = st.lock();
        tl = nt::karaoke_line_timing(st.engine().project, tracks);
    }
    std::vector<DawValue> out;
    // Three items per line: text, start and syllable count. An empty line reports start 0, because
    // it has no first syllable to ask.
    for (std::size_t i = 0; i < tl.lines.size() && i < wanted; ++i) {
        const nt::KaraokeLine& l = tl.lines[i];
        out.push_back(DawValue::str(nt::join_line_text(l)));
        out.push_back(DawValue::num(l.empty() ? 0.0 : l[0].start));
        out.push_back(DawValue::num(double(l.size())));
    }
    return DawValue::items(std::move(out));
}

// Lays out the lines under the lock, collects the fonts, then writes each requested format and
// answers the names written. A caller that wants a video needs the ass format from here first,
// with the same folder and base, because kar_video reads that file.
DawReply kar_write(DawState& st, const DawArgs& args) {
    std::string folder = arg_str(args, 0), base = arg_str(args, 1), options = arg_str(args, 2), formats = arg_str(args, 3);
    nt::KaraokeTimeline tl;
    {
        auto guard = st.lock();
        tl = nt::karaoke_line_timing(st.engine().project, karaoke_tracks_option(options));
    }
    // Leaves before the folder is made, so a song without lyrics creates nothing on disk.
    if (tl.lines.empty()) {
        st.status = "Karaoke: no lyrics found - fit lyrics to a clip's notes first (Lyrics > Fit...)";
        return DawValue::items({});
    }
    nt::KaraokeStyle style = nt::parse_karaoke_style(options);
    if (style.title.empty()) style.title = tl.title;
    // The writers name the song by the timeline's title.
    tl.title = style.title;
    // A file-system failure ends the command naming the folder or file, as
    // the sheet and MusicXML exports do; the status is left alone and the
    // files written before it stay.
    const daw_kar_family_fs::path dir(folder);
    if (auto e = make_export_folder(folder)) return DawReply::fail(*e);
    std::error_code ec;
    std::vector<nt::KaraokeFont> fonts;
    std::string font_name = style.font;
    // A font file that can't be read is passed over, and the style's own font name stays in use.
    if (!style.fontfile.empty()) {
        platform::FileReadResult file = platform::read_file(style.fontfile, kMostFontBytes);
        if (file.ok()) {
            // The family name from inside the font replaces the style's font name, because
            // subtitles ask for a font by family and not by file. A font without a readable name
            // goes by "Custom".
            std::string family = nt::font_family_name(file.bytes).value_or("Custom");
            font_name = family;
            daw_kar_family_fs::path src(style.fontfile);
            std::string file_name = src.filename().empty() ? std::string("font.ttf") : src.filename().string();
            // The copy beside the subtitles is a convenience: its failure is ignored.
            if (!make_export_folder((dir / "fonts").string()))
                (void)write_export_file(dir / "fonts", file_name, file.bytes);
            // The HTML page gets the font under its file stem, the same name the folder search
            // below compares with, so this file is not embedded twice.
            std::string stem = src.stem().string();
            fonts.push_back({stem.empty() ? family : stem, std::move(file.bytes), font_mime_type(file_name)});
        }
    }
    if (std::string fontsdir = karaoke_option(options, "fontsdir"); !fontsdir.empty()) {
        std::vector<daw_kar_family_fs::path> entries;
        // Uses the error-code forms throughout, so a missing or unreadable folder just yields no
        // fonts instead of an exception.
        for (daw_kar_family_fs::directory_iterator it(fontsdir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
        for (const daw_kar_family_fs::path& e : entries) {
            std::string ext = e.extension().string();
            // Lowercased for the comparison, so "Title.TTF" is accepted.
            for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".otf" && ext != ".ttf") continue;
            std::string stem = e.stem().string();
            bool known = false;
            // One font per stem: with "A.otf" and "A.ttf" in the folder, the first that loads is
            // kept. The directory order is unspecified, so either can be first.
            for (const nt::KaraokeFont& f : fonts) known = known || f.name == stem;
            if (known) continue;
            platform::FileReadResult file = platform::read_file(e, kMostFontBytes);
            if (file.ok()) fonts.push_back({stem, std::move(file.bytes), font_mime_type(e.filename().string())});
        }
    }
    std::vector<DawValue> written;
    std::string_view kinds = formats;
    std::size_t at = 0;
    // Formats are handled in the order given. An unknown or empty word adds no files and raises no
    // error; "srt" adds two. The loop runs while at equals the size, so the piece after a last
    // comma is visited too.
    while (at <= kinds.size()) {
        std::size_t end = kinds.find(',', at);
        if (end == std::string_view::npos) end = kinds.size();
        std::string_view kind = text::ascii_trim(kinds.substr(at, end - at));
        at = end + 1;
        std::vector<std::pair<std::string, std::string>> files;
        if (kind == "ass") files.emplace_back(base + ".ass", nt::write_ass(tl, style, font_name));
        else if (kind == "srt") {
            files.emplace_back(base + ".srt", nt::write_srt_lines(tl, style));
            files.emplace_back(base + "_karaoke.srt", nt::write_srt_lyrics(tl, style));
        } else if (kind == "lrc") files.emplace_back(base + ".lrc", nt::write_lrc_lyrics(tl, style));
        else if (kind == "html") files.emplace_back(base + ".html", nt::write_lyric_html(tl, style, fonts));
        for (const auto& [name, text] : files) {
            // The first failed write ends the command, so the remaining formats are not tried.
            if (auto e = write_export_file(dir, name, text)) return DawReply::fail(*e);
            written.push_back(DawValue::str(name));
        }
    }
    std::size_t syllables = 0;
    for (const nt::KaraokeLine& l : tl.lines) syllables += l.size();
    st.status = "Karaoke: " + std::to_string(tl.lines.size()) + " lines, " + std::to_string(syllables) +
                " syllables -> " + std::to_string(written.size()) + " file(s) in " + folder;
    return DawValue::items(std::move(written));
}

// Letters, digits, '-', '_', '.' and the bytes of non-ASCII letters mean
// nothing to a filter graph; anything else may.
bool filter_safe_name(const std::string& name) {
    if (name.empty()) return false;
    for (const unsigned char ch : name) {
        if (ch < 0x80 && !std::isalnum(ch) && ch != '-' && ch != '_' && ch != '.') return false;
    }
    return true;
}

// Gathers everything the video job needs into one request, starts it and returns at once: 1 for
// started, 0 when ffmpeg is missing. Progress is then read through the state and message commands.
DawReply kar_video(DawState& st, const DawArgs& args) {
    std::string folder = arg_str(args, 0), base = arg_str(args, 1), options = arg_str(args, 2);
    std::string ffmpeg = find_ffmpeg_for_karaoke(platform::process_environment());
    if (ffmpeg.empty()) {
        st.status = "Karaoke video needs ffmpeg (not found on PATH or in C:/ffmpeg/bin)";
        return DawValue::num(0);
    }
    nt::KaraokeStyle style = nt::parse_karaoke_style(options);
    double duration = 0;
    daw::VideoSong song;
    {
        auto guard = st.lock();
        const daw::Project& p = st.engine().project;
        // The picture runs two seconds past the last beat, so a song of 180 s gives a video of 182
        // s. The tempo map is used because a song can change tempo.
        duration = daw::tempo_map_seconds(p, 0.0, daw::project_end_beat(p)) + 2.0;
        // The job works from this document made under the lock, so later edits to the project do
        // not reach a video in progress.
        song.document = daw::project_to_doc(p);
        song.sample_rate = st.engine().sample_rate;
    }
    // A project that was never saved has no folder to resolve its files against.
    song.project_folder = st.project_path.empty() ? std::nullopt : daw::project_base_folder(st.project_path);
    song.audio_cache = st.audio_cache;
    daw_kar_family_fs::path dir(folder);
    std::error_code ec;
    // The subtitles reach ffmpeg by their own name when the filter graph
    // reads nothing in it; a base name holding ':', ',', '\'' or '[' would
    // change the graph, so those go by a fixed-name copy that the job
    // removes when it ends.
    std::string subtitles = base + ".ass";
    std::string scratch;
    if (!filter_safe_name(base)) {
        // For a base such as "Song: 1" the subtitle file must already exist, otherwise the command
        // fails here with its name. A copy left from an earlier run is overwritten.
        daw_kar_family_fs::copy_file(dir / subtitles, dir / kVideoSubtitleName, daw_kar_family_fs::copy_options::overwrite_existing, ec);
        if (ec) return DawReply::fail(subtitles + ": " + ec.message());
        subtitles = scratch = kVideoSubtitleName;
    }
    auto job = std::make_shared<daw::RenderStatus>();
    daw::VideoRequest run;
    run.program = ffmpeg;
    run.folder = folder;
    // The song sounds under the picture unless a file is named for it.
    if (!style.audio.empty() && daw_kar_family_fs::exists(dir / style.audio, ec)) {
        run.audio_path = style.audio;
        run.with_audio = true;
    } else {
        run.song = std::move(song);
    }
    run.colour = style.bg1 & 0xFFFFFF;
    run.size = std::to_string(style.w) + "x" + std::to_string(style.h);
    run.duration_s = duration;
    std::string d = two_decimals(duration);
    // Two different colours make a gradient from top to bottom: both x positions are 0 and y runs
    // from 0 to the picture height. Equal colours need just the plain source.
    if (style.bg1 == style.bg2) {
        run.source = daw::plain_colour_source(style.bg1 & 0xFFFFFF, run.size, duration);
    } else {
        run.source = "gradients=s=" + run.size + ":c0=" + hex6(style.bg1) + ":c1=" + hex6(style.bg2) +
                     ":x0=0:y0=0:x1=0:y1=" + std::to_string(style.h) + ":speed=0.0001:rate=30:duration=" + d;
    }
    // The subtitle file and the fonts folder are given by relative names, which keeps the folder's
    // own path, with its colons or quotes, out of the filter graph. They hold only relative to
    // run.folder. The fonts folder is the one kar_write fills.
    run.video_filter = "ass=" + subtitles + (daw_kar_family_fs::is_directory(dir / "fonts", ec) ? ":fontsdir=fonts" : "");
    run.scratch_name = scratch;
    // The output name is an argument of its own, never part of a filter.
    run.output_name = base + ".mp4";
    run.status = job;
    // The state is updated after a successful start only, so a failed start leaves the previous
    // job's answer readable.
    if (!daw::start_karaoke_video_job(std::move(run))) return DawReply::fail("failed to spawn thread");
    st.part<KaraokeState>().job = job;
    return DawValue::num(1);
}

// Answers 0 for no job, 1 running, 2 done and 3 failed. The finished states stay until the job is
// acknowledged or another video starts.
DawReply kar_video_state(DawState& st) {
    auto* k = st.find_part<KaraokeState>();
    if (!k || !k->job) return DawValue::num(0);
    switch (k->job->get().first) {
        case daw::RenderState::Running: return DawValue::num(1);
        case daw::RenderState::Done: return DawValue::num(2);
        case daw::RenderState::Failed: return DawValue::num(3);
    }
    return DawValue::num(0);
}

DawReply kar_video_message(DawState& st) {
    auto* k = st.find_part<KaraokeState>();
    if (!k || !k->job) return DawValue::str("");
    // State and text come from one call, so they belong to the same moment. A running job answers
    // an empty text.
    const auto [state, text] = k->job->get();
    if (state == daw::RenderState::Done) return DawValue::str("Karaoke video: " + text);
    if (state == daw::RenderState::Failed) return DawValue::str("Karaoke video failed: " + text);
    return DawValue::str("");
}

// An unreadable file and a font without a family name both answer an empty text rather than an
// error.
DawReply kar_font_family(const DawArgs& args) {
    platform::FileReadResult file = platform::read_file(arg_str(args, 0), kMostFontBytes);
    if (!file.ok()) return DawValue::str("");
    return DawValue::str(nt::font_family_name(file.bytes).value_or(""));
}

}  // namespace

// Tries the PATH folders in order, then a few fixed places, and answers an empty text when none
// has the program. The error-code overloads make an unreadable folder count as not found instead
// of throwing.
std::string find_ffmpeg_for_karaoke(const platform::Environment& env) {
    std::error_code ec;
    if (auto path = env.get("PATH")) {
        std::size_t at = 0;
        while (at <= path->size()) {
            std::size_t end = path->find(':', at);
            if (end == std::string::npos) end = path->size();
            // An empty PATH entry means the current folder by Unix convention: ":/usr/bin"
            // searches "." first.
            daw_kar_family_fs::path dir = end > at ? daw_kar_family_fs::path(path->substr(at, end - at)) : daw_kar_family_fs::path(".");
            at = end + 1;
            // This system's program is "ffmpeg"; the Windows build's name
            // is looked for beside it.
            for (const char* name : {"ffmpeg", "ffmpeg.exe"}) {
                // Demands a regular file, so a folder that happens to be called ffmpeg is not
                // taken for the program.
                if (daw_kar_family_fs::is_regular_file(dir / name, ec)) return (dir / name).string();
            }
        }
    }
    for (const char* p : {"C:/ffmpeg/bin/ffmpeg.exe", "C:/Program Files/ffmpeg/bin/ffmpeg.exe", "/usr/bin/ffmpeg",
                          "/usr/local/bin/ffmpeg", "/opt/homebrew/bin/ffmpeg"}) {
        if (daw_kar_family_fs::exists(p, ec)) return p;
    }
    return {};
}

// Finds one name=value piece in a text split at semicolons. The first match wins, and the value
// can itself hold an equals sign: "a=1;b=x=y" gives "x=y" for b. A missing name and an empty value
// look the same to the caller.
std::string karaoke_option(std::string_view options, std::string_view name) {
    std::string prefix = std::string(name) + "=";
    std::size_t at = 0;
    while (at <= options.size()) {
        std::size_t end = options.find(';', at);
        if (end == std::string_view::npos) end = options.size();
        std::string_view piece = text::ascii_trim(options.substr(at, end - at));
        at = end + 1;
        // The prefix includes the equals sign, so asking for "font" does not match "fontsdir=...".
        if (piece.substr(0, prefix.size()) == prefix) return std::string(piece.substr(prefix.size()));
    }
    return {};
}

// Track numbers are separated by commas and options by semicolons, so the list fits in one option:
// "title=x;tracks=0,2" gives 0 and 2. Without the option the list is empty.
std::vector<std::size_t> karaoke_tracks_option(std::string_view options) {
    std::size_t at = 0;
    while (at <= options.size()) {
        std::size_t end = options.find(';', at);
        if (end == std::string_view::npos) end = options.size();
        std::string_view piece = options.substr(at, end - at);
        at = end + 1;
        if (piece.substr(0, 7) == "tracks=") return leading_indices(piece.substr(7));
    }
    return {};
}

// Compares the ending without regard to case, so "A.OTF" is font/otf. Any other name, even one
// without an extension, is font/ttf.
std::string font_mime_type(std::string_view file_name) {
    std::string lower(file_name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".otf") == 0 ? "font/otf" : "font/ttf";
}


// Must be kept in step with the dispatch below: a name listed here without a branch there would
// end in daw_unknown.
std::span<const std::string_view> daw_kar_command_names() {
    static constexpr std::string_view kNames[] = {"daw_kar_scan",          "daw_kar_lines",      "daw_kar_write",
                                                  "daw_kar_video",         "daw_kar_video_state", "daw_kar_video_message",
                                                  "daw_kar_video_ack",     "daw_kar_font_family", "daw_kar_ffmpeg"};
    return kNames;
}

DawReply daw_kar_family(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_kar_scan") return kar_scan(st);
    if (name == "daw_kar_lines") return kar_lines(st, args);
    if (name == "daw_kar_write") return kar_write(st, args);
    if (name == "daw_kar_video") return kar_video(st, args);
    if (name == "daw_kar_video_state") return kar_video_state(st);
    if (name == "daw_kar_video_message") return kar_video_message(st);
    if (name == "daw_kar_video_ack") {
        // Releases this state's hold on the job, after which the state command answers 0. It does
        // not stop a video still being made, since the request given to the job carries its own
        // pointer to the status.
        if (auto* k = st.find_part<KaraokeState>()) k->job.reset();
        return DawValue::none();
    }
    if (name == "daw_kar_font_family") return kar_font_family(args);
    if (name == "daw_kar_ffmpeg") return DawValue::str(find_ffmpeg_for_karaoke(platform::process_environment()));
    return daw_unknown(name);
}

}  // namespace tovu::runtime
