// Small builders for the feel tests: tracks with one clip of notes and an
// instrument that lists a fixed parameter table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "daw/project/model.h"

namespace tovu::feel::testing {

class ParamOnlyInstrument : public daw::Instrument {
public:
    explicit ParamOnlyInstrument(daw::ParamViews params) : params_(std::move(params)) {}
    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    void render(std::span<float>) override {}
    daw::ParamViews params() const override { return params_; }
    void set_param(std::string_view, float) override {}
    std::string_view name() const override { return "params"; }

private:
    daw::ParamViews params_;
};

// The start counts from the beginning of the clip, not of the song, so a clip that starts at 10
// plays a note at 4 on beat 14.
inline daw::Note note_at(double start, double len, std::uint8_t key = 60, float vel = 0.8f) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = key;
    n.vel = vel;
    return n;
}

inline daw::Track track_with(std::string name, std::vector<daw::Note> notes, double clip_len = 64,
                             double clip_start = 0) {
    daw::Track t = daw::track_new(std::move(name), false, 0, nullptr);
    daw::Clip c = daw::clip_new("clip", clip_start, clip_len);
    c.notes = std::move(notes);
    t.clips.push_back(std::move(c));
    return t;
}

template <class... T>
std::vector<daw::Track> tracks_of(T&&... t) {
    // Tracks are moved in one by one because an initializer list would copy them. Even a named
    // track passed as an argument is left moved-from.
    std::vector<daw::Track> v;
    (v.push_back(std::move(t)), ...);
    return v;
}

}  // namespace tovu::feel::testing
