// An undo step named by what it gives back: one change of each kind
// between two documents of a project, and what the words say of it.
#include "daw/project/doc_change.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tovu::daw;

// Fields not set here keep NoteDoc's defaults, so two notes from this helper differ only in start
// and key.
NoteDoc doc_change_note(double start, std::uint8_t key) {
    NoteDoc n;
    n.start = start;
    n.len = 1;
    n.key = key;
    n.vel = 0.9f;
    return n;
}

TrackDoc doc_change_track(const char* name) {
    TrackDoc t;
    t.name = name;
    return t;
}

ProjectDoc doc_change_song() {
    ProjectDoc d = project_named("Song", 120.0);
    TrackDoc t = doc_change_track("Bass");
    t.instrument = "synth";
    t.level = 0.8f;
    ClipDoc c;
    c.start = 0;
    c.len = 4;
    c.midi_notes.push_back(doc_change_note(0, 36));
    t.clips.push_back(c);
    d.tracks.push_back(t);
    return d;
}

TEST(DocChange, NamesEachKindOfChange) {
    // Each row pairs the expected text with the edit that should produce it; an edit that does
    // nothing expects an empty string. A changed note count is shown as numbers, while an edited
    // note with the count unchanged gives just "Bass notes". The level of 0.9999 lies a hair below
    // 0 dB and must read "0.0 dB", without a minus sign.
    const struct {
        const char* said;
        std::function<void(ProjectDoc&)> change;
    } cases[] = {
        {"", [](ProjectDoc&) {}},
        {"tempo 120 \u2192 87.5", [](ProjectDoc& d) { d.tempo_bpm = 87.5; }},
        {"track Bass removed", [](ProjectDoc& d) { d.tracks.clear(); }},
        {"track Keys added", [](ProjectDoc& d) { d.tracks.push_back(doc_change_track("Keys")); }},
        {"track name Bass \u2192 Sub", [](ProjectDoc& d) { d.tracks[0].name = "Sub"; }},
        // Levels read as the mixer shows them, both sides alike.
        {"Bass level -1.9 dB \u2192 -6.0 dB", [](ProjectDoc& d) { d.tracks[0].level = 0.5f; }},
        {"Bass level -1.9 dB \u2192 4.0 dB", [](ProjectDoc& d) { d.tracks[0].level = 1.5857f; }},
        {"Bass level -1.9 dB \u2192 0.0 dB", [](ProjectDoc& d) { d.tracks[0].level = 0.9999f; }},
        {"Bass level -1.9 dB \u2192 -inf dB", [](ProjectDoc& d) { d.tracks[0].level = 0.0f; }},
        {"master level -0.9 dB \u2192 -6.0 dB", [](ProjectDoc& d) { d.master_level = 0.5f; }},
        {"Bass mute on", [](ProjectDoc& d) { d.tracks[0].muted = true; }},
        {"Bass notes 1 \u2192 2", [](ProjectDoc& d) { d.tracks[0].clips[0].midi_notes.push_back(doc_change_note(1, 38)); }},
        {"Bass notes", [](ProjectDoc& d) { d.tracks[0].clips[0].midi_notes[0].key = 40; }},
        {"Bass clip moved", [](ProjectDoc& d) { d.tracks[0].clips[0].start = 8; }},
        {"Bass clip resized", [](ProjectDoc& d) { d.tracks[0].clips[0].len = 8; }},
        {"Bass clips 1 \u2192 0", [](ProjectDoc& d) { d.tracks[0].clips.clear(); }},
        {"loop on", [](ProjectDoc& d) { d.loop_on = true; }},
        {"tempo 120 \u2192 90, Bass mute on", [](ProjectDoc& d) {
             // Two edits in one step: both are named, joined by a comma, the tempo before the
             // track.
             d.tempo_bpm = 90;
             d.tracks[0].muted = true;
         }},
        {"project settings", [](ProjectDoc& d) { d.meta.emplace_back("k", "v"); }},
    };
    const ProjectDoc from = doc_change_song();
    for (const auto& c : cases) {
        // A fresh copy for each case, so edits don't pile up and tracks[0] still exists after the
        // case that clears the tracks.
        ProjectDoc to = from;
        c.change(to);
        EXPECT_EQ(describe_doc_change(from, to), c.said);
    }
}

}  // namespace
