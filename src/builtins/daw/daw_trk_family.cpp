/*
 * Shows the project's notes as a tracker grid, edits single cells of it, and exports it as tracker
 * modules or printable sheets. trk_builtins checks the name and, except for the module export,
 * hands the command a TrackerView from trk_view, which is rebuilt when the edit revision has
 * moved. Commands read that view without the lock and take the lock only to reach the project
 * itself. A cell edit goes through the clip and note indices stored in the view's events, then
 * reports an edit so the next command sees a new view.
 */
#include "builtins/daw/daw_trk_family.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_value_lists.h"
#include "daw/engine/engine_load.h"
#include "tracker/tracker_export.h"
#include "tracker/tracker_plan.h"
#include "notation/pdf_print.h"
#include "notation/score_fonts.h"
#include "notation/sheet_pages.h"
#include "notation/tracker_sheet.h"
#include "daw/project/convert.h"
#include "daw/project/tracker_view.h"
#include "platform/atomic_file.h"

namespace tovu::runtime {

namespace {

constexpr std::string_view kDawTrkFamilyNames[] = {"daw_trk_length", "daw_trk_channels", "daw_trk_page", "daw_trk_ring",
                                       "daw_trk_set", "daw_trk_export", "daw_trk_pdf"};

// The view of the project as of an edit revision; rebuilt by the first
// command after any edit and shared by reference, so a command keeps the
// view it started with.
struct TrkViewCache {
    // Null until the first command builds a view, which is why the revision alone does not decide
    // whether the cache is valid.
    std::shared_ptr<const daw::TrackerView> view;
    std::uint64_t revision = 0;
};

std::shared_ptr<const daw::TrackerView> trk_view(DawState& st) {
    TrkViewCache& cache = st.part<TrkViewCache>();
    if (cache.view && cache.revision == st.revision) return cache.view;
    // The tracks may change while they are read, so the view is built under the lock; afterwards
    // it is constant and needs none.
    auto lock = st.lock();
    auto view = std::make_shared<const daw::TrackerView>(daw::tracker_channels(st.engine().project.tracks));
    lock.unlock();
    cache.view = view;
    cache.revision = st.revision;
    return view;
}

// Gives three numbers per cell: key, velocity from 0 to 127, and state. Rows are capped at 256 and
// columns at 64, so one answer holds at most 49152 numbers.
DawReply trk_page(const daw::TrackerView& view, const DawArgs& args) {
    const double start = arg_f64(args, 0);
    const std::size_t rows = static_cast<std::size_t>(std::min<std::uint64_t>(arg_usize(args, 1), 256));
    // Rows per beat default to 1 and are held to 1 through 16.
    const double per_beat = args.size() < 3 ? 1.0 : std::clamp(arg_f64(args, 2), 1.0, 16.0);
    const std::uint64_t first = arg_usize(args, 3);
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(arg_usize(args, 4), 64));
    if (rows == 0 || count == 0) return DawValue::items({});
    // A first column near the top of the number range gives SIZE_MAX for each column, because
    // adding i could wrap round to the first channels.
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < count; ++i)
        columns.push_back(first > SIZE_MAX - 64 ? SIZE_MAX : static_cast<std::size_t>(first) + i);
    std::vector<DawValue> out;
    out.reserve(rows * count * 3);
    for (const daw::TrackerGridCell& c : daw::notes_to_tracker_rows(view, start, rows, per_beat, columns)) {
        out.push_back(DawValue::num(c.key));
        // The stored velocity is a fraction: 0.5 becomes 63.5 and is rounded to 64.
        out.push_back(DawValue::num(std::clamp(std::round(c.velocity * 127.0), 0.0, 127.0)));
        out.push_back(DawValue::num(c.state));
    }
    return DawValue::items(std::move(out));
}

// Divides a span of beats into steps and gives, for each, the loudest velocity of the notes of one
// track starting there, over all its channels; 0 means none.
DawReply trk_ring(const daw::TrackerView& view, const DawArgs& args) {
    const std::uint64_t track = arg_usize(args, 0);
    const double from = arg_f64(args, 1);
    // The span is at least a quarter beat, which also keeps the division below from dividing by
    // zero.
    const double span = std::max(has_arg(args, 2) ? arg_f64(args, 2) : 0.25, 0.25);
    const std::size_t steps = static_cast<std::size_t>(std::clamp<std::uint64_t>(arg_usize(args, 3), 1, 128));
    std::vector<double> ring(steps, 0.0);
    for (const daw::TrackerChannel& ch : view.channels) {
        if (ch.track != track) continue;
        // Skips the events that ended before the span by binary search. This needs each channel's
        // events ordered by end, and the loop's early stop needs them ordered by start.
        auto it = std::partition_point(ch.events.begin(), ch.events.end(),
                                       [&](const daw::TrackerEvent& e) { return !(e.end > from - 1e-9); });
        for (; it != ch.events.end() && it->start < from + span; ++it) {
            // A note still sounding from before the span is left out, as only starts count.
            if (it->start < from - 1e-9) continue;
            // With from 4, a span of 1 and 16 steps, a start at 4.5 falls in step 8. A start a
            // hair before from truncates to step 0 and is kept.
            const double step = std::trunc((it->start - from) / span * static_cast<double>(steps));
            if (step >= 0 && step < static_cast<double>(steps)) {
                double& v = ring[static_cast<std::size_t>(step)];
                v = std::max(v, static_cast<double>(it->velocity));
            }
        }
    }
    return DawValue::items(floats_into_values(ring));
}

// Clears the notes starting in a cell and, for a key from 0 to 127, puts a new one there. The
// answer is 1 when an edit was made and 0 otherwise.
DawReply trk_set(DawState& st, const daw::TrackerView& view, const DawArgs& args) {
    const std::uint64_t channel = arg_usize(args, 0);
    if (channel >= view.channels.size()) return DawValue::num(0);
    const daw::TrackerChannel& ch = view.channels[channel];
    const double beat = arg_f64(args, 1);
    // A positive argument 5 wins over argument 2, which is raised to at least 0.01. The same
    // length serves as the range to clear and as the new note's length.
    const double length = has_arg(args, 5) && arg_f64(args, 5) > 0 ? arg_f64(args, 5) : std::max(arg_f64(args, 2), 0.01);
    const double key = std::trunc(arg_f64(args, 3));
    const double velocity = arg_f64(args, 4);

    auto lock = st.lock();
    daw::Project& p = st.engine().project;
    // The view was built earlier, so its track index is checked against the project as it is now.
    if (ch.track >= p.tracks.size() || p.tracks[ch.track].is_audio) return DawValue::num(0);
    daw::Track& track = p.tracks[ch.track];
    std::vector<std::pair<std::uint32_t, std::int64_t>> pairs;
    // Collects the clip and note index of each event starting in the range, with a small tolerance
    // at both ends so that rounding does not miss the cell's own note or take the next cell's.
    // Events with a negative note index are passed over.
    for (const daw::TrackerEvent& e : ch.events)
        if (e.note >= 0 && e.start >= beat - 1e-6 && e.start < beat + length - 1e-6) pairs.push_back({e.clip, e.note});
    std::sort(pairs.begin(), pairs.end());
    // Several events may name the same note; erasing it twice would take the following note along.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    // Goes from the highest index down, because each erase shifts the later notes: removing note 2
    // before note 5 would leave 5 pointing at the former note 6.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        if (it->first >= track.clips.size()) continue;
        daw::Clip& clip = track.clips[it->first];
        if (clip.is_audio() || static_cast<std::size_t>(it->second) >= clip.notes.size()) continue;
        clip.notes.erase(clip.notes.begin() + it->second);
    }
    // A key outside 0 to 127 only clears; when nothing was there, no edit is reported.
    if (key < 0 || key > 127) {
        if (pairs.empty()) return DawValue::num(0);
    } else {
        std::optional<std::size_t> at = midi_clip_at_beat(track.clips, beat);
        if (!at) {
            // No MIDI clip covers the beat, so a four-beat clip is made at the start of its group
            // of four: beat 9.5 gives a clip starting at 8.
            track.clips.push_back(daw::clip_new("Pattern", std::floor(beat / 4.0) * 4.0, 4.0));
            at = track.clips.size() - 1;
        }
        daw::Clip& clip = track.clips[*at];
        double pos = beat - clip.start;
        // In a looped clip the note goes into the part that repeats: 5.5 beats into a clip with a
        // loop of 4 becomes 1.5. Such a note then sounds in the other passes too.
        if (clip.loop_len >= 0.25 && clip.loop_len < clip.len) pos = std::fmod(pos, clip.loop_len);
        daw::Note n;
        n.start = pos;
        n.len = length;
        n.key = static_cast<std::uint8_t>(key);
        // Velocity 0 is raised to 0.02, so it does not act as an erase; clearing a cell is done
        // through the key.
        n.vel = static_cast<float>(std::clamp(velocity / 127.0, 0.02, 1.0));
        n.pan = 0.0f;
        n.cutoff = 0.5f;
        n.reso = 0.5f;
        clip.notes.push_back(std::move(n));
    }
    st.edited();
    lock.unlock();
    return DawValue::num(1);
}

// Modules are planned and rendered on a private engine built from a copy of
// the project, so playback goes on while the samples render.
DawReply trk_export(DawState& st, const DawArgs& args) {
    const std::string folder = arg_str(args, 0), name = arg_str(args, 1), format_text = arg_str(args, 2);
    const std::vector<daw::tracker::TrackerFormat> formats = daw::tracker::parse_tracker_formats(format_text);
    const daw::tracker::TrackerExportOptions options = daw::tracker::parse_tracker_export_options(arg_str(args, 3));
    // Returns before the project is copied or a folder is made.
    if (formats.empty()) return DawValue::items({});
    daw::ProjectDoc doc;
    {
        auto lock = st.lock();
        // The lock covers only this copy, as rendering takes far longer.
        doc = daw::project_to_doc(st.engine().project);
    }
    // A project that was never saved has no folder to resolve relative files against.
    const std::optional<std::string> base =
        st.project_path.empty() ? std::nullopt : daw::project_base_folder(st.project_path);
    daw::AudioCache cache = st.audio_cache;
    daw::DawEngine engine = daw::build_offline_engine(st.sample_rate(), doc, base, cache);
    daw::tracker::TrackerExportEngine ex{engine, {}, {}};

    const std::filesystem::path dir(folder);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // When creation reports no error but the path is still no folder, the message is the system's
    // text for ENOTDIR.
    if (ec || !std::filesystem::is_directory(dir, ec))
        return DawReply::fail(folder + ": " + (ec ? ec.message() : std::strerror(ENOTDIR)));
    std::vector<DawValue> out;
    std::string summary;
    for (daw::tracker::TrackerFormat f : formats) {
        daw::tracker::TrackerExport e = daw::tracker::export_tracker(ex, f, options);
        const std::string file = name + "." + std::string(daw::tracker::tracker_format_ext(f));
        const daw::tracker::WrittenModule m = daw::tracker::write_tracker_module(e, f);
        // A module that was there before is replaced whole or not at all;
        // the modules written before a failure stay.
        const int err = platform::write_file_atomic((dir / file).string(), m.bytes);
        if (err != 0) return DawReply::fail(file + ": " + std::strerror(err));
        // Added before the summary line is made, so the line is built from a report that includes
        // the cut.
        if (m.cut) e.report.push_back(*m.cut);
        if (!summary.empty()) summary += "\n";
        summary += daw::tracker::tracker_export_line(e, f);
        out.push_back(DawValue::str(file));
    }
    // Counted before the summary is appended, so the number covers files only. In the answer the
    // file names come first and the summary is the last item.
    st.status = "Export Tracker: " + std::to_string(out.size()) + " module(s) in " + folder;
    out.push_back(DawValue::str(summary));
    return DawValue::items(std::move(out));
}

// Printable tracker sheets: the HTML print page, and its PDF when asked.
DawReply trk_pdf(DawState& st, const daw::TrackerView& view, const DawArgs& args) {
    std::string folder = arg_str(args, 0), name = arg_str(args, 1), fonts = arg_str(args, 3), outputs = arg_str(args, 4);
    daw::notation::TrackerSheetOptions options = daw::notation::parse_tracker_sheet_options(arg_str(args, 2));
    std::vector<std::string> pages;
    std::string project_name;
    {
        auto lock = st.lock();
        // Both the pages and the name are taken under one lock, so they belong to the same state
        // of the project.
        pages = daw::notation::tracker_svg(st.engine().project, view, options);
        project_name = st.engine().project.name;
    }
    // Nothing to print is no failure: the status says so, the list is empty, and no folder is
    // created.
    if (pages.empty()) {
        st.status = "Export Tracker: nothing to print (no notes in that range)";
        return DawValue::items({});
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        return DawReply::fail(folder + ": " + (ec ? ec.message() : std::strerror(ENOTDIR)));
    }
    std::string style = daw::notation::font_css_from_folder(fonts);
    std::string title = options.title.empty() ? project_name : options.title;
    std::string html = daw::notation::print_page_html(title, pages, options.landscape, style);
    std::filesystem::path dir(folder);
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(html.data()), html.size());
    // The page must be on disk before the PDF step, which prints from that file.
    if (int err = platform::write_file_atomic((dir / (name + ".html")).string(), bytes); err != 0) {
        return DawReply::fail(name + ".html: " + std::strerror(err));
    }
    std::vector<DawValue> out{DawValue::str(name + ".html")};
    // A plain, case-sensitive search, so "html,pdf" asks for the PDF and "PDF" does not.
    if (outputs.find("pdf") != std::string::npos) {
        std::string error = daw::notation::print_html_to_pdf(dir / (name + ".html"), dir / (name + ".pdf"));
        if (!error.empty()) {
            // A failed PDF does not fail the command, since the HTML page is already written: the
            // list names that page alone and the reason goes into the status.
            st.status = "Tracker pages written, but the PDF failed: " + error;
            return DawValue::items(std::move(out));
        }
        out.push_back(DawValue::str(name + ".pdf"));
    }
    st.status = "Export Tracker: " + std::to_string(pages.size()) + " page(s) in " + folder;
    return DawValue::items(std::move(out));
}

}  // namespace

std::span<const std::string_view> trk_command_names() { return kDawTrkFamilyNames; }

DawReply trk_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    // This check matters for the last line below, which treats any name not handled before it as
    // daw_trk_set. A name added to the list needs its own branch, or it would edit notes.
    if (std::find(std::begin(kDawTrkFamilyNames), std::end(kDawTrkFamilyNames), name) == std::end(kDawTrkFamilyNames)) return daw_unknown(name);
    // Handled before trk_view because the export plans from its own copy and would build a view
    // for nothing.
    if (name == "daw_trk_export") return trk_export(st, args);
    const std::shared_ptr<const daw::TrackerView> view = trk_view(st);
    if (name == "daw_trk_length") return DawValue::num(view->length);
    if (name == "daw_trk_channels") {
        std::vector<DawValue> out;
        for (const daw::TrackerChannel& c : view->channels) {
            out.push_back(DawValue::num(c.track));
            out.push_back(DawValue::num(c.lane));
        }
        return DawValue::items(std::move(out));
    }
    if (name == "daw_trk_page") return trk_page(*view, args);
    if (name == "daw_trk_ring") return trk_ring(*view, args);
    if (name == "daw_trk_pdf") return trk_pdf(st, *view, args);
    return trk_set(st, *view, args);
}

}  // namespace tovu::runtime
