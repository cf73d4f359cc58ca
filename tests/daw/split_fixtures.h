// What the tests of the instruments whose voices render apart share: the
// instrument seen only as an instrument, so that the renderer takes it piece
// by piece as it comes, and a song whose split tracks must render to the
// bits of that song on any number of workers.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/inst/instrument.h"

namespace tovu::daw::test {

// `Inst` behind an instrument that hands every call on to it. Seen only as
// an instrument, the renderer takes it piece by piece as it comes; a test's
// own wrapper adds what it watches.
template <class Inst>
class Forwarded : public Instrument {
public:
    explicit Forwarded(std::unique_ptr<Inst> inst) : inst_(std::move(inst)) {}
    void note_on(std::uint8_t key, float velocity) override { inst_->note_on(key, velocity); }
    void note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff, float reso) override {
        inst_->note_on_expr(key, velocity, pan, cutoff, reso);
    }
    void note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso, std::string_view lyric,
                       float length) override {
        inst_->note_on_lyric(key, velocity, pan, cutoff, reso, lyric, length);
    }
    void note_off(std::uint8_t key) override { inst_->note_off(key); }
    void note_bend(std::uint8_t key, float semitones) override { inst_->note_bend(key, semitones); }
    void note_pressure(std::uint8_t key, float value) override { inst_->note_pressure(key, value); }
    void note_timbre(std::uint8_t key, float value) override { inst_->note_timbre(key, value); }
    void all_notes_off() override { inst_->all_notes_off(); }
    void set_tempo(double bpm) override { inst_->set_tempo(bpm); }
    void skip_frames(std::uint64_t frames) override { inst_->skip_frames(frames); }
    void render(std::span<float> block) override { inst_->render(block); }
    ParamViews params() const override { return inst_->params(); }
    void set_param(std::string_view name, float value) override { inst_->set_param(name, value); }
    std::string_view name() const override { return inst_->name(); }

protected:
    std::unique_ptr<Inst> inst_;
};

template <class Inst>
using AsItComes = Forwarded<Inst>;

// `inst` as it is, or seen only as an instrument.
template <class Inst>
std::unique_ptr<Instrument> split_or_as_it_comes(std::unique_ptr<Inst> inst, bool as_it_comes) {
    if (as_it_comes) return std::make_unique<AsItComes<Inst>>(std::move(inst));
    return inst;
}

// The first five seconds of `song(pool, as_it_comes)` (and half a second of
// tail), rendered on each of `pools` (nullptr: without a pool) with its
// instruments as they are, hold the bits and the track meters of the song
// whose instruments render as they come.
template <class Song>
void expect_split_song_same_bits(Song&& song, std::initializer_list<DspPool*> pools) {
    DawEngine alone = song(dsp_pool(), true);
    const std::vector<float> want = render_offline(alone, 0.0, 5.0, 0.5);
    double energy = 0.0;
    for (float x : want) energy += static_cast<double>(x) * x;
    ASSERT_GT(energy, 5.0);
    for (DspPool* pool : pools) {
        SCOPED_TRACE(::testing::Message() << (pool ? pool->thread_count() : 0) << " workers");
        DawEngine e = song(pool, false);
        const std::vector<float> got = render_offline(e, 0.0, 5.0, 0.5);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)));
        for (std::size_t i = 0; i < e.project.tracks.size(); ++i)
            EXPECT_EQ(e.project.tracks[i].meter, alone.project.tracks[i].meter) << i;
    }
}

}  // namespace tovu::daw::test
