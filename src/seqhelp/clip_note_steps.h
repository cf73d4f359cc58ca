// Per-note steps over the notes of a clip: single fields, tick positions,
// events for the theory tools, workstation values for the program, copies
// moved in time and the notes placed on the song's timeline. Each walks the
// note list once and appends one result per note. The note, clip and value
// types are the workstation's (notes carry start, len, key, vel, pan,
// cutoff, reso, lyric and the bend, press and timbre point lists; values
// are made with Value::num and Value::str).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "music/theory_types.h"
#include "platform/number_cast.h"
#include "seqhelp/event_measures.h"

namespace tovu::seqhelp {

template <class Notes>
void note_starts(const Notes& notes, std::vector<double>& out) {
    for (const auto& n : notes) out.push_back(n.start);
}
template <class Notes>
void note_lengths(const Notes& notes, std::vector<double>& out) {
    for (const auto& n : notes) out.push_back(n.len);
}
template <class Notes>
void note_keys(const Notes& notes, std::vector<std::uint8_t>& out) {
    for (const auto& n : notes) out.push_back(n.key);
}
template <class Notes>
void note_keys_wide(const Notes& notes, std::vector<std::uint32_t>& out) {
    for (const auto& n : notes) out.push_back(n.key);
}
// round(start x 48), halves away from zero, saturating.
template <class Notes>
void note_start_ticks(const Notes& notes, std::vector<std::int64_t>& out) {
    for (const auto& n : notes) out.push_back(platform::round_i64(n.start * 48.0));
}
template <class Notes>
void note_spans_keys(const Notes& notes, std::vector<std::tuple<double, double, std::uint8_t>>& out) {
    for (const auto& n : notes) out.emplace_back(n.start, n.len, n.key);
}
template <class Notes>
void notes_to_events(const Notes& notes, std::vector<music::TheoryNote>& out) {
    for (const auto& n : notes) out.push_back({n.start, n.len, static_cast<double>(n.vel), n.key});
}
// 1 with bend points, plus 2 with pressure points, plus 4 with timbre points.
template <class Note>
double note_expression_flag(const Note& n) {
    return (n.bend.empty() ? 0 : 1) + (n.press.empty() ? 0 : 2) + (n.timbre.empty() ? 0 : 4);
}
template <class Notes, class Value>
void note_expression_values(const Notes& notes, std::vector<Value>& out) {
    for (const auto& n : notes) out.push_back(Value::num(note_expression_flag(n)));
}
template <class Notes, class Value>
void note_lyric_values(const Notes& notes, std::vector<Value>& out) {
    for (const auto& n : notes) out.push_back(Value::str(n.lyric));
}
template <class Notes>
void note_starts_named(const Notes& notes, const std::string& name, std::vector<std::pair<double, std::string>>& out) {
    for (const auto& n : notes) out.emplace_back(n.start, name);
}
// Full copies, max(a - b, 0) beats later (no shift when a - b is not a
// number).
template <class Notes, class Note>
void notes_delayed(const Notes& notes, const double& a, const double& b, std::vector<Note>& out) {
    const double d = a - b;
    const double shift = d > 0 ? d : 0.0;
    for (const auto& n : notes) {
        out.push_back(n);
        out.back().start += shift;
    }
}
template <class Clip>
void clip_note_spans(const Clip& clip, std::vector<std::pair<double, double>>& out) {
    for (const auto& n : clip.notes) out.emplace_back(clip.start + n.start, clip.start + n.start + n.len);
}
template <class Clip>
void clip_note_starts_lengths(const Clip& clip, std::vector<std::pair<double, double>>& out) {
    for (const auto& n : clip.notes) out.emplace_back(clip.start + n.start, n.len);
}
template <class Clip, class Note>
void clip_notes_with_start(const Clip& clip, std::vector<std::pair<double, Note>>& out) {
    for (const auto& n : clip.notes) out.emplace_back(clip.start + n.start, n);
}
// On the timeline, with only start, length, velocity and key kept: pan 0,
// cutoff and resonance 0.5, no lyric, no expression points.
template <class Clip, class Note>
void clip_notes_flattened(const Clip& clip, std::vector<Note>& out) {
    for (const auto& n : clip.notes) out.push_back(plain_note<Note>(clip.start + n.start, n.len, n.vel, n.key));
}
template <class Notes>
double latest_note_end(const Notes& notes, double start) {
    for (const auto& n : notes) start = later_end(start, n.start + n.len);
    return start;
}

}  // namespace tovu::seqhelp
