// Renders a MIDI file as daw_bounce does, in one process, for whole-process
// comparisons with FluidSynth and TiMidity++ (bench/midi/compare.sh): the
// file imported with the built-in General MIDI sounds, rendered offline at
// 48 kHz from its start to its end and streamed into a 16-bit WAV file.
//
//   gm_render IN.mid OUT.wav [--serial | --per-track] [--soundfont BANK.sf2]
//
// --serial renders without the DSP pool, as a machine with fewer than three
// processors does. --per-track renders each track alone (the others muted)
// and prints its CPU time: the longest one bounds the wall time of a
// parallel render, since one track's pieces render in order. --soundfont
// plays the parts with the SoundFont player on the bank, as an import does
// with a General MIDI SoundFont set.
#include <ctime>
#include <cstdio>
#include <string>

#include "daw/engine/render.h"
#include "daw/engine/render_job.h"
#include "gm_song.h"

int main(int argc, char** argv) {
    using namespace tovu::daw;
    if (argc < 3) {
        std::fprintf(stderr, "usage: gm_render IN.mid OUT.wav [--serial | --per-track] [--soundfont BANK.sf2]\n");
        return 2;
    }
    std::string mode, soundfont;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--soundfont" && i + 1 < argc) soundfont = argv[++i];
        else mode = a;
    }
    const bool serial = mode == "--serial" || mode == "--per-track";
    std::string error;
    std::optional<DawEngine> e = bench::gm_song_engine(argv[1], !serial, error, soundfont);
    if (!e) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double end = project_end_beat(e->project);
    if (mode == "--per-track") {
        for (std::size_t t = 0; t < e->project.tracks.size(); ++t) {
            std::optional<DawEngine> one = bench::gm_song_engine(argv[1], false, error, soundfont);
            for (std::size_t k = 0; k < one->project.tracks.size(); ++k) one->project.tracks[k].muted = k != t;
            timespec a{}, b{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
            render_span_to(*one, 0.0, end, 0.0, nullptr, nullptr, 0, 1000, [](std::span<const float>) { return true; });
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
            std::printf("track %zu %-24s %.3f s\n", t, one->project.tracks[t].name.c_str(),
                        static_cast<double>(b.tv_sec - a.tv_sec) + 1e-9 * static_cast<double>(b.tv_nsec - a.tv_nsec));
        }
        return 0;
    }
    const WriteResult w =
        stream_render_file(*e, 0.0, end, 0.0, nullptr, nullptr, 1000, 48000.0f, "wav", 16, 0.5f, argv[2]);
    if (!w.ok) {
        std::fprintf(stderr, "%s\n", w.text.c_str());
        return 1;
    }
    std::printf("%zu tracks, %.1f beats, limiter %.3f\n", e->project.tracks.size(), end, e->limiter_min_gain);
    return 0;
}
