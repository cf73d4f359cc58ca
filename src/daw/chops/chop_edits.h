// Production edits on one placed chop phrase: the shared records and steps
// of the edit kinds, the renderer of the kinds that sit at the phrase end or
// span the phrase (reverse swell, tape stop, pitch dive, pitch riser, filter
// sweep, vocal pad, air pocket, echo throw), and the edit pass that runs the
// planned kinds in their fixed order. Edits never change audio: every sound
// is a note whose lyric names the frames of the vocal it plays.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daw/analysis/chop_tuning.h"
#include "daw/chops/chop_arrange.h"
#include "daw/chops/chop_set.h"
#include "daw/project/model.h"

namespace tovu::daw::chops {

struct PhraseEditParams {
    std::vector<Note> drums;
    std::vector<Note> chords;
    std::string genre;
    double length = 0;
    double level = 0;
    double tempo = 120;
    std::uint64_t seed = 0;
    double riser_gap = 0;
    std::uint64_t earlier = 0;
    const ChopSet* chops = nullptr;
    ChopTuning tuning;
    std::uint8_t tonic = 0;
    std::uint8_t mode = 0;
    bool slicer = false;
    bool lead_in = false;
};

using BeatSpan = std::pair<double, double>;

struct EditContext {
    std::vector<BeatSpan> claimed;
    const PhraseEditParams* params = nullptr;
    const ChopSet* chops = nullptr;
    std::vector<Note>* lead = nullptr;
    std::vector<Note>* doubles = nullptr;
    std::map<std::uint32_t, std::size_t> frame_map;
    std::size_t bars = 0;
    ChopRng rng{0};
    std::uint8_t mode = 0;
    std::uint8_t tonic_pc = 0;
};

struct EditPassResult {
    std::vector<Note> extra;
    std::vector<BeatSpan> sweep;
    std::vector<BeatSpan> echoes;
    std::vector<BeatSpan> pockets;
    std::vector<std::uint8_t> applied;
};

// Shared steps of the edit kinds.
bool window_free(const std::vector<BeatSpan>& claimed, double start, double end);
void clear_window(std::vector<Note>& notes, double start, double end);
using BendCurve = std::function<float(double)>;
void span_bend(Note& note, double span_start, double span_end, const BendCurve& curve);
// Linear through (position, value) points, held before the first and after the last.
float template_value(const std::vector<ExprPoint>& points, double p);
std::optional<std::size_t> phrase_end_chop(const ChopSet& set);
std::int32_t snapped_chop_key(const EditContext& ctx, float pitch, double beat);
std::vector<Note> chop_span_notes(const PhraseEditParams& params, const ChopSet& set, std::size_t chop, double start,
                                  double length, std::int32_t key, float velocity,
                                  const std::vector<ExprPoint>& curve, bool head);
void add_slice_flags(Note& note, std::string_view letters);

// One edit kind on the context's phrase; true when placed. Call and
// response (15) is never placed.
bool render_chop_edit(EditContext& ctx, std::uint8_t kind, EditPassResult& result);

// The kinds that pick bars or notes inside the phrase (octave jump 4,
// chipmunk double 5, decaying stutter 6, half-time 7, double-time 8, trance
// gate 9, glide 11, sample flip 12, ear candy fill 14, choke cut 16); the
// same contract as render_chop_edit.
bool render_bar_edit(EditContext& ctx, std::uint8_t kind, EditPassResult& result);

// The planned kinds of one phrase in their fixed order, each at most once.
EditPassResult run_chop_edit_pass(const PhraseEditParams& params, const std::vector<std::uint8_t>& kinds,
                                  std::vector<Note>& lead, std::vector<Note>& doubles);

}  // namespace tovu::daw::chops
