// The daw_sheet_ commands. The project is read and changed only under the
// engine lock; files are written after it is released.
#include "builtins/daw/daw_sheet_family.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "builtins/daw/daw_state.h"
#include "builtins/daw/export_files.h"
#include <unistd.h>

#include "daw/bundle/stems_bundle.h"
#include "daw/project/model.h"
#include "notation/karaoke_timing.h"
#include "notation/lyric_tracks.h"
#include "notation/musicxml.h"
#include "notation/page_raster.h"
#include "notation/pdf_print.h"
#include "notation/score_fonts.h"
#include "notation/sheet_layout.h"
#include "notation/sheet_options.h"
#include "notation/sheet_pages.h"
#include "platform/atomic_file.h"
#include "platform/number_cast.h"
#include "platform/private_temp_folder.h"
#include "seqhelp/event_measures.h"

namespace tovu::runtime {

namespace {

namespace daw_sheet_family_nt = daw::notation;

// Only a damaged or hostile project file holds a song past the longest a
// song may be (every import refuses one); laid out bar by bar, its score
// takes memory until none is left. The end is found as the layout finds it.
bool past_longest_song(const daw::Project& p) { return daw::project_end_beat(p) > daw::kLongestSongBeats; }

// Builds one flat list: the song's bar count first, then five values for each track that has
// notes: project index, name, note count, drums flag, sung flag. Skipped tracks leave gaps in the
// indexes, so an index read here can be passed straight to sheet_edit. A song whose track 0 is
// audio and whose track 1 has notes gives six values, with 1 as the first index.
DawReply sheet_scan(DawState& st) {
    auto guard = st.lock();
    const daw::Project& p = st.engine().project;
    std::vector<DawValue> out{DawValue::num(double(daw_sheet_family_nt::song_bar_count(p)))};
    auto lyric = daw_sheet_family_nt::tracks_with_lyrics(p);
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        const daw::Track& t = p.tracks[i];
        if (t.is_audio) continue;
        std::size_t notes = 0;
        for (const daw::Clip& c : t.clips) notes += c.is_audio() ? 0 : c.notes.size();
        if (notes == 0) continue;
        bool sung = std::any_of(lyric.begin(), lyric.end(), [&](const auto& e) { return e.first == i; });
        out.push_back(DawValue::num(double(i)));
        out.push_back(DawValue::str(t.name));
        out.push_back(DawValue::num(double(notes)));
        out.push_back(DawValue::flag(t.instrument_kind == "drums"));
        out.push_back(DawValue::flag(sung));
    }
    return DawValue::items(std::move(out));
}

// Adds a note at the beat, in the MIDI clip under it or in a new bar-long
// "Pattern" clip, growing the clip to whole bars when the note runs past it.
void add_note(daw::Track& t, std::uint8_t key, double beat, double value) {
    daw::Clip* clip = nullptr;
    for (daw::Clip& c : t.clips) {
        // The end of a clip is exclusive: with clips at beats 0 to 4 and 4 to 8, a note at beat 4
        // goes into the second. Where clips overlap, the first in the track's order takes the
        // note.
        if (!c.is_audio() && c.start <= beat && beat < c.start + c.len) {
            clip = &c;
            break;
        }
    }
    if (!clip) {
        // The new clip starts on the four-beat bar that holds the beat, so beat 9.5 opens a clip
        // at 8. The pointer is taken after the push, because growing the vector may move the
        // clips.
        t.clips.push_back(daw::clip_new("Pattern", std::floor(beat / 4.0) * 4.0, 4.0));
        clip = &t.clips.back();
    }
    double length = std::max(value, 0.0625);
    double start = beat - clip->start;
    // Note starts are relative to the clip. A two-beat note at beat 11 in a clip from 8 to 12
    // starts at 3 and ends at 5, so the clip grows to ceil(5 / 4) * 4 = 8 beats. A clip that
    // already holds the note keeps its length.
    if (clip->len < start + length) clip->len = std::ceil((start + length) / 4.0) * 4.0;
    daw::Note n = seqhelp::plain_note<daw::Note>(start, length, 0.8f, key);
    clip->notes.push_back(std::move(n));
}

// The first note of that key sounding at the beat, loop repeats included.
bool change_note(daw::Track& t, std::int64_t op, std::uint8_t key, double beat, double value) {
    for (daw::Clip& c : t.clips) {
        if (c.is_audio()) continue;
        double loop = c.loop_len;
        // A loop under a quarter beat, or one as long as the clip, counts as no loop, which also
        // keeps a zero loop length out of the division below. A 16-beat clip with a 4-beat loop is
        // searched in four passes; the cap of 512 bounds the work for very long clips.
        bool loops = loop >= 0.25 && loop < c.len;
        std::uint64_t repeats = loops ? std::min<std::uint64_t>(platform::saturate_u64(std::ceil(c.len / loop)), 512) : 1;
        for (std::uint64_t j = 0; j < repeats; ++j) {
            double offset = c.start + (loops ? double(j) * loop : 0.0);
            // Moves the beat into the time of this repeat. For a clip at 8 with a 4-beat loop,
            // beat 17 gives 9, then 5, then 1, so the third pass finds a stored note that starts
            // at 1. Since the repeats share that stored note, changing it changes all of them.
            double at = beat - offset;
            for (std::size_t k = 0; k < c.notes.size(); ++k) {
                daw::Note& n = c.notes[k];
                // The beat may miss the note by 0.01 on either side, and very short notes are
                // treated as 0.05 long so that they can still be hit. A zero-length note at 2
                // answers from 1.99 up to 2.06.
                if (n.key != key || !(n.start - 0.01 <= at && at < n.start + std::max(n.len, 0.05) + 0.01)) continue;
                switch (op) {
                    // Erasing leaves n dangling and shifts the later notes down, so the function
                    // must return after the switch without touching either. At most one note is
                    // changed by a call.
                    case 0: c.notes.erase(c.notes.begin() + std::ptrdiff_t(k)); break;
                    // The value is a step in semitones, rounded and then held to the MIDI range:
                    // key 120 raised by 12 becomes 127. For op 2 the value is likewise an offset,
                    // in beats, while for op 3 it is the new length itself.
                    case 1: n.key = std::uint8_t(std::clamp<std::int64_t>(platform::round_i64(value) + n.key, 0, 127)); break;
                    case 2: n.start = std::max(n.start + value, 0.0); break;
                    default: n.len = std::max(value, 0.0625); break;
                }
                return true;
            }
        }
    }
    return false;
}

// Arguments are track, op, key, beat and value. Ops 0 to 3 delete, transpose, move or resize the
// note found by change_note, and op 4 adds one. The reply is 1 only when something changed; an
// unknown op, a track out of range or no matching note gives 0 and does not mark the project as
// edited.
DawReply sheet_edit(DawState& st, const DawArgs& args) {
    std::uint64_t track = arg_usize(args, 0);
    std::int64_t op = platform::saturate_i64(arg_f64(args, 1));
    auto key = std::uint8_t(std::clamp(arg_f64(args, 2), 0.0, 127.0));
    double beat = std::max(arg_f64(args, 3), 0.0);
    double value = arg_f64(args, 4);
    auto guard = st.lock();
    daw::Project& p = st.engine().project;
    if (track >= p.tracks.size()) return DawValue::num(0);
    daw::Track& t = p.tracks[std::size_t(track)];
    bool changed = false;
    if (op == 4) {
        add_note(t, key, beat, value);
        changed = true;
    } else if (op >= 0 && op <= 3) {
        changed = change_note(t, op, key, beat, value);
    }
    if (!changed) return DawValue::num(0);
    st.edited();
    return DawValue::num(1);
}

std::string io_error_text(const std::string& name, int err) { return name + ": " + std::strerror(err); }

// Sung syllables of a track of the locked project.
daw_sheet_family_nt::LyricProvider lyric_provider(const daw::Project& p) {
    // The returned function holds a reference to the project, not a copy. It must be used up while
    // the engine lock is still held, as the layout and MusicXML calls here do, and must not be
    // stored.
    return [&p](std::size_t track) { return daw_sheet_family_nt::track_lyric_syllables(p, track); };
}

// The last layout asked for, and the last previews drawn, both keyed on the
// project's edit counters so that any edit makes them stale.
struct SheetCaches {
    std::string layout_key;
    // Shared so that a caller can go on reading its layout after the lock is released, even when a
    // later call puts another one in the cache.
    std::shared_ptr<const daw_sheet_family_nt::SheetLayout> layout;
    // Pairs of key and finished reply, oldest first. An empty reply is stored too and stands for a
    // score with nothing to print.
    std::vector<std::pair<std::string, std::vector<DawValue>>> previews;
    std::uint64_t preview_counter = 0;
};

// The keys hold edit counters and options but nothing that tells one project from another, so a
// replaced project has to clear the caches outright. Assigning a fresh value keeps the part in
// place, so sheet_caches does not register this hook a second time.
void forget_sheet_caches(DawState& st) { st.part<SheetCaches>() = SheetCaches{}; }

SheetCaches& sheet_caches(DawState& st) {
    // The test has to come before part(), which creates the entry: only the first use finds none,
    // and that is when the hook is added.
    if (!st.find_part<SheetCaches>()) st.on_project_replaced.push_back(&forget_sheet_caches);
    return st.part<SheetCaches>();
}

// Takes the engine lock itself, and both callers enter without holding it. The layout is made
// under the lock because it reads the project throughout; on a matching key the stored one is
// returned and no layout work is done.
std::shared_ptr<const daw_sheet_family_nt::SheetLayout> cached_sheet_layout(DawState& st, const std::string& options_text) {
    SheetCaches& c = sheet_caches(st);
    auto guard = st.lock();
    // Two counters joined by a dot, then the options text, for example 12.40 and a bar before the
    // options. The separators keep counters 1 and 240 from reading the same as 12 and 40.
    std::string key = std::to_string(st.revision) + "." + std::to_string(st.engine().revision) + "|" + options_text;
    if (c.layout && c.layout_key == key) return c.layout;
    const daw::Project& p = st.engine().project;
    if (past_longest_song(p)) {
        st.status = "Sheet music: " + std::string(daw::kSongTooLong);
        // An empty layout stands in for a song that is too long. Callers need no extra case:
        // sheet_geo finds no such page and sheet_png finds no parts, so both reply with an empty
        // list while the status gives the reason.
        c.layout = std::make_shared<const daw_sheet_family_nt::SheetLayout>();
    } else {
        c.layout = std::make_shared<const daw_sheet_family_nt::SheetLayout>(daw_sheet_family_nt::layout_score_pages(
            p, daw_sheet_family_nt::parse_sheet_options(options_text), lyric_provider(p)));
    }
    c.layout_key = std::move(key);
    return c.layout;
}

// Gives the positions of staves and note heads on one page as a flat list that is read in order:
// page width and height, the number of staff placements, the placements, the number of heads, then
// the heads. A page past the last gives an empty list.
DawReply sheet_geo(DawState& st, const DawArgs& args) {
    std::string options_text = arg_str(args, 0);
    std::uint64_t page = arg_usize(args, 1);
    auto layout = cached_sheet_layout(st, options_text);
    if (page >= layout->marks.size()) return DawValue::items({});
    bool landscape = daw_sheet_family_nt::parse_sheet_options(options_text).landscape;
    std::vector<DawValue> out{DawValue::num(landscape ? 1400 : 990), DawValue::num(landscape ? 990 : 1400)};
    const daw_sheet_family_nt::PageMarks& m = layout->marks[std::size_t(page)];
    out.push_back(DawValue::num(double(m.staves.size())));
    for (const daw_sheet_family_nt::StaffPlacement& s : m.staves) {
        // Each placement takes eight numbers, and the eighth says how many groups of clef, y and
        // bottom line follow. A placement with two staves therefore takes 8 + 2 * 3 = 14 values.
        // Changing the order or the count here breaks whoever reads the list.
        for (double v : {double(s.track_index), s.start_beat, s.end_beat, s.first_bar_x, s.bar_width, s.top, s.bottom,
                         double(s.staves.size())}) {
            out.push_back(DawValue::num(v));
        }
        for (const daw_sheet_family_nt::PlacedStaff& p : s.staves) {
            out.push_back(DawValue::num(double(p.clef)));
            out.push_back(DawValue::num(p.y));
            out.push_back(DawValue::num(double(p.bottom_diatonic)));
        }
    }
    out.push_back(DawValue::num(double(m.heads.size())));
    for (const daw_sheet_family_nt::HeadPlacement& h : m.heads) {
        for (double v : {double(h.track_index), double(h.key), h.beat, h.x, h.y}) out.push_back(DawValue::num(v));
    }
    return DawValue::items(std::move(out));
}

// The previews' pictures: a private folder of the workstation's, removed
// with it (never a fixed name in the shared temporary folder).
struct SheetPreviewFolder {
    // Kept as a part of its own, apart from SheetCaches, so that clearing the caches for a new
    // project does not delete the folder.
    platform::PrivateTempFolder folder{"tdq_sheet_"};
};

void trim_previews(SheetCaches& c) {
    while (c.previews.size() > 8) c.previews.erase(c.previews.begin());
}

// Draws one page to a PNG file and replies with its numbers and path. The engine lock is held only
// to read the revision and, inside cached_sheet_layout, for the layout; the slow drawing runs
// without it. Failures to draw are not cached, so the next call tries again.
DawReply sheet_png(DawState& st, const DawArgs& args) {
    std::string options_text = arg_str(args, 0), fonts = arg_str(args, 1);
    std::uint64_t page = arg_usize(args, 2);
    std::uint32_t width = has_arg(args, 3) ? platform::saturate_u32(std::clamp(arg_f64(args, 3), 200.0, 3200.0)) : 200;
    SheetCaches& c = sheet_caches(st);
    std::uint64_t revision = 0;
    {
        auto guard = st.lock();
        revision = st.engine().revision;
    }
    std::string key = std::to_string(st.revision) + "." + std::to_string(revision) + "|" + options_text + "|" + fonts +
                      "|" + std::to_string(page) + "|" + std::to_string(width);
    for (const auto& [k, v] : c.previews) {
        if (k == key) return DawValue::items(v);
    }
    auto layout = cached_sheet_layout(st, options_text);
    if (layout->part_count == 0 || layout->pages.empty()) {
        c.previews.emplace_back(key, std::vector<DawValue>{});
        trim_previews(c);
        return DawValue::items({});
    }
    // A page past the end shows the last one, so a preview left on page 5 still draws after the
    // score shrinks to 3 pages. This differs from sheet_geo, which replies with nothing.
    std::size_t p = std::size_t(std::min<std::uint64_t>(page, layout->pages.size() - 1));
    bool landscape = daw_sheet_family_nt::parse_sheet_options(options_text).landscape;
    std::string svg = daw_sheet_family_nt::svg_document(layout->pages[p], landscape, "");
    // The path stays the same when a page is drawn again, so the reply carries this count as a
    // sign that the file has new contents.
    ++c.preview_counter;
    const platform::PrivateTempFolder& folder = st.part<SheetPreviewFolder>().folder;
    if (folder.path().empty()) {
        st.status = "Sheet music: " + std::generic_category().message(folder.error());
        return DawValue::items({});
    }
    std::string path = folder.file("p" + std::to_string(p) + ".png");
    auto drawn = daw_sheet_family_nt::rasterize_page(svg, width, fonts, path);
    if (auto* err = std::get_if<std::string>(&drawn)) {
        st.status = "Sheet music: " + *err;
        return DawValue::items({});
    }
    const auto& size = std::get<daw_sheet_family_nt::RasterSize>(drawn);
    std::vector<DawValue> out{DawValue::num(double(layout->pages.size())), DawValue::num(double(layout->bar_count)),
                              DawValue::num(double(layout->part_count)), DawValue::num(size.width),
                              DawValue::num(size.height), DawValue::num(double(c.preview_counter)), DawValue::str(path)};
    // The file name depends on the page index alone, so drawing page 0 at another width overwrites
    // the same p0.png. Older replies that name this path would now describe the wrong picture and
    // are dropped. Element 6 is the path in the list built above; the size test passes over the
    // empty replies.
    std::erase_if(c.previews, [&](const auto& e) {
        return e.second.size() >= 7 && e.second[6].kind == DawValue::Text && e.second[6].text == path;
    });
    c.previews.emplace_back(key, out);
    trim_previews(c);
    return DawValue::items(std::move(out));
}

// Writes the SVG pages and a printable HTML page, plus MusicXML, a PDF and one PDF per track when
// the formats text asks for them. It replies with the names written. A failed PDF does not fail
// the command: the names so far are still returned and the status tells what went wrong.
DawReply sheet_write(DawState& st, const DawArgs& args) {
    std::string folder = arg_str(args, 0), name = arg_str(args, 1), options_text = arg_str(args, 2);
    std::string fonts = arg_str(args, 3), formats = arg_str(args, 4);
    daw_sheet_family_nt::SheetOptions options = daw_sheet_family_nt::parse_sheet_options(options_text);
    daw_sheet_family_nt::SheetLayout layout;
    std::string project_name;
    {
        auto guard = st.lock();
        const daw::Project& p = st.engine().project;
        if (past_longest_song(p)) return DawReply::fail(std::string(daw::kSongTooLong));
        layout = daw_sheet_family_nt::layout_score_pages(p, options, lyric_provider(p));
        project_name = p.name;
    }
    if (layout.part_count == 0) {
        st.status = "Sheet music: no tracks with notes in that range";
        return DawValue::items({});
    }
    // A file-system failure ends the command naming the file; the files
    // written before it stay.
    std::filesystem::path dir(folder);
    if (auto e = make_export_folder(folder)) return DawReply::fail(*e);
    std::string style = daw_sheet_family_nt::font_css_from_folder(fonts);
    std::string title = options.title.empty() ? name : options.title;
    std::vector<DawValue> written;
    for (std::size_t i = 0; i < layout.pages.size(); ++i) {
        // A single page is named plainly, such as Song.svg; with more, the pages are numbered from
        // 1, as Song_p1.svg and Song_p2.svg.
        std::string file = layout.pages.size() == 1 ? name + ".svg" : name + "_p" + std::to_string(i + 1) + ".svg";
        if (auto e = write_export_file(dir, file, daw_sheet_family_nt::svg_document(layout.pages[i], options.landscape, style)))
            return DawReply::fail(*e);
        written.push_back(DawValue::str(file));
    }
    std::string html = name + ".html";
    if (auto e = write_export_file(dir, html, daw_sheet_family_nt::print_page_html(title, layout.pages, options.landscape, style)))
        return DawReply::fail(*e);
    written.push_back(DawValue::str(html));
    // Formats are found as substrings, so a text such as pdf,parts turns on both and the separator
    // does not matter.
    if (formats.find("xml") != std::string::npos) {
        daw_sheet_family_nt::MusicXmlScore score;
        {
            auto guard = st.lock();
            score = daw_sheet_family_nt::write_musicxml(st.engine().project, options, lyric_provider(st.engine().project));
        }
        if (score.parts > 0) {
            if (auto e = write_export_file(dir, name + ".musicxml", score.text)) return DawReply::fail(*e);
            written.push_back(DawValue::str(name + ".musicxml"));
        }
    }
    std::string pdf_error;
    if (formats.find("pdf") != std::string::npos) {
        // The PDF is printed from the HTML file just written, so that file has to be on disk
        // first.
        pdf_error = daw_sheet_family_nt::print_html_to_pdf(dir / html, dir / (name + ".pdf"));
        if (pdf_error.empty()) written.push_back(DawValue::str(name + ".pdf"));
    }
    if (formats.find("parts") != std::string::npos && pdf_error.empty()) {
        std::vector<std::uint64_t> list = options.tracks;
        // No chosen tracks means the whole project, so each track index is listed; tracks without
        // notes are dropped below, when their layout has no parts.
        if (list.empty()) {
            auto guard = st.lock();
            for (std::size_t i = 0; i < st.engine().project.tracks.size(); ++i) list.push_back(i);
        }
        for (std::uint64_t index : list) {
            daw_sheet_family_nt::SheetLayout part;
            std::string track_name;
            daw_sheet_family_nt::SheetOptions one = options;
            {
                auto guard = st.lock();
                const daw::Project& p = st.engine().project;
                // The lock is released between parts, so the track list may have become shorter
                // since the indexes were gathered. Each index is checked again under the lock that
                // reads it.
                if (index >= p.tracks.size()) continue;
                track_name = p.tracks[std::size_t(index)].name;
                one.tracks = {index};
                one.title = title + " - " + track_name;
                part = daw_sheet_family_nt::layout_score_pages(p, one, lyric_provider(p));
            }
            if (part.part_count == 0) continue;
            std::filesystem::path hidden = dir / ("." + name + "_part" + std::to_string(index) + ".html");
            std::string page = daw_sheet_family_nt::print_page_html(one.title, part.pages, options.landscape, style);
            std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(page.data()), page.size());
            if (int err = platform::write_file_atomic(hidden.string(), bytes); err != 0)
                return DawReply::fail(io_error_text(hidden.string(), err));
            std::string pdf = name + " - " + daw::sanitize_file_name(track_name) + ".pdf";
            pdf_error = daw_sheet_family_nt::print_html_to_pdf(hidden, dir / pdf);
            std::error_code ec;
            // The page was only needed for printing, so it is removed whether or not the print
            // worked, before the error ends the loop. A failure to remove it is ignored.
            std::filesystem::remove(hidden, ec);
            if (!pdf_error.empty()) break;
            written.push_back(DawValue::str(pdf));
        }
    }
    if (!pdf_error.empty()) {
        st.status = "Sheet music written, but the PDF failed: " + pdf_error;
    } else {
        st.status = "Sheet music: " + std::to_string(layout.bar_count) + " bar(s), " + std::to_string(layout.part_count) +
                    " track(s), " + std::to_string(layout.pages.size()) + " page(s) in " + folder;
    }
    return DawValue::items(std::move(written));
}

// An empty string is the reply when no MuseScore is found.
DawReply sheet_musescore_find() {
    auto exe = daw_sheet_family_nt::find_musescore(platform::process_environment());
    return DawValue::str(exe ? exe->string() : std::string());
}

DawReply sheet_musescore_open(DawState& st, const DawArgs& args) {
    std::string path = arg_str(args, 0);
    daw_sheet_family_nt::MuseScoreOpen r = daw_sheet_family_nt::open_in_musescore(path);
    switch (r.outcome) {
        case daw_sheet_family_nt::MuseScoreOutcome::file_missing:
            st.status = "MuseScore: " + path + " does not exist";
            return DawValue::num(0);
        case daw_sheet_family_nt::MuseScoreOutcome::not_found:
            st.status = "MuseScore was not found on this computer; open the .mxl in it yourself (https://musescore.org)";
            return DawValue::num(0);
        case daw_sheet_family_nt::MuseScoreOutcome::start_failed:
            st.status = r.error;
            return DawValue::num(0);
        // Every outcome not named above is reported as opened, so a new kind of failure needs its
        // own case.
        default:
            st.status = "Opened in MuseScore";
            return DawValue::num(1);
    }
}

// Writes the score both as plain MusicXML and as a compressed container made from the same text.
// The text is made under the lock and the files are written after it.
DawReply sheet_xml(DawState& st, const DawArgs& args) {
    std::string folder = arg_str(args, 0), name = arg_str(args, 1);
    daw_sheet_family_nt::SheetOptions options = daw_sheet_family_nt::parse_sheet_options(arg_str(args, 2));
    daw_sheet_family_nt::MusicXmlScore score;
    {
        auto guard = st.lock();
        if (past_longest_song(st.engine().project)) return DawReply::fail(std::string(daw::kSongTooLong));
        score = daw_sheet_family_nt::write_musicxml(st.engine().project, options, lyric_provider(st.engine().project));
    }
    if (score.parts == 0) {
        st.status = "MusicXML: no notes in that range";
        return DawValue::items({});
    }
    std::string xml_name = name + ".musicxml", mxl_name = name + ".mxl";
    const std::filesystem::path dir(folder);
    // Each step runs only if the ones before it succeeded, so the first error is the one reported.
    // If the second file fails, the first stays on disk.
    std::optional<std::string> e = make_export_folder(folder);
    if (!e) e = write_export_file(dir, xml_name, score.text);
    if (!e) e = write_export_file(dir, mxl_name, daw_sheet_family_nt::write_mxl_container(score.text));
    if (e) return DawReply::fail(*e);
    st.status = "MusicXML written: " + xml_name + " and " + mxl_name + " (open either in MuseScore)";
    return DawValue::items({DawValue::str(xml_name), DawValue::str(mxl_name)});
}

}  // namespace

// Has to stay in step with the comparisons in daw_sheet_family, which does not consult this list:
// a name added in one place only is either not listed or not answered.
std::span<const std::string_view> daw_sheet_command_names() {
    static constexpr std::string_view kNames[] = {"daw_sheet_scan",  "daw_sheet_edit",           "daw_sheet_geo",
                                                  "daw_sheet_png",   "daw_sheet_write",          "daw_sheet_xml",
                                                  "daw_sheet_musescore_find", "daw_sheet_musescore_open"};
    return kNames;
}

DawReply daw_sheet_family(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_sheet_scan") return sheet_scan(st);
    if (name == "daw_sheet_edit") return sheet_edit(st, args);
    if (name == "daw_sheet_xml") return sheet_xml(st, args);
    if (name == "daw_sheet_geo") return sheet_geo(st, args);
    if (name == "daw_sheet_png") return sheet_png(st, args);
    if (name == "daw_sheet_write") return sheet_write(st, args);
    if (name == "daw_sheet_musescore_find") return sheet_musescore_find();
    if (name == "daw_sheet_musescore_open") return sheet_musescore_open(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
