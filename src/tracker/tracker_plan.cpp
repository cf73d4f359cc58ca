/*
 * Turns a project into one tracker module record, planning samples first and rendering only once
 * the plan fits the format. export_tracker collects audible tracks as note events or audio
 * regions, plans samples for them, and tightens a shared budget round by round until sample and
 * instrument counts are within the limits. The sounds are then rendered, normalised, built into
 * instruments and placed on rows. Track indices tie tracks, plans and budget together, so folding
 * tracks has to come before leaving any out. The text parsers beside it fall back to defaults on
 * bad values.
 */
#include "tracker/tracker_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstdio>
#include <set>

#include "daw/engine/engine.h"
#include "tracker/tracker_import.h"
#include "tracker/tracker_plan_detail.h"
#include "daw/project/doc_lists.h"
#include "daw/project/model.h"
#include "platform/number_cast.h"
#include "seqhelp/clip_measures.h"
#include "text/ascii_trim.h"

namespace tovu::daw::tracker {

namespace detail {

// The values follow the field order of FormatLimits. Where the last flag is false, export_tracker
// counts every sample as one instrument and starts at root step 255. The return after the switch
// serves a value outside the enum.
FormatLimits format_limits(TrackerFormat f) {
    switch (f) {
        case TrackerFormat::Mod: return {31, 31, 1, 32, 201, false};
        case TrackerFormat::S3m: return {99, 99, 1, 32, 201, false};
        case TrackerFormat::Xm: return {2048, 128, 16, 32, 200, true};
        case TrackerFormat::It: return {99, 99, 120, 64, 200, true};
        case TrackerFormat::Mptm: return {240, 240, 120, 64, 200, true};
    }
    return {99, 99, 120, 64, 200, true};
}

std::string format_caps(TrackerFormat f) {
    std::string s(tracker_format_ext(f));
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// At 4 rows per beat, beat 1.3 is 5.2 and lands on row 5, while beat 1.375 is 5.5 and lands on row
// 6.
std::uint64_t beat_row(double beat, std::uint32_t rows_per_beat) {
    return platform::saturate_u64(std::round(beat * static_cast<double>(rows_per_beat)));
}

namespace {

// strong_order keeps this a valid sort order even if a start is NaN, where a plain less-than would
// not. Equal starts fall back to the key, so a chord comes out lowest key first.
bool event_before(const NoteEvent& a, const NoteEvent& b) {
    const auto o = std::strong_order(a.start, b.start);
    if (o != 0) return o < 0;
    return a.key < b.key;
}

// Unrolls a clip into events in song beats. A loop counts only when it is at least 0.25 beats long
// and shorter than the clip. Length 10 with loop 4 gives 3 passes at offsets 0, 4 and 8, the last
// with a window of 2 beats. Passes stop at 4096, which bounds a tiny loop in a huge clip.
void gather_clip_events(const Clip& clip, std::vector<NoteEvent>& out) {
    double window_len = clip.len;
    std::uint64_t passes = 1;
    const bool loops = clip.loop_len >= 0.25 && clip.loop_len < clip.len;
    if (loops) passes = std::min<std::uint64_t>(platform::saturate_u64(std::ceil(clip.len / clip.loop_len)), 4096);
    for (std::uint64_t p = 0; p < passes; ++p) {
        double offset = 0.0;
        if (loops) {
            offset = static_cast<double>(p) * clip.loop_len;
            window_len = std::min(clip.loop_len, clip.len - offset);
        }
        for (const Note& n : clip.notes) {
            // Written as a negated test so that a NaN start is dropped too. Notes past the window
            // belong to no pass, and keys from 120 up never become events.
            if (!(n.start < window_len) || n.key >= 120) continue;
            NoteEvent ev;
            ev.start = clip.start + offset + n.start;
            // A note is cut at the end of its window: length 3 starting at 3 in a 4-beat loop
            // lasts 1 beat. No event is shorter than 0.02 beats.
            ev.end = ev.start + std::max(std::min(n.len, window_len - n.start), 0.02);
            ev.velocity = n.vel;
            ev.key = n.key;
            out.push_back(ev);
        }
    }
}

std::size_t distinct_keys(const std::vector<NoteEvent>& events) {
    std::set<std::uint8_t> keys;
    for (const NoteEvent& e : events) keys.insert(e.key);
    return keys.size();
}

// merge_same_sounds compares this text, so everything that shapes the rendered sound has to be in
// it. A setting missing here would let two different tracks fold into one and play the first one's
// samples.
std::string sound_key(const Track& t) {
    std::string k = t.instrument_kind + '\n' + t.patch + '\n';
    if (t.instrument) {
        for (const OwnedParam& p : t.instrument->params_owned()) k += p.name + '=' + std::to_string(p.value) + ';';
        k += '\n' + t.instrument->query("config") + '\n';
    }
    std::vector<FxDoc> fx;
    fx_slots_to_docs(t.effects, fx);
    for (const FxDoc& d : fx) {
        k += d.name + ':' + d.source + ':' + d.config + ':';
        for (const auto& [n, v] : d.params) k += n + '=' + std::to_string(v) + ';';
        k += '\n';
    }
    return k + std::to_string(t.level) + ' ' + std::to_string(t.pan);
}

}  // namespace

// Slicer tracks stay apart because their gates and chokes are lists per event, which would no
// longer line up once events are added and sorted. Audio tracks have regions instead of events.
bool merge_same_sounds(std::vector<ExportTrack>& tracks) {
    bool merged = false;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        ExportTrack& keep = tracks[i];
        if (keep.kind != ExportKind::Pitched && keep.kind != ExportKind::Drums) continue;
        // Going backwards lets erase remove a track without skipping its neighbour. Since j stays
        // above i, the reference to the kept track remains valid.
        for (std::size_t j = tracks.size(); j-- > i + 1;) {
            const ExportTrack& other = tracks[j];
            if (other.kind != keep.kind || other.sound != keep.sound) continue;
            keep.events.insert(keep.events.end(), other.events.begin(), other.events.end());
            tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(j));
            merged = true;
        }
        // Appended events are out of time order. The stable sort puts the kept track's own event
        // first where start and key are equal.
        std::stable_sort(keep.events.begin(), keep.events.end(), event_before);
    }
    return merged;
}

std::vector<ExportTrack> collect_export_tracks(Project& p) {
    const bool any_solo = std::any_of(p.tracks.begin(), p.tracks.end(), [](const Track& t) { return t.solo; });
    std::vector<ExportTrack> out;
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        Track& t = p.tracks[i];
        if (!seqhelp::track_audible(t, any_solo) || t.clips.empty()) continue;
        ExportTrack et;
        et.name = t.name;
        // Skipped tracks make the output shorter than the project's list, so the position in the
        // project has to be stored to find the track again.
        et.track_index = i;
        et.pan = t.pan;
        et.level = t.level;
        if (t.is_audio) {
            for (const Clip& c : t.clips)
                if (c.is_audio()) et.audio_regions.push_back({c.start, c.start + c.len});
            if (et.audio_regions.empty()) continue;
            et.kind = ExportKind::Audio;
            et.level = 1.0f;
            out.push_back(std::move(et));
            continue;
        }
        for (const Clip& c : t.clips)
            if (!c.is_audio()) gather_clip_events(c, et.events);
        // Sorted before the slicer step, whose per-event lists would fall out of step with the
        // events if they were sorted afterwards.
        std::sort(et.events.begin(), et.events.end(), event_before);
        if (et.events.empty() || !t.instrument) continue;
        et.sound = sound_key(t);
        if (t.instrument_kind == "drums") {
            et.kind = ExportKind::Drums;
        } else if (t.instrument_kind == "voice") {
            et.kind = ExportKind::Pitched;
        } else if (t.instrument_kind == "slicer") {
            et.kind = ExportKind::Slicer;
            rekey_slicer_track(et, *t.instrument);
            if (et.events.empty()) continue;
        } else {
            // An instrument of no special kind counts as a drum kit only when the track's name
            // says so and fewer than 25 different keys are played. With 25 or more it is pitched,
            // whatever its name.
            et.kind = classify_drum_name(t.name) && distinct_keys(et.events) < 25 ? ExportKind::Drums
                                                                                  : ExportKind::Pitched;
        }
        out.push_back(std::move(et));
    }
    return out;
}

}  // namespace detail

namespace {

// The whole text must be the number: "6" gives 6, while "6x", " 6" and an empty text give nothing.
std::optional<long long> whole_number(std::string_view v) {
    long long n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc{} || p != v.data() + v.size()) return std::nullopt;
    return n;
}

std::string plain_number(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, p) : std::string("0");
}

// Counts track by track, rounding up, since no instrument is shared between tracks. With 16
// samples per instrument, a track of 17 sources takes (17 + 15) / 16 = 2, and a track of none
// takes 0.
std::size_t planned_instruments(const std::vector<std::vector<detail::SampleSource>>& plans, const detail::FormatLimits& lim) {
    std::size_t n = 0;
    for (const auto& pl : plans)
        n += lim.instruments ? (pl.size() + lim.per_instrument - 1) / lim.per_instrument : pl.size();
    return n;
}

}  // namespace

// A piece is split at its first "=", so a title may contain more of them but no ";". A bad value
// sets the default instead of keeping an earlier good one: "rpb=8; rpb=5" ends at 4.
TrackerExportOptions parse_tracker_export_options(std::string_view text) {
    TrackerExportOptions o;
    while (true) {
        const std::size_t semi = text.find(';');
        const std::string_view piece = text.substr(0, semi);
        const std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = text::ascii_trim(piece.substr(0, eq));
            const std::string_view value = text::ascii_trim(piece.substr(eq + 1));
            if (key == "title") {
                o.title = std::string(value);
            } else if (key == "roots") {
                const auto n = whole_number(value);
                o.root_step = n && *n >= 1 && *n <= 24 ? static_cast<std::uint8_t>(*n) : 6;
            } else if (key == "rpb") {
                const auto n = whole_number(value);
                o.rows_per_beat = n && (*n == 1 || *n == 2 || *n == 3 || *n == 4 || *n == 6 || *n == 8)
                                      ? static_cast<std::uint32_t>(*n)
                                      : 4;
            } else if (key == "seg") {
                double d = 0.0;
                auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), d);
                // The comparison is false for NaN, which therefore gives 4 beats. Large values
                // pass and are capped at 64.
                const bool ok = ec == std::errc{} && p == value.data() + value.size() && d >= 0.5;
                o.segment_beats = ok ? std::min(d, 64.0) : 4.0;
            }
        }
        if (semi == std::string_view::npos) break;
        text.remove_prefix(semi + 1);
    }
    return o;
}

std::vector<TrackerFormat> parse_tracker_formats(std::string_view text) {
    std::vector<TrackerFormat> out;
    while (true) {
        const std::size_t comma = text.find(',');
        if (auto f = tracker_format_from_ext(text.substr(0, comma))) out.push_back(*f);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

std::string tracker_key_name(int key) {
    static constexpr const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int k = std::clamp(key, 0, 127);
    return std::string(kNames[k % 12]) + std::to_string(k / 12 - 1);
}

std::string tracker_export_line(const TrackerExport& e, TrackerFormat f) {
    std::string line = detail::format_caps(f) + ": " + tracker_export_summary(e);
    if (!e.report.empty()) {
        line += " - ";
        for (std::size_t i = 0; i < e.report.size(); ++i) {
            if (i) line += "; ";
            line += e.report[i];
        }
    }
    return line;
}

TrackerExport export_tracker(TrackerExportEngine& ex, TrackerFormat format, const TrackerExportOptions& options) {
    Project& p = ex.engine.project;
    const detail::FormatLimits lim = detail::format_limits(format);
    TrackerExport e;
    e.title = options.title.empty() ? p.name : options.title;
    e.rows_per_beat = std::max<std::uint32_t>(options.rows_per_beat, 1);

    std::vector<detail::ExportTrack> tracks = detail::collect_export_tracks(p);

    detail::Budget b;
    // Formats without instruments start at the widest step, so neither of the step cuts below
    // applies to them.
    b.step = lim.instruments ? options.root_step : 255;
    b.segment = options.segment_beats;
    std::vector<std::vector<detail::SampleSource>> plans;
    while (true) {
        plans.clear();
        std::size_t samples = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            plans.push_back(detail::plan_track_samples(tracks[i], i, b));
            samples += plans.back().size();
        }
        if (samples <= lim.max_samples && planned_instruments(plans, lim) <= lim.max_instruments) break;
        // Cutting goes on until the plan fits: a module over its format's
        // limits would not open. Every cut below moves towards a plan with
        // fewer samples, and leaving out every track always fits.
        bool long_region = false;
        for (const detail::ExportTrack& t : tracks)
            for (const auto& [s, en] : t.audio_regions)
                if (en - s > b.segment) long_region = true;
        // Longer segments save samples only while some region is longer than one segment. From 4
        // beats the rounds go 8, 16, 32, 64.
        if (long_region && b.segment < 64.0) {
            b.segment *= 2.0;
        } else if (b.step < 12) {
            b.step = 12;
        } else if (b.step != 255) {
            b.step = 255;
        } else if (!b.kit_limit && detail::merge_same_sounds(tracks)) {
            // Tracks that play one sound (an imported module's instrument on
            // several channels) need its samples once; folding them loses no
            // note, so it comes before the cuts that do.
        } else if (!b.kit_limit || *b.kit_limit > 4) {
            if (!b.kit_limit) {
                // The most keys any kit uses, less one; at least 4.
                std::size_t k = 0;
                for (const detail::ExportTrack& t : tracks)
                    if (t.kind == detail::ExportKind::Drums || t.kind == detail::ExportKind::Slicer)
                        k = std::max(k, kept_kit_keys(t, std::nullopt).size());
                // If the largest kit uses 10 keys, the limit starts at 9 and drops by one a round
                // down to 4. Without any kit it starts at 4, so a single round is spent here.
                b.kit_limit = static_cast<std::uint32_t>(std::max<std::size_t>(k > 0 ? k - 1 : 0, 4));
            } else {
                --*b.kit_limit;
            }
        } else {
            // Tracks go from last to first. left_out holds indices, so the track list must not
            // change any more; merging is tried only while kit_limit is unset, which guarantees
            // that.
            std::optional<std::size_t> drop;
            for (std::size_t i = tracks.size(); i-- > 0;)
                if (!b.left_out.count(i)) {
                    drop = i;
                    break;
                }
            if (!drop) break;
            b.left_out.insert(*drop);
            e.report.push_back("left out \"" + tracks[*drop].name + "\" (" + detail::format_caps(format) +
                               " has no room for more samples)");
        }
    }

    if (lim.instruments && b.step != options.root_step) {
        if (b.step == 255)
            e.report.push_back("one sampled pitch per instrument (the format's limits)");
        else
            e.report.push_back("a sample every " + std::to_string(b.step) + " semitones (the format's limits)");
    }
    const bool has_audio =
        std::any_of(tracks.begin(), tracks.end(), [](const detail::ExportTrack& t) { return t.kind == detail::ExportKind::Audio; });
    if (b.segment != options.segment_beats && has_audio)
        e.report.push_back("audio cut into " + plain_number(b.segment) + " beat segments (the format's limits)");
    if (b.kit_limit) {
        e.report.push_back("drum kits keep their " + std::to_string(*b.kit_limit) +
                           " most used sounds; the others play the nearest");
        detail::lost_slices_report(tracks, b, e.report);
    }

    std::vector<std::vector<float>> data;
    // The plans match the tracks by index here, because each change to the track list goes back
    // through the loop and plans anew. Rendering gives every sample its float buffer, normalising
    // needs both lists, and placing comes last because it works on the finished tracks and
    // instruments.
    detail::render_samples(ex, tracks, plans, format, e.samples, data);
    detail::normalise_samples(e.samples, data);
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (!b.left_out.count(i)) detail::build_instruments(tracks[i], format, e.samples, e.instruments);
    detail::place_and_write(tracks, format, p, e);
    return e;
}

}  // namespace tovu::daw::tracker
