// Editing a project by spans of beats: cutting clips at a beat, moving all
// material after a beat, copying a span and pasting it elsewhere, remapping
// spans against each other, and the ruler sections stored with the project.
// Clips of every track, all automation, tempo points and ruler sections move
// together. The caller holds the engine lock; nothing here fails.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "daw/project/model.h"
#include "songan/request_phrases.h"

namespace tovu::arrange {

inline constexpr double kEps = 1e-6;

using songan::RulerSection;
using songan::ruler_sections;

// Drops broken and empty sections, snaps bounds to 5 decimals, sorts by
// start and writes the stored text (names cannot split it).
void store_ruler_sections(daw::Project& p, std::vector<RulerSection> sections);

struct LaneCopy {
    bool on_track = true;
    std::uint64_t track = 0;
    std::string param;
    std::vector<daw::AutoPoint> points;
};

struct SpanCopy {
    std::vector<std::pair<std::uint64_t, daw::Clip>> clips;
    std::vector<LaneCopy> lanes;
    std::vector<daw::TempoPoint> tempo;
    std::vector<RulerSection> sections;
    double length = 0;
};

struct SpanMove {
    double from = 0;
    double to = 0;
    double delta = 0;
};

double tempo_at(const daw::Project& p, double beat);
double project_content_end(const daw::Project& p);
std::vector<daw::AutoLane*> all_automation_lanes(daw::Project& p);

void split_clips_at(daw::Project& p, double x);
void shift_material_after(daw::Project& p, double x, double delta);
SpanCopy copy_span(daw::Project& p, double a, double b);
void paste_span_copy(daw::Project& p, const SpanCopy& copy, double at, double len, bool with_sections);
void apply_span_moves(daw::Project& p, const std::vector<SpanMove>& moves);
// Makes room at `at` and fills it with repeats of source a..b.
void fill_span_by_repeat(daw::Project& p, double a, double b, double at, double length, bool with_sections);

}  // namespace tovu::arrange
