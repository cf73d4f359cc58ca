// Notes and one-clip tracks for the import production tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::imp::test {

// Start and length are in beats, and start counts from the clip's own start. The lyric stays
// empty, so tests that need words set them afterwards.
inline daw::Note note(double start, double len, std::uint8_t key = 60, float vel = 0.8f) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    n.vel = vel;
    return n;
}

// Takes the notes by value and moves them in, so one list can fill several tracks. A clip_len of 0
// stands for an open-ended clip.
inline daw::Track track_of(std::vector<daw::Note> notes, double clip_len = 64, std::string kind = "synth",
                           std::string name = "Keys") {
    daw::Track t;
    t.name = std::move(name);
    t.instrument_kind = std::move(kind);
    daw::Clip c;
    c.len = clip_len;
    c.notes = std::move(notes);
    t.clips.push_back(std::move(c));
    return t;
}

}  // namespace tovu::imp::test
