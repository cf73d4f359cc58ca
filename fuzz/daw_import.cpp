// Outside song files: standard MIDI files (as imported parts and as notes
// timed in seconds), FL Studio projects and their automation clips, and the
// entry that tells them apart. Any bytes give a
// result or an error text; what is imported stays within its ranges and is
// bounded by the input. No file system: sample lookups answer nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "daw/import/flp_automation.h"
#include "daw/import/flp_import.h"
#include "songfile/import_file.h"
#include "daw/midi/midi_file_notes.h"
#include "daw/midi/midi_import.h"
#include "fuzz_input.h"

using namespace tovu::daw;

namespace {

// Runs the input through one of three import paths and checks ranges, ordering and size limits on
// what it yields. The first byte picks the path and the rest is the file: MIDI bytes are read
// twice, in beats and in seconds, FL Studio bytes either as a song or as automation lanes. Both
// song paths share one result check, which accepts an error as long as its text is not empty, and
// then add limits of their own.
void check_result(const ImportOutcome& o) {
    if (auto* e = std::get_if<std::string>(&o)) {
        FUZZ_CHECK(!e->empty());
        return;
    }
    const ImportResult& r = std::get<ImportResult>(o);
    FUZZ_CHECK(std::isfinite(r.length_beats) && r.length_beats >= 0.0);
    // The tempo and the tempo map come together: a file gives both or neither.
    FUZZ_CHECK(r.tempo_bpm.has_value() == !r.tempo_map.empty());
    for (const ImportedTrack& t : r.tracks) {
        FUZZ_CHECK(t.channel < 16);
        for (const Note& n : t.notes) {
            FUZZ_CHECK(n.key <= 127);
            // The comparison with zero already fails for NaN; isfinite also rules out infinity.
            // The start may be negative here.
            FUZZ_CHECK(n.len > 0.0 && std::isfinite(n.len) && std::isfinite(n.start));
            FUZZ_CHECK(n.vel >= 0.0f && n.vel <= 1.0f);
            // Bend times are fractions from 0 to 1.
            for (const ExprPoint& p : n.bend) FUZZ_CHECK(p.t >= 0.0f && p.t <= 1.0f);
        }
        for (const auto& [b, v] : t.volume_points) FUZZ_CHECK(v >= 0.0f && v <= 1.5f);
        for (const auto& [b, v] : t.pan_points) FUZZ_CHECK(v >= -1.0f && v <= 1.0f);
        FUZZ_CHECK(t.level >= 0.0f && t.level <= 1.5f);
        FUZZ_CHECK(t.bend_range >= 1.0f && t.bend_range <= 24.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    std::uint8_t choice = in.byte();
    std::string_view rest = in.rest();
    // A view into the fuzzer's buffer; nothing is copied.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    // Stands in for the sample lookup and answers nothing, so the import has to cope with samples
    // it cannot find.
    auto no_files = [](const std::string&, const std::optional<std::string>&) -> std::optional<std::string> {
        return std::nullopt;
    };
    switch (choice % 3) {
        case 0: {
            ImportOutcome o = midi::read_midi_file(bytes);
            check_result(o);
            if (auto* r = std::get_if<ImportResult>(&o)) {
                std::size_t notes = 0;
                for (const ImportedTrack& t : r->tracks) notes += t.notes.size();
                // Each note must be paid for by at least one input byte: a 100-byte file may give
                // at most 100 notes, so a small file cannot swell into a huge import.
                FUZZ_CHECK(notes <= bytes.size());
            }
            // The same bytes on a clock of seconds.
            midi::TimedNotesOutcome timed = midi::midi_bytes_notes(bytes);
            if (auto* ns = std::get_if<std::vector<midi::TimedNote>>(&timed)) {
                FUZZ_CHECK(ns->size() <= bytes.size());
                for (std::size_t i = 0; i < ns->size(); ++i) {
                    const midi::TimedNote& n = (*ns)[i];
                    // Velocity starts at 1 because a MIDI note-on with velocity 0 means note-off.
                    FUZZ_CHECK(n.key <= 127 && n.vel >= 1 && n.vel <= 127);
                    FUZZ_CHECK(std::isfinite(n.start_s) && n.start_s >= 0.0f);
                    // A length of zero is allowed here, unlike in the import by beats.
                    FUZZ_CHECK(std::isfinite(n.len_s) && n.len_s >= 0.0f);
                    if (i) FUZZ_CHECK((*ns)[i - 1].start_s <= n.start_s);
                }
            } else {
                // Searching backwards from position 0 can match only at the start, so this tests
                // for the prefix.
                FUZZ_CHECK(std::get<std::string>(timed).rfind("midi parse: ", 0) == 0);
            }
            break;
        }
        case 1: {
            ImportOutcome o = flp::read_flp(bytes, std::string("/nonexistent/song.flp"), no_files);
            check_result(o);
            if (auto* r = std::get_if<ImportResult>(&o))
                for (const ImportedTrack& t : r->tracks)
                    for (const Note& n : t.notes) FUZZ_CHECK(n.vel >= 0.05f && n.len >= 0.03);
            // The entry must route these bytes the same way whatever the path.
            FUZZ_CHECK(detect_import_kind(bytes) != ImportKind::FlStudio || flp::is_flp_file(bytes));
            break;
        }
        default:
            for (const flp::AutomationLaneImport& lane : flp::read_flp_automation(bytes)) {
                FUZZ_CHECK(!lane.points.empty());
                for (std::size_t i = 0; i < lane.points.size(); ++i) {
                    FUZZ_CHECK(lane.points[i].second >= 0.0f && lane.points[i].second <= 1.0f);
                    // Points are in time order, and two may share a time, as a sudden jump needs.
                    if (i) FUZZ_CHECK(lane.points[i - 1].first <= lane.points[i].first);
                }
            }
            (void)flp::resolve_param_aliases(std::string_view(rest.data(), std::min<std::size_t>(rest.size(), 64)),
                                             {});
            break;
    }
    return 0;
}
