// The daw_sheet_ commands. The project is read and changed only under the
// engine lock; files are written after it is released.
#include "builtins/daw_sheet_family.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "builtins/daw_state.h"
#include "daw/notation/lyric_tracks.h"
#include "daw/notation/musicxml.h"
#include "daw/notation/sheet_options.h"
#include "platform/atomic_file.h"
#include "platform/number_cast.h"

namespace tovu::runtime {

namespace {

namespace nt = daw::notation;

// The reply is one flat list: the bar count, then five values for each MIDI track that has notes.
// Eight bars and one drum track at index 2 with 16 notes give 8, 2, the name, 16, true, and
// whether it is sung.
DawReply sheet_scan(DawState& st) {
    auto guard = st.lock();
    const daw::Project& p = st.engine().project;
    std::vector<DawValue> out{DawValue::num(double(nt::song_bar_count(p)))};
    auto lyric = nt::tracks_with_lyrics(p);
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        const daw::Track& t = p.tracks[i];
        if (t.is_audio) continue;
        std::size_t notes = 0;
        for (const daw::Clip& c : t.clips) notes += c.is_audio() ? 0 : c.notes.size();
        if (notes == 0) continue;
        bool sung = std::any_of(lyric.begin(), lyric.end(), [&](const auto& e) { return e.first == i; });
        // This is the index in the project, not the position among the listed tracks, because
        // sheet_edit looks the track up by that number. Skipped tracks therefore leave gaps.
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
        // The range is half open: a beat exactly on a clip's end belongs to a clip starting there,
        // not to this one.
        if (!c.is_audio() && c.start <= beat && beat < c.start + c.len) {
            clip = &c;
            break;
        }
    }
    if (!clip) {
        // Bars are four beats long here. A note at beat 9.5 gets a clip starting at floor(9.5 / 4)
        // * 4 = 8 with length 4.
        t.clips.push_back(daw::clip_new("Pattern", std::floor(beat / 4.0) * 4.0, 4.0));
        // The pointer is taken after push_back, since growing the vector may move its clips.
        clip = &t.clips.back();
    }
    double length = std::max(value, 0.0625);
    double start = beat - clip->start;
    // In a clip of length 4, a note at 3.5 with length 1 ends at 4.5, so the clip grows to 8.
    if (clip->len < start + length) clip->len = std::ceil((start + length) / 4.0) * 4.0;
    daw::Note n;
    n.start = start;
    n.len = length;
    n.key = key;
    n.vel = 0.8f;
    n.pan = 0.0f;
    n.cutoff = 0.5f;
    n.reso = 0.5f;
    clip->notes.push_back(std::move(n));
}

// The first note of that key sounding at the beat, loop repeats included.
bool change_note(daw::Track& t, std::int64_t op, std::uint8_t key, double beat, double value) {
    for (daw::Clip& c : t.clips) {
        if (c.is_audio()) continue;
        double loop = c.loop_len;
        // A loop under a quarter beat, or one not shorter than the clip, counts as no loop, which
        // also keeps a zero length out of the division below.
        bool loops = loop >= 0.25 && loop < c.len;
        // A clip of length 10 with a loop of 4 has ceil(2.5) = 3 passes, at offsets 0, 4 and 8.
        // The cap of 512 bounds the search.
        std::uint64_t repeats = loops ? std::min<std::uint64_t>(platform::saturate_u64(std::ceil(c.len / loop)), 512) : 1;
        for (std::uint64_t j = 0; j < repeats; ++j) {
            double offset = c.start + (loops ? double(j) * loop : 0.0);
            // For a clip at 8 looping every 4, beat 13 falls in the second pass: 13 - 12 = 1. The
            // stored note is edited, so the change is heard in each repeat.
            double at = beat - offset;
            for (std::size_t k = 0; k < c.notes.size(); ++k) {
                daw::Note& n = c.notes[k];
                // The window has 0.01 beats of slack on both sides and treats very short notes as
                // 0.05 long: a note at 1 with length 0.02 matches from 0.99 up to 1.06.
                if (n.key != key || !(n.start - 0.01 <= at && at < n.start + std::max(n.len, 0.05) + 0.01)) continue;
                switch (op) {
                    // Erasing shifts the later notes down, which is harmless because the function
                    // returns right after the switch.
                    case 0: c.notes.erase(c.notes.begin() + std::ptrdiff_t(k)); break;
                    // The sum is clamped before it is narrowed to a byte, so key 120 raised by 12
                    // stops at 127 instead of leaving the MIDI range.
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

// Answers 1 when something changed and 0 for an unknown track, an unknown op or no matching note.
DawReply sheet_edit(DawState& st, const DawArgs& args) {
    std::uint64_t track = arg_usize(args, 0);
    std::int64_t op = platform::saturate_i64(arg_f64(args, 1));
    auto key = std::uint8_t(std::clamp(arg_f64(args, 2), 0.0, 127.0));
    double beat = std::max(arg_f64(args, 3), 0.0);
    double value = arg_f64(args, 4);
    auto guard = st.lock();
    daw::Project& p = st.engine().project;
    // The index is compared at full 64-bit width before the cast to size_t below.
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
    // Called only after a real change, and still under the lock.
    st.edited();
    return DawValue::num(1);
}

std::string io_error_text(const std::string& name, int err) { return name + ": " + std::strerror(err); }

// Writes one file of the export folder; the error names the file.
std::optional<std::string> write_named(const std::filesystem::path& folder, const std::string& name, std::string_view bytes) {
    std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The result is zero on success and otherwise an error number, which io_error_text turns into
    // words.
    int err = platform::write_file_atomic((folder / name).string(), data);
    if (err != 0) return io_error_text(name, err);
    return std::nullopt;
}

DawReply sheet_xml(DawState& st, const DawArgs& args) {
    std::string folder = arg_str(args, 0), name = arg_str(args, 1);
    nt::SheetOptions options = nt::parse_sheet_options(arg_str(args, 2));
    nt::MusicXmlScore score;
    {
        auto guard = st.lock();
        // Sung syllables reach the score once the karaoke timing exists;
        // until then the score is written without them.
        score = nt::write_musicxml(st.engine().project, options, {});
    }
    // A range without notes is no failure: the status line says so, the reply is an empty list and
    // no folder is created.
    if (score.parts == 0) {
        st.status = "MusicXML: no notes in that range";
        return DawValue::items({});
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The second test catches a path that exists but is not a folder, even when ec is clear.
    if (ec || !std::filesystem::is_directory(folder)) {
        return DawReply::fail(folder + ": " + (ec ? ec.message() : std::strerror(ENOTDIR)));
    }
    std::string xml_name = name + ".musicxml", mxl_name = name + ".mxl";
    // Both files hold the same score text. If the second write fails, the first file stays on disk
    // and the status is not updated.
    if (auto e = write_named(folder, xml_name, score.text)) return DawReply::fail(*e);
    if (auto e = write_named(folder, mxl_name, nt::write_mxl_container(score.text))) return DawReply::fail(*e);
    st.status = "MusicXML written: " + xml_name + " and " + mxl_name + " (open either in MuseScore)";
    return DawValue::items({DawValue::str(xml_name), DawValue::str(mxl_name)});
}

}  // namespace

std::span<const std::string_view> daw_sheet_command_names() {
    // Static storage keeps the array alive after the return, as the span only points at it.
    static constexpr std::string_view kNames[] = {"daw_sheet_scan", "daw_sheet_edit", "daw_sheet_xml"};
    return kNames;
}

DawReply daw_sheet_family(DawState& st, std::string_view name, const DawArgs& args) {
    if (name == "daw_sheet_scan") return sheet_scan(st);
    if (name == "daw_sheet_edit") return sheet_edit(st, args);
    if (name == "daw_sheet_xml") return sheet_xml(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
