// Prints the planner's seeded draws for the seeds given on the command
// line, one line per seed, for the independent transcription in
// xorshift_oracle.py to check.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "song/song_cycle.h"
#include "song/song_harmony.h"
#include "song/song_words.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::uint64_t seed = std::strtoull(argv[i], nullptr, 10);
        tovu::music::GeneratedSong s;
        s.genre = "pop";
        s.harmony.family = "auto";
        s.arc = "storm";
        s.seed = seed;
        tovu::song::CycleRng rng(seed);
        std::string outputs;
        tovu::song::CycleRng copy = rng;
        for (int k = 0; k < 3; ++k) outputs += (k ? "," : "") + std::to_string(copy.next());
        const auto motif = tovu::song::make_cycle_motif(rng);
        std::printf("%llu %.6f %s %s %s %s\n", static_cast<unsigned long long>(seed), tovu::song::opening_draw(seed),
                    tovu::song::harmonic_family(s).c_str(), outputs.c_str(),
                    tovu::song::motif_notes_text(motif, false, 9).c_str(),
                    tovu::song::motif_notes_text(motif, true, 2).c_str());
    }
    return 0;
}
