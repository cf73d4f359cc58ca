/*
 * Small steps shared by the workstation commands: filtering notes and automation points, turning
 * data into value lists, reading option texts, listing folders, and choosing tracks, keys and
 * tempos. They keep no state between calls. Some edit the vector they are given, others answer a
 * new one. Folder access uses error codes, so a failure shows as an empty or shortened result
 * instead of an exception. Those that take engine or project data do no locking, so the caller
 * must hold the engine lock while passing live data.
 */
#include "lyrics/lyric_script.h"
#include "builtins/daw/daw_steps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "builtins/daw/daw_args.h"
#include "seqhelp/clip_note_steps.h"
#include "seqhelp/note_patterns.h"
#include "seqhelp/result_values.h"
#include "seqhelp/text_value_steps.h"
#include "json/number_text.h"
#include "platform/number_cast.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::runtime {

namespace fs = std::filesystem;

// ---- notes ----

std::vector<std::size_t> notes_in_start_order(std::vector<std::size_t> indices, const std::vector<daw::Note>& notes) {
    // The stable sort keeps notes with equal starts in the order their indices came in. Every
    // index must be valid for the notes given, as none is checked.
    std::stable_sort(indices.begin(), indices.end(),
                     [&](std::size_t x, std::size_t y) { return notes[x].start < notes[y].start; });
    return indices;
}

void keep_notes_starting_before(std::vector<daw::Note>& notes, double cut) {
    // A note starting exactly at the cut goes too. Writing the test as a negated comparison also
    // removes notes whose start is NaN.
    std::erase_if(notes, [cut](const daw::Note& n) { return !(cut > n.start); });
}

void keep_notes_ending_after(std::vector<daw::Note>& notes, double cut) {
    // A note that ends exactly at the cut is removed; one that crosses it stays at full length.
    std::erase_if(notes, [cut](const daw::Note& n) { return !(cut < n.start + n.len); });
}

void drop_notes_ending_by_zero(std::vector<daw::Note>& notes) {
    // The tolerance makes a note left with a sliver from rounding count as ended.
    std::erase_if(notes, [](const daw::Note& n) { return !(n.start + n.len > 1e-9); });
}

std::vector<daw::Note> notes_in_window(const std::vector<daw::Note>& notes, double from, double to,
                                       const std::function<bool(const daw::Note&)>& accept, double offset) {
    std::vector<daw::Note> out;
    for (const daw::Note& n : notes) {
        // The start is inclusive with a little tolerance for rounding and the end is exclusive.
        // The predicate is asked only about notes inside the window, and sees their original
        // start.
        if (n.start >= from - 1e-9 && n.start < to && accept(n)) {
            out.push_back(n);
            out.back().start = n.start - offset;
        }
    }
    return out;
}

std::vector<ArrangeClip> midi_clips_for_arrange(const std::vector<daw::Clip>& clips, double selector) {
    std::vector<ArrangeClip> out;
    // Any negative selector takes all clips; otherwise it is an index, and the chosen clip is
    // still left out when it is audio or has no notes.
    const bool all = selector < 0;
    const std::uint64_t only = platform::saturate_u64(selector);
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const daw::Clip& c = clips[i];
        if (!all && i != only) continue;
        if (c.is_audio() || c.notes.empty()) continue;
        out.push_back({c.name, c.notes, c.start, c.len});
    }
    return out;
}

std::vector<std::uint8_t> distinct_note_keys(const std::vector<daw::Note>& notes) {
    std::vector<std::uint8_t> keys;
    for (const daw::Note& n : notes) keys.push_back(n.key);
    std::sort(keys.begin(), keys.end());
    // unique only removes equal neighbours, so the sort must come first: 64, 60, 64 becomes 60,
    // 64.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::vector<double> note_expression_flags(const std::vector<daw::Note>& notes) {
    std::vector<double> out;
    for (const daw::Note& n : notes) {
        out.push_back(seqhelp::note_expression_flag(n));
    }
    return out;
}

std::vector<float> blend_velocity_line(const std::vector<float>& current, const std::vector<float>& line, bool follow,
                                       float amount) {
    // The result has the length of the shorter list, although the mean is taken over all current
    // velocities.
    const std::size_t n = std::min(current.size(), line.size());
    float sum = 0;
    for (float v : current) sum += v;
    const float mean = current.empty() ? 0.0f : sum / static_cast<float>(current.size());
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float base = follow ? current[i] : mean;
        const float v = current[i] + (line[i] - base) * amount;
        // The floor of 0.02 keeps a note from falling to velocity zero. NaN is passed on as it is.
        out[i] = std::isnan(v) ? v : std::clamp(v, 0.02f, 1.0f);
    }
    return out;
}

std::vector<daw::Note> pattern_notes_two_beat(std::int64_t a, std::int64_t b) {
    return seqhelp::pattern_notes_low_chromatic<daw::Note>(a, b);
}

std::vector<daw::Note> pattern_notes_four_beat(std::int64_t a, std::int64_t b) {
    return seqhelp::pattern_notes_bass_minor_third<daw::Note>(a, b);
}

std::vector<assist::TheoryNote> track_theory_notes(const daw::Track& t) {
    std::vector<assist::TheoryNote> out;
    for (const daw::Clip& c : t.clips) {
        if (c.is_audio()) continue;
        for (const daw::Note& n : c.notes) {
            assist::TheoryNote tn;
            // Notes are stored relative to their clip: one at 1.5 in a clip at beat 8 becomes 9.5.
            // Notes beyond the clip's length are included as well.
            tn.start = c.start + n.start;
            tn.length = n.len;
            tn.key = n.key;
            tn.weight = n.vel;
            out.push_back(tn);
        }
    }
    return out;
}

std::vector<const daw::Note*> notes_inside_clip(const daw::Clip& c) {
    // The pointers lead into the clip's own vector and die with any change that reallocates or
    // erases its notes.
    std::vector<const daw::Note*> out;
    for (const daw::Note& n : c.notes) {
        if (n.start < c.len) out.push_back(&n);
    }
    return out;
}

// ---- points ----

void clear_points_in_span(std::vector<daw::AutoPoint>& points, double from, double to) {
    // Both ends belong to the span, with tolerance. A NaN beat fails both comparisons and is
    // removed with it.
    std::erase_if(points, [&](const daw::AutoPoint& p) { return !(p.beat < from - 1e-9) && !(p.beat > to + 1e-9); });
}

void keep_points_in_span(std::vector<daw::AutoPoint>& points, double from, double to) {
    std::erase_if(points, [&](const daw::AutoPoint& p) { return !(from - 1e-9 <= p.beat && p.beat <= to + 1e-9); });
}

void clear_points_near_and_between(std::vector<daw::AutoPoint>& points, double b, double c) {
    std::erase_if(points, [&](const daw::AutoPoint& p) {
        // Expects c below b, otherwise the between test matches nothing. With b 4 and c 2, points
        // at 3 and 4.03 go while the one at 2 stays.
        return std::isnan(p.beat) || std::fabs(p.beat - b) <= 0.04 || (c < p.beat && p.beat < b);
    });
}

std::vector<daw::AutoPoint> point_pairs_from_values(const std::vector<DawValue>& values, std::size_t width) {
    std::vector<daw::AutoPoint> out;
    // A group needs room for a beat and a value; this also keeps a width of 0 from looping
    // forever.
    if (width < 2) return out;
    // Only whole groups are read and values after the second are ignored: 0, 0.5, 9, 4, 0.8, 9 at
    // width 3 gives (0, 0.5) and (4, 0.8).
    for (std::size_t at = 0; at + width <= values.size(); at += width) {
        const DawValue& b = values[at];
        const DawValue& v = values[at + 1];
        if (b.kind != DawValue::Number || v.kind != DawValue::Number) continue;
        out.push_back({b.number, static_cast<float>(v.number)});
    }
    return out;
}

void keep_finite_points(std::vector<daw::AutoPoint>& points) {
    std::erase_if(points, [](const daw::AutoPoint& p) { return !std::isfinite(p.beat) || !std::isfinite(p.value); });
}

std::vector<daw::AutoPoint> points_shifted(const std::vector<daw::AutoPoint>& points, double offset) {
    std::vector<daw::AutoPoint> out = points;
    for (daw::AutoPoint& p : out) p.beat += offset;
    return out;
}

std::vector<BeatRange> ranges_shifted(const std::vector<BeatRange>& ranges, double offset) {
    std::vector<BeatRange> out = ranges;
    for (BeatRange& r : out) {
        r.start += offset;
        r.end += offset;
    }
    return out;
}

std::vector<daw::AutoLane> bend_lanes(const std::vector<daw::AutoLane>& lanes) {
    std::vector<daw::AutoLane> out;
    for (const daw::AutoLane& l : lanes) {
        if (l.param == "bend") out.push_back(l);
    }
    return out;
}

// ---- value lists ----

DawValue value_list_from_f32s(const std::vector<float>& values) {
    DawValue out = DawValue::items({});
    for (float f : values) out.list.push_back(DawValue::num(f));
    return out;
}

DawValue value_list_from_u32s(const std::vector<std::uint32_t>& values) {
    DawValue out = DawValue::items({});
    for (std::uint32_t v : values) out.list.push_back(DawValue::num(v));
    return out;
}

DawValue value_list_rounded_milli(const std::vector<double>& values) {
    DawValue out = DawValue::items({});
    for (double d : values) out.list.push_back(DawValue::num(std::round(d * 1000.0) / 1000.0));
    return out;
}

DawValue lyric_values_of_notes(const std::vector<daw::Note>& notes) {
    DawValue out = DawValue::items({});
    seqhelp::note_lyric_values(notes, out.list);
    return out;
}

DawValue lane_names_to_values(const std::vector<daw::AutoLane>& lanes) {
    DawValue out = DawValue::items({});
    seqhelp::auto_lane_name_values(lanes, out.list);
    return out;
}

DawValue values_from_tempo_points(const std::vector<daw::TempoPoint>& points) {
    DawValue out = DawValue::items({});
    for (const daw::TempoPoint& p : points) {
        out.list.push_back(DawValue::num(p.beat));
        out.list.push_back(DawValue::num(p.bpm));
    }
    return out;
}

DawValue values_from_text_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    DawValue out = DawValue::items({});
    for (const auto& [a, b] : pairs) {
        out.list.push_back(DawValue::str(a));
        out.list.push_back(DawValue::str(b));
    }
    return out;
}

DawValue param_values_by_name(const std::vector<std::string>& names, const daw::Instrument* inst) {
    DawValue out = DawValue::items({});
    for (const std::string& name : names) {
        // The instrument's own lookup: some answer names their list leaves out.
        const std::optional<float> v = inst ? inst->get_param(name) : std::nullopt;
        // A missing instrument or unknown name answers -1 instead of being skipped, so the list
        // stays in step with the names.
        out.list.push_back(DawValue::num(v ? *v : -1.0));
    }
    return out;
}

std::vector<std::string> texts_of_values(const std::vector<DawValue>& values) {
    std::vector<std::string> out;
    seqhelp::value_texts(values, out);
    return out;
}

std::vector<double> numbers_of_values(const std::vector<DawValue>& values) {
    std::vector<double> out;
    // Values that are not numbers become 0 so that positions are kept.
    for (const DawValue& v : values) out.push_back(v.kind == DawValue::Number ? v.number : 0.0);
    return out;
}

std::vector<std::pair<double, std::string>> number_text_pairs(const std::vector<DawValue>& values, std::size_t width) {
    std::vector<std::pair<double, std::string>> out;
    if (width == 0) return out;
    // Unlike point_pairs_from_values, an incomplete last group still counts: 1, "a", 2 at width 2
    // gives (1, "a") and (2, ""). A first value that is not a number reads as -1.
    for (std::size_t at = 0; at < values.size(); at += width) {
        const double n = values[at].kind == DawValue::Number ? values[at].number : -1.0;
        std::string t;
        if (width >= 2 && at + 1 < values.size() && values[at + 1].kind == DawValue::Text) t = values[at + 1].text;
        out.emplace_back(n, std::move(t));
    }
    return out;
}

// ---- option texts and words ----

std::string trim_unicode(std::string_view text) { return std::string(text::utf8_trim(text)); }

OptionList parse_option_text(std::string_view text) {
    OptionList out;
    std::size_t start = 0;
    // The comparison includes the size so that the piece after the last separator is read; the
    // step past it then ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(";\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view entry = text.substr(start, end - start);
        // Only the first "=" divides, so " Key = a=b " gives "key" and "a=b". Keys are lowered,
        // values keep their case, and entries without "=" are ignored.
        if (std::size_t eq = entry.find('='); eq != std::string_view::npos) {
            out.emplace_back(text::utf8_to_lower(text::utf8_trim(entry.substr(0, eq))),
                             std::string(text::utf8_trim(entry.substr(eq + 1))));
        }
        start = end + 1;
    }
    return out;
}

std::optional<std::string> option_text(const OptionList& options, std::string_view key) {
    for (const auto& [k, v] : options) {
        // The first of several equal keys wins. Keys were lowered when parsed, so the key asked
        // for must be lower case.
        if (k == key) return v;
    }
    return std::nullopt;
}

bool option_flag(const OptionList& options, std::string_view key, bool fallback) {
    std::optional<std::string> v = option_text(options, key);
    if (!v) return fallback;
    const std::string low = text::utf8_to_lower(*v);
    // Everything but these four words means on, including an empty value as in "loop=".
    return !(low == "0" || low == "no" || low == "off" || low == "false");
}

double option_number(const OptionList& options, std::string_view key, double fallback) {
    std::optional<std::string> v = option_text(options, key);
    if (!v || v->empty()) return fallback;
    std::string_view s = *v;
    const bool neg = !s.empty() && s.front() == '-';
    std::string_view body = !s.empty() && (s.front() == '-' || s.front() == '+') ? s.substr(1) : s;
    // These spellings are matched by hand, with the sign taken from the original text.
    if (body == "inf" || body == "infinity") return neg ? -INFINITY : INFINITY;
    if (body == "NaN") return NAN;
    double d = 0;
    // from_chars does not accept a leading plus, so it is stepped over. Reading the front is fine
    // because empty values have already returned.
    auto r = std::from_chars(s.data() + (s.front() == '+' ? 1 : 0), s.data() + s.size(), d);
    // The whole value must be a number in range: "1.5x" gives the fallback, not 1.5.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return fallback;
    return d;
}

unsigned lyric_script_of_word(std::string_view word) {
    return static_cast<unsigned>(lyrics::lyric_language_code(word));
}

std::vector<std::string> split_trimmed_nonempty(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(sep, start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text::utf8_trim(text.substr(start, end - start));
        if (!piece.empty()) out.emplace_back(piece);
        start = end + 1;
    }
    return out;
}

std::string note_length_label(double beats) {
    // Four beats or more are a whole note. Below that the length is rounded to a fraction of one:
    // 0.5 beats gives "1/8" and 1.5 gives "1/3". Zero beats divides to infinity and is labelled as
    // such.
    if (beats >= 4.0) return "1";
    const double r = std::round(4.0 / beats);
    if (std::isnan(r)) return "1/NaN";
    if (std::isinf(r)) return "1/inf";
    return "1/" + daw_number_text(r);
}

std::vector<std::string> word_tokens(std::string_view input) {
    const std::string low = text::utf8_to_lower(input);
    std::vector<std::string> out;
    std::string cur;
    std::size_t i = 0;
    while (i < low.size()) {
        // Decoding moves i past the character, so its first byte is remembered in order to append
        // all its bytes. "Don't stop" gives "don", "t" and "stop".
        const std::size_t at = i;
        const char32_t c = text::utf8_decode(low, i);
        if (text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c)) {
            cur.append(low, at, i - at);
        } else if (!cur.empty()) {
            out.push_back(std::move(cur));
            // A moved-from string has no defined content, so it is cleared before the next word.
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// ---- files and folders ----

std::string home_folder() {
    // Tried in this order; a variable that is unset, empty or not valid UTF-8 is passed over.
    for (const char* name : {"USERPROFILE", "HOME"}) {
        const char* v = std::getenv(name);
        if (v && *v && text::utf8_valid(v)) return v;
    }
    return {};
}

std::optional<std::string> dialog_start_folder(const std::string& requested, const std::string& remembered) {
    const std::string home = home_folder();
    const std::string docs = (fs::path(home) / "Documents").string();
    // The first candidate that is an existing folder wins, so the order of this list is the order
    // of preference.
    for (const std::string* c : {&requested, &remembered, &docs, &home}) {
        if (c->empty()) continue;
        std::error_code ec;
        if (fs::is_directory(*c, ec)) return *c;
    }
    return std::nullopt;
}

std::string absolute_path_text(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    // If the path cannot be resolved, the text comes back as it was given.
    if (ec) return path;
    return text::utf8_lossy(abs.string());
}

std::vector<FolderEntry> list_folder_entries(const std::string& folder) {
    std::vector<FolderEntry> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = text::utf8_lossy(it->path().filename().string());
        if (name.starts_with(".")) continue;
        std::error_code kind_ec, size_ec;
        // Links are not followed, so a link to a folder is listed as a non-folder with size 0.
        const fs::file_status s = it->symlink_status(kind_ec);
        if (kind_ec) continue;
        const bool dir = fs::is_directory(s);
        std::uint64_t size = 0;
        if (fs::is_regular_file(s)) {
            const auto n = it->file_size(size_ec);
            if (!size_ec) size = n;
        }
        out.push_back({std::move(name), dir, size});
    }
    return out;
}

bool folder_entry_order(const FolderEntry& a, const FolderEntry& b) {
    // Folders come first, then names without regard to case. Names that differ only in case
    // compare as equal, so their order is up to the sort.
    if (a.is_dir != b.is_dir) return a.is_dir;
    return text::utf8_to_lower(a.name) < text::utf8_to_lower(b.name);
}

void scan_song_files(const std::string& folder, std::vector<std::string>& out, unsigned depth) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& e = *it;
        std::error_code kind_ec;
        const std::string name = e.path().filename().string();
        if (e.is_directory(kind_ec)) {
            // Started at depth 0, this reads the folder and four levels below it. Linked folders
            // are entered too, and the limit is what ends a link that leads back to its parent.
            if (depth < 4 && !name.starts_with(".")) scan_song_files(e.path().string(), out, depth + 1);
            continue;
        }
        const std::string ext = text::utf8_to_lower(text::utf8_lossy(e.path().extension().string()));
        if ((ext == ".mid" || ext == ".midi" || ext == ".flp") && e.is_regular_file(kind_ec)) out.push_back(e.path().string());
    }
}

// ---- tracks, mix and recording ----

PerfSlotState perf_slot_state(const daw::DawEngine& e, std::size_t track) {
    PerfSlotState s;
    if (track < e.pending_launches.size()) {
        const daw::PendingLaunch& q = e.pending_launches[track];
        // A queued stop is told apart from scene numbers by -2.
        if (q.action == daw::LaunchAction::Stop) s.queued = -2;
        else if (q.action == daw::LaunchAction::Launch) s.queued = static_cast<std::int32_t>(q.scene);
    }
    if (track < e.playing_slots.size() && e.playing_slots[track]) {
        const daw::PlayingSlot& p = *e.playing_slots[track];
        s.playing = static_cast<std::int32_t>(p.scene);
        double loop = 4.0;
        if (track < e.project.tracks.size() && p.slot < e.project.tracks[track].session.size()) {
            // The quarter-beat minimum keeps the division below away from zero. A slot that is no
            // longer in the session counts as four beats.
            loop = std::max(e.project.tracks[track].session[p.slot].len, 0.25);
        }
        // The fraction of the current pass: 7 beats after launch in a 4-beat loop is 3 / 4 = 0.75.
        // A launch beat still ahead of the clock gives 0.
        s.progress = std::fmod(std::max(e.launch_clock - p.launch_beat, 0.0), loop) / loop;
    }
    return s;
}

void tidy_recording(std::vector<float>& stereo, bool normalise) {
    // Interleaved stereo; an odd last value belongs to no frame and is left untouched.
    const std::size_t frames = stereo.size() / 2;
    double left = 0, right = 0;
    float peak = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const float l = stereo[2 * i], r = stereo[2 * i + 1];
        left += static_cast<double>(l) * l;
        right += static_cast<double>(r) * r;
        peak = std::max({peak, std::fabs(l), std::fabs(r)});
    }
    const double loud = std::max(left, right), quiet = std::min(left, right);
    // The sums are energies, so 0.01 means 20 dB quieter. Such a take came in on one side only,
    // and that side is copied to both; sums of 50 and 0.2 qualify, since 0.2 is below 0.5.
    if (loud > 0 && quiet < 0.01 * loud) {
        const bool from_left = left > right;
        for (std::size_t i = 0; i < frames; ++i) {
            const float v = stereo[2 * i + (from_left ? 0 : 1)];
            stereo[2 * i] = stereo[2 * i + 1] = v;
        }
    }
    // Only quiet takes are raised: a peak of 0.2 gets a gain of 3.5 and ends at 0.7. Near silence
    // is left alone so that noise is not blown up, and peaks of 0.5 or more stay as recorded.
    if (normalise && peak > 0.00001f && peak < 0.5f) {
        const float gain = 0.7f / peak;
        for (std::size_t i = 0; i < frames * 2; ++i) stereo[i] *= gain;
    }
}

std::optional<std::size_t> find_track_doc(const std::vector<daw::TrackDoc>& tracks, std::string_view target) {
    const std::string t = text::utf8_to_lower(text::utf8_trim(target));
    if (t.empty() || tracks.empty()) return std::nullopt;
    // Three passes from strict to loose: whole name, then kind, then part of a name. An exact name
    // on a late track therefore beats a partial match on an early one.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (text::utf8_to_lower(tracks[i].name) == t) return i;
    }
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (text::utf8_to_lower(tracks[i].kind) == t) return i;
    }
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::string name = text::utf8_to_lower(tracks[i].name);
        // Containment counts both ways, so "lead vocal" finds a track named "vocal". Names of one
        // or two bytes are left out because they would match almost anything.
        if (name.size() > 2 && (name.find(t) != std::string::npos || t.find(name) != std::string::npos)) return i;
    }
    return std::nullopt;
}

// ---- keys, voices and names ----

TonicMode most_common_key(const std::vector<TonicMode>& keys) {
    std::uint32_t counts[24] = {};
    // Tonic and mode share one index, tonic * 2 + mode: tonic 9 with mode 1 is slot 19, which
    // divides back into 9 and 1 below. The modulo and the mask keep odd input inside the 24
    // counters.
    for (const TonicMode& k : keys) ++counts[(k.tonic % 12) * 2 + (k.mode & 1)];
    std::size_t best = 0;
    for (std::size_t i = 1; i < 24; ++i) {
        // The strict comparison settles ties for the lowest slot, that is the lower tonic and then
        // mode 0, not the key seen first.
        if (counts[i] > counts[best]) best = i;
    }
    if (keys.empty()) return {};
    return {static_cast<std::uint8_t>(best / 2), static_cast<std::uint8_t>(best % 2)};
}

std::pair<std::uint8_t, std::uint8_t> singer_key_range(std::string_view voice) {
    // Lowest and highest MIDI key, 19 semitones apart in each case. Names are matched with case,
    // and an unknown one gets the highest range.
    if (voice == "kai" || voice == "ren" || voice == "robot") return {48, 67};
    if (voice == "choir") return {55, 74};
    return {60, 79};
}

unsigned expression_target_code(std::string_view name) {
    if (name == "at" || name == "press" || name == "pressure" || name == "aftertouch") return 1;
    if (name == "y" || name == "slide" || name == "timbre") return 2;
    // Any other name falls back to 0 without reporting that it was not recognised.
    return 0;
}

std::vector<LabelledSpan> spans_with_length(const std::vector<LabelledSpan>& spans) {
    std::vector<LabelledSpan> out;
    for (const LabelledSpan& s : spans) {
        // Spans that are empty or run backwards are dropped.
        if (s.end > s.start) out.push_back(s);
    }
    return out;
}

std::string note_name(std::uint8_t key) {
    static constexpr const char* kNames[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    // Middle C, key 60, is "C4" by this count, and key 0 is "C-1".
    return std::string(kNames[key % 12]) + std::to_string(key / 12 - 1);
}

std::optional<double> nearest_tempo(const std::vector<double>& candidates, double target) {
    std::optional<double> best;
    double best_d = 0;
    for (double c : candidates) {
        // Distance is a ratio, not a difference in bpm: for a target of 120, 160 beats 85 although
        // 85 is fewer bpm away. Both numbers must be positive for the logarithm, and equal
        // distances keep the earlier candidate.
        const double d = std::fabs(std::log(c / target));
        if (!best || d < best_d) {
            best = c;
            best_d = d;
        }
    }
    return best;
}

std::string message_with_error(std::string_view message, std::string_view error) {
    return std::string(message) + ": " + std::string(error);
}

std::optional<std::size_t> effect_slot_named(const std::vector<daw::FxSlot>& chain, std::string_view name) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // The match is exact, and of two effects with the same name the first in the chain is
        // answered.
        if (chain[i].name == name) return i;
    }
    return std::nullopt;
}

std::optional<std::string> progress_line_text(std::string_view line) {
    // The newline must go before the carriage return, which is at the end only afterwards.
    // "PROGRESS 40%" with either line ending gives "40%".
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with("PROGRESS ")) return std::nullopt;
    return std::string(line.substr(9));
}

std::optional<std::string> settings_value(std::string_view settings, std::string_view key) {
    // Stricter than parse_option_text: only ";" separates and the key is compared with its case.
    // The first match wins, and pieces without "=" are passed over.
    for (const std::string& piece : split_trimmed_nonempty(settings, ';')) {
        const std::size_t eq = piece.find('=');
        if (eq == std::string::npos) continue;
        if (text::utf8_trim(std::string_view(piece).substr(0, eq)) == key)
            return std::string(text::utf8_trim(std::string_view(piece).substr(eq + 1)));
    }
    return std::nullopt;
}

}  // namespace tovu::runtime
