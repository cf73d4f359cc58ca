// The chop part of one song section: notes that each play one chop slice at
// a key (and double notes above them), following the section's class: sparse
// answers in breaks, answers and light fills in build-ups, and in peak
// sections a four-bar cycle of hook hits, stutters, rolls and fills around
// the drums; a riser roll or a reverse swell before a peak. Every random
// choice comes from one seeded generator, so a request always gives the same
// part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/analysis/chop_tuning.h"
#include "daw/chops/chop_set.h"
#include "daw/project/model.h"

namespace tovu::daw::chops {

// xorshift64*: the seeded generator of the chop tools.
class ChopRng {
public:
    explicit ChopRng(std::uint64_t seed) : ChopRng(seed, 0xEDC405) {}
    // Each chop tool mixes its own constant into the seed.
    ChopRng(std::uint64_t seed, std::uint64_t salt);
    double next();  // [0, 1)
    // One xorshift step; the raw state, before the output multiply.
    std::uint64_t step();
    // A whole number below n (0 for n = 0).
    std::uint64_t pick(std::uint64_t n);

private:
    std::uint64_t x_;
};

struct ChopStyleProfile {
    double density = 1;
    double busyness = 1;
    double grid = 0;  // beats; 0 none
};
// By the first matching row of genre words (trap..., dubstep..., house...,
// lofi...), else (0.8, 0.7, none); an empty text (1, 1, none).
ChopStyleProfile chop_style_profile(std::string_view style);

struct ChopPartSettings {
    std::string style;
    double density_scale = 1;
    double busyness_scale = 1;
    ChopTuning tuning;  // fine = retune strength, max_shift = tolerance, mode = pitch mode
    bool doubles = true;
    bool reverse_swell = true;
    bool accent_opening = true;
    bool riser_rise = false;
    std::uint8_t riser_mode = 1;  // 0 off, 1 full roll, 2 fast roll only
};

struct ChopSectionRequest {
    std::optional<std::size_t> riser_phrase;
    std::string section_name;
    std::vector<Note> drums;   // starts in beats from the section start
    std::vector<Note> chords;  // likewise
    const ChopSet* set = nullptr;
    ChopPartSettings settings;
    double length = 0;
    double level = 0;
    double tempo = 120;
    std::uint64_t seed = 1;
    double riser_length = 0;
    std::uint8_t key_root = 0;
    std::uint8_t key_mode = 0;  // 0 major, 1 minor
    bool lead_in = false;       // the next section is a peak
    bool pattern_off = false;   // only the reverse swell may be placed
};

struct RollRun {
    double start = 0;
    double step = 0;
    std::uint64_t count = 0;
    bool operator==(const RollRun&) const = default;
};

struct ChopArrangement {
    std::vector<Note> notes;
    std::vector<Note> doubles;
    std::vector<std::pair<double, float>> sweep;
    std::vector<RollRun> rolls;
    std::vector<double> fill_hits;
    std::vector<float> shifts;  // cents, notes retuned by 3 cents or more
    std::uint64_t retuned = 0;
    std::uint64_t in_tune = 0;
    std::uint64_t unvoiced = 0;
    std::uint64_t rekeyed = 0;
    std::uint64_t stutters = 0;
    std::uint64_t reverse_swells = 0;
    double riser_gap = 0;
    bool opening_accent = false;
};

// A section's part covers at most its first 16384 beats: a section text
// naming a far end would otherwise make millions of notes.
inline constexpr double kMaxChopSectionBeats = 16384;

ChopArrangement arrange_vocal_chops(const ChopSectionRequest& request);

struct ChopNote {
    Note note;
    bool voiced = false;
    float shift = 0;  // cents from key 60 to where the chop sounds
};
// A note playing the slice at `key` (plus `transpose`); its lyric is the
// sample reference "@start:end:cents".
ChopNote make_chop_note(const ChopSlice& slice, double start, double length, std::int32_t key, float velocity,
                        const ChopTuning& tuning, std::int32_t transpose);

// Roll segments (start offset, step, count), slowest first, ending at `length`.
std::vector<RollRun> roll_segments(double length, double min_step);

}  // namespace tovu::daw::chops
