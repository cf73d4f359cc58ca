// A model's reply applied to a small project, as the articulation and the
// import choice read it. Properties: no more lanes than parameters, every
// written value inside its lane's range, one choice per playable part.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "aitools/artic_session.h"
#include "aitools/import_choice.h"
#include "daw/inst/instrument.h"
#include "fuzz_input.h"

using namespace tovu;

namespace {

// A silent instrument whose only substance is its parameter list, which gives the articulation
// three named parameters to work with. Notes and parameter changes are ignored.
class QuietSynth : public daw::Instrument {
public:
    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    void render(std::span<float>) override {}
    daw::ParamViews params() const override { return {{"cutoff", 0.6f}, {"res", 0.2f}, {"drive", 0.1f}}; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "Quiet"; }
};

// The bits of choice shape the project: the low four add 0 to 15 beats to the clip, 16 turns on a
// 4-beat loop and 32 adds section tags. For example 53 (32 + 16 + 5) gives 21 beats, looped, with
// sections. Bit 64 is left to the caller, for the scope.
daw::Project fuzz_project(std::uint8_t choice) {
    daw::Project p;
    daw::Track t;
    t.name = "Lead";
    t.instrument = std::make_unique<QuietSynth>();
    daw::Clip c;
    c.start = 0;
    c.len = 16 + (choice & 15);
    c.loop_len = (choice & 16) ? 4 : 0;
    for (int i = 0; i < 8; ++i) {
        daw::Note n;
        // The last note ends at beat 11.5, inside even the shortest clip of 16.
        n.start = i * 1.5;
        n.len = 1;
        c.notes.push_back(n);
    }
    t.clips.push_back(std::move(c));
    p.tracks.push_back(std::move(t));
    if (choice & 32) p.meta.emplace_back("sections", "0:8:intro;8:16:drop");
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.byte();
    // The reply is the whole input, so its first byte is also the choice byte. The view has no
    // terminating zero and ends at size.
    const std::string_view reply(reinterpret_cast<const char*>(data), size);

    daw::Project p = fuzz_project(choice);
    aitools::ArticBeginArgs args;
    args.scope = (choice & 64) ? "song" : "single";
    args.seed = choice;
    args.amount = 0.5;
    aitools::ArticSession s = aitools::artic_begin(p, args).session;
    // The same reply is applied to each job in turn, so later jobs meet lanes that earlier ones
    // may have written.
    for (std::uint64_t job = 0; job < s.jobs.size(); ++job) {
        const auto written = aitools::artic_apply(p, s, job, reply);
        // A count must come back for any reply, however malformed; an empty result fails the check
        // before it is dereferenced.
        FUZZ_CHECK(written && *written <= s.jobs[job].size());
    }
    for (const daw::AutoLane& lane : p.tracks[0].auto_lanes) {
        // Pan runs from -1 to 1, other parameters from 0 to 1.
        const float lo = lane.param == "pan" ? -1.0f : 0.0f;
        for (const daw::AutoPoint& pt : lane.points) FUZZ_CHECK(std::isfinite(pt.beat) && pt.value >= lo && pt.value <= 1.0f);
    }

    assist::ImportSong song;
    song.tempo = 120;
    // Three parts with one note each, at keys 30, 50 and 70; only the first lacks a program.
    for (int i = 0; i < 3; ++i) {
        assist::ImportPart part;
        part.name = "Part";
        part.has_program = i != 0;
        part.notes.push_back({0, 1, static_cast<std::uint8_t>(30 + 20 * i), 0.8f});
        song.parts.push_back(std::move(part));
    }
    aitools::ImportCatalogue none;
    // Refuses the kind "nova" and accepts any other.
    none.suits = [](std::string_view, std::string_view kind, std::string_view) { return kind != "nova"; };
    const auto choices =
        aitools::choose_import_instruments(song, assist::parse_import_reply(reply), "pop", choice, none);
    // Each part has a note, so the count must match exactly, whatever the reply named.
    FUZZ_CHECK(choices.size() == song.parts.size());
    return 0;
}
