/*
 * Compares two project documents field by field and turns the differences into a short phrase. The
 * project-level function collects phrases in a fixed order and hands each pair of differing tracks
 * to a helper that appends its own to the same list. Only the first two phrases are shown, so the
 * order of the checks decides what the user reads. Tracks and clips are matched by position, not
 * by identity. The small helpers above format numbers, levels and labels.
 */
#include "daw/project/doc_change.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace tovu::daw {
namespace {

// A number as a musician reads it: whole when it is, else up to two decimals.
std::string change_number(double v) {
    if (!std::isfinite(v)) return "?";
    char buf[48];
    // Rounding to hundredths comes first so that the whole-number test sees the value that will be
    // printed: 119.999 becomes 120 and prints as "120", while 122.504 prints as "122.5".
    const double r = std::round(v * 100.0) / 100.0;
    if (r == std::floor(r)) std::snprintf(buf, sizeof buf, "%.0f", r);
    else std::snprintf(buf, sizeof buf, "%g", r);
    return buf;
}

// A level as the mixer shows it: decibels with one decimal, "-inf dB"
// for silence.
std::string change_level(double level) {
    if (std::isnan(level) || std::isinf(level)) return "?";
    // 0.00001 is -100 dB. The cut also keeps zero and negative levels away from log10.
    if (level <= 0.00001) return "-inf dB";
    // Scaling by 10 around the rounding keeps one decimal: level 0.5 gives -6.0206, then -60, then
    // -6.0.
    double db = std::round(20.0 * std::log10(level) * 10.0) / 10.0;
    // Negative zero compares equal to 0.0, so the assignment replaces it. Level 0.999 gives about
    // -0.009 dB, which rounds to -0.0.
    if (db == 0.0) db = 0.0;  // no "-0.0"
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f dB", db);
    return buf;
}

std::string change_arrow(const std::string& a, const std::string& b) { return a + " \u2192 " + b; }

std::string change_on_off(bool on) { return on ? "on" : "off"; }

// Sums arrangement and session clips, so a note passing from one to the other leaves the count
// unchanged.
std::size_t change_note_count(const TrackDoc& t) {
    std::size_t n = 0;
    for (const ClipDoc& c : t.clips) n += c.midi_notes.size();
    for (const ClipDoc& c : t.session) n += c.midi_notes.size();
    return n;
}

// The index counts from zero and the label from one: an unnamed track at index 0 is "track 1".
std::string change_track_label(const TrackDoc& t, std::size_t i) {
    return t.name.empty() ? "track " + std::to_string(i + 1) : t.name;
}

// The first clip that differs, when the clips are as many.
std::string change_in_clips(const std::vector<ClipDoc>& a, const std::vector<ClipDoc>& b) {
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
        if (a[k] == b[k]) continue;
        // Copies the old clip and replaces one aspect after another with the new clip's. The first
        // replacement that makes the two equal names the change. Replacements add up, so a clip
        // with both new notes and a new start reads as moved.
        ClipDoc x = a[k];
        x.midi_notes = b[k].midi_notes;
        if (x == b[k]) return " notes";
        x.start = b[k].start;
        if (x == b[k]) return " clip moved";
        // start has already been replaced here, so trimming the left edge, which changes start,
        // len and offset_s together, still counts as a resize.
        x.len = b[k].len;
        x.offset_s = b[k].offset_s;
        if (x == b[k]) return " clip resized";
        return " clip";
    }
    // Reached when no clip pair differs. From change_in_track that means the difference lies in
    // the session clips.
    return " clips";
}

// Appends one phrase per changed aspect of a track. Phrases carry the new name, so after a rename
// the old name appears only in the rename phrase itself.
void change_in_track(const TrackDoc& a, const TrackDoc& b, std::size_t i, std::vector<std::string>& out) {
    const std::string who = change_track_label(b, i);
    if (a.name != b.name) out.push_back("track name " + change_arrow(a.name, b.name));
    // An empty instrument is shown by its kind. A new instrument usually brings its own patch,
    // config and state, so the else branch keeps "sound" from being reported on top of it.
    if (a.instrument != b.instrument || a.kind != b.kind)
        out.push_back(who + " instrument " + change_arrow(a.instrument.empty() ? a.kind : a.instrument,
                                                     b.instrument.empty() ? b.kind : b.instrument));
    else if (a.patch != b.patch || a.config != b.config || a.state != b.state)
        out.push_back(who + " sound");
    if (a.level != b.level)
        out.push_back(who + " level " + change_arrow(change_level(a.level), change_level(b.level)));
    if (a.pan != b.pan) out.push_back(who + " pan " + change_arrow(change_number(a.pan), change_number(b.pan)));
    if (a.muted != b.muted) out.push_back(who + " mute " + change_on_off(b.muted));
    if (a.solo != b.solo) out.push_back(who + " solo " + change_on_off(b.solo));
    if (a.effects != b.effects) out.push_back(who + " effects");
    const std::size_t na = change_note_count(a), nb = change_note_count(b);
    // At most one phrase covers clips and notes, the coarsest difference first: number of
    // arrangement clips, then number of notes, then the contents.
    if (a.clips.size() != b.clips.size())
        out.push_back(who + " clips " + change_arrow(std::to_string(a.clips.size()), std::to_string(b.clips.size())));
    else if (na != nb)
        out.push_back(who + " notes " + change_arrow(std::to_string(na), std::to_string(nb)));
    else if (a.clips != b.clips || a.session != b.session) {
        // The clip counts are equal in this branch, so the pairwise walk covers both lists in
        // full.
        out.push_back(who + change_in_clips(a.clips, b.clips));
    }
    if (a.auto_lanes != b.auto_lanes) out.push_back(who + " automation");
    if (a.color != b.color) out.push_back(who + " colour");
}

}  // namespace

std::string describe_doc_change(const ProjectDoc& from, const ProjectDoc& to) {
    if (from == to) return "";
    std::vector<std::string> parts;
    if (from.name != to.name) parts.push_back("project name " + change_arrow(from.name, to.name));
    if (from.tempo_bpm != to.tempo_bpm)
        parts.push_back("tempo " + change_arrow(change_number(from.tempo_bpm), change_number(to.tempo_bpm)));
    if (from.tempo_map != to.tempo_map) parts.push_back("tempo map");
    const std::size_t na = from.tracks.size(), nb = to.tracks.size();
    // The shorter list's size is the first index that only the longer list has, so the lookup
    // stays in range. When the counts differ, the tracks are not compared with each other.
    if (nb > na) {
        parts.push_back(nb - na == 1 ? "track " + change_track_label(to.tracks[na], na) + " added"
                                     : std::to_string(nb - na) + " tracks added");
    } else if (na > nb) {
        parts.push_back(na - nb == 1 ? "track " + change_track_label(from.tracks[nb], nb) + " removed"
                                     : std::to_string(na - nb) + " tracks removed");
    } else {
        for (std::size_t i = 0; i < na; ++i)
            if (!(from.tracks[i] == to.tracks[i])) change_in_track(from.tracks[i], to.tracks[i], i, parts);
    }
    if (from.master_level != to.master_level)
        parts.push_back("master level " + change_arrow(change_level(from.master_level), change_level(to.master_level)));
    if (from.master_effects != to.master_effects || from.limiter != to.limiter) parts.push_back("master effects");
    if (from.master_auto != to.master_auto) parts.push_back("master automation");
    // Switching the loop on or off hides a change of its ends; those are reported only when the
    // switch stayed as it was.
    if (from.loop_on != to.loop_on) parts.push_back("loop " + change_on_off(to.loop_on));
    else if (from.loop_start != to.loop_start || from.loop_end != to.loop_end) parts.push_back("loop");
    if (from.routes != to.routes) parts.push_back("routing");
    if (from.scenes != to.scenes || from.slots != to.slots) parts.push_back("scenes");
    // The documents are known to differ here, so an empty list means the change is in a field
    // without a phrase of its own.
    if (parts.empty()) return "project settings";
    std::string out = parts[0];
    if (parts.size() > 1) out += ", " + parts[1];
    // Four phrases a, b, c, d come out as "a, b, ...".
    if (parts.size() > 2) out += ", ...";
    return out;
}

}  // namespace tovu::daw
