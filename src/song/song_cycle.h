// Song cycles: two to twelve songs that tell one story, each a movement
// with its own title, mood, key, tempo and lyric block, one motif heard in
// every movement; and the "notes:" text that carries a motif or a theme.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

struct LyricBlock {
    std::string title;
    std::string text;
    bool operator==(const LyricBlock&) const = default;
};

struct MotifNote {
    double start = 0;
    double length = 0;
    std::int32_t degree = 0;  // scale steps from the tonic
    bool operator==(const MotifNote&) const = default;
};

struct CycleMovement {
    std::string name;
    std::string title;
    std::string settings;
    std::string lyrics;
    std::string scene;
    std::string motif_text;
    std::string arc;
    double tempo = 0;
    float valence = 0;
    float energy = 0;
    std::uint8_t mode = 0;
    std::uint8_t tonic = 0;
};

struct SongCycle {
    std::string theme;
    std::vector<CycleMovement> movements;
    std::vector<MotifNote> motif;
    std::vector<std::string> remarks;
};

// The cycle's generator: xorshift64* from the seed mixed with 0xc1c1e.
struct CycleRng {
    std::uint64_t state = 1;
    explicit CycleRng(std::uint64_t seed);
    std::uint64_t next();
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
};

std::vector<LyricBlock> split_lyric_blocks(std::string_view text);
std::optional<std::string> cycle_theme_of_text(std::string_view text);
std::vector<MotifNote> make_cycle_motif(CycleRng& rng);
std::string motif_notes_text(const std::vector<MotifNote>& motif, bool minor, std::uint8_t tonic);
// Nothing unless the trimmed text begins "notes:" and holds a note.
std::optional<std::vector<music::TheoryNote>> read_notes_text(std::string_view text);
// "I" .. "XII" (and on, for larger numbers).
std::string roman_number(std::uint32_t n);

SongCycle plan_song_cycle(std::string_view prompt, std::string_view lyrics, std::uint32_t count,
                          std::string_view theme, double length_factor, std::uint64_t seed);
// "winter journey cycle, 3 songs: I. ... -> II. ... (remark; remark)": the
// movements by name, as the Song page lists them.
std::string describe_song_cycle(const SongCycle& cycle);

}  // namespace tovu::song
