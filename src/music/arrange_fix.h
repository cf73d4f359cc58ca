// Arrangement analyses over plain records: the grid the clips sit on with
// proposed start, length, trim and gap fixes, and a song read bar by bar
// cut into named sections with drum-fill marks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovu::music {

struct ClipSpan {
    std::uint64_t track = 0;
    std::uint64_t clip = 0;
    double start = 0;
    double length = 0;
    double content_end = 0;
    bool keep_length = false;
};

// flags: 1 start moved, 2 length moved, 4 trimmed to the next clip,
// 8 extended to the next clip.
struct ClipFix {
    std::uint64_t track = 0;
    std::uint64_t clip = 0;
    double start = 0;
    double length = 0;
    std::uint32_t flags = 0;
};

// Requests: 1 quantise starts, 2 quantise lengths, 4 trim overlaps, 8 close gaps.
std::vector<ClipFix> tidy_clip_grid(const std::vector<ClipSpan>& clips, std::uint8_t requests);

struct BarFeatures {
    std::uint64_t tracks_playing = 0;
    std::uint64_t notes = 0;
    std::uint64_t drum_hits = 0;
    std::uint64_t kicks = 0;
    bool crash_on_downbeat = false;
};

// 0.35 x tracks / A + 0.25 x notes / N + 0.25 x drum hits / D, plus 0.15
// with a kick; with the maxima (each at least 1) the score lies in 0..1.
double bar_energy_score(const BarFeatures& bar, double A, double N, double D);

struct SectionSpan {
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    double score = 0;
};

struct SectionMap {
    std::vector<SectionSpan> sections;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> fills;
};

SectionMap arrange_sections(const std::vector<BarFeatures>& bars);

}  // namespace tovu::music
