// Renders a MIDI file as daw_bounce does, in one process, for whole-process
// comparisons with FluidSynth and TiMidity++ (bench/midi/compare.sh): the
// file imported with the built-in General MIDI sounds, rendered offline at
// 48 kHz from its start to its end and streamed into a 16-bit WAV file.
//
//   gm_render IN.mid OUT.wav [--serial]
//
// --serial renders without the DSP pool, as a machine with fewer than three
// processors does.
#include <cstdio>
#include <string>

#include "daw/engine/render.h"
#include "daw/engine/render_job.h"
#include "gm_song.h"

int main(int argc, char** argv) {
    using namespace tovu::daw;
    if (argc < 3) {
        std::fprintf(stderr, "usage: gm_render IN.mid OUT.wav [--serial]\n");
        return 2;
    }
    const bool serial = argc > 3 && std::string(argv[3]) == "--serial";
    std::string error;
    std::optional<DawEngine> e = bench::gm_song_engine(argv[1], !serial, error);
    if (!e) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double end = project_end_beat(e->project);
    const WriteResult w =
        stream_render_file(*e, 0.0, end, 0.0, nullptr, nullptr, 1000, 48000.0f, "wav", 16, 0.5f, argv[2]);
    if (!w.ok) {
        std::fprintf(stderr, "%s\n", w.text.c_str());
        return 1;
    }
    std::printf("%zu tracks, %.1f beats, limiter %.3f\n", e->project.tracks.size(), end, e->limiter_min_gain);
    return 0;
}
