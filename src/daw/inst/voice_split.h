// An instrument whose voices can be rendered apart from its note events, so
// that one track's voices can be spread over several threads. For a run of
// pieces an offline render hands over at once, render() only notes each
// piece; the note events are taken and the voices chosen as they come, from
// the events alone. The voices then render in fixed groups, each group over
// the whole run into a buffer of its own, and the caller adds the groups in
// group order: the sound depends neither on how many threads render the
// groups nor on the order they run in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

namespace tovu::daw {

class VoiceSplit {
public:
    static constexpr std::size_t kGroups = 8;

    virtual ~VoiceSplit() = default;
    // From now on render() notes its piece instead of rendering it; the run
    // holds at most `run_samples` interleaved samples.
    virtual void split_begin(std::size_t run_samples) = 0;
    // Renders group g's voices over every piece noted since split_begin.
    // Different groups may render at once on different threads; nothing
    // else may be called meanwhile.
    virtual void split_render(std::size_t g) = 0;
    // Group g's sound in the run's piece `piece` (the piece-th render call
    // since split_begin, as many samples as that call's block), or nothing
    // when none of the group's voices played in it.
    virtual std::span<const float> split_output(std::size_t g, std::size_t piece) const = 0;
    // Adds the instrument's sound in the run's piece `piece` to `out` (as
    // many samples as that piece), once every group has rendered; called
    // for the pieces in order. By default each group's output, in group
    // order; an instrument with work of its own after its voices (effects
    // of its own) does it here.
    virtual void split_add(std::size_t piece, std::span<float> out) {
        float* __restrict to = out.data();
        for (std::size_t g = 0; g < kGroups; ++g) {
            const std::span<const float> sound = split_output(g, piece);
            const float* __restrict add = sound.data();
            const std::size_t n = std::min(sound.size(), out.size());
            for (std::size_t s = 0; s < n; ++s) to[s] += add[s];
        }
    }
    // Whether a run would render the voices apart with the instrument's
    // settings as they are now: an instrument that would render its run as
    // it comes anyway is better rendered as any other.
    virtual bool split_wanted() const { return true; }
    // Whether the run may change the instrument's parameters between pieces
    // (automation): the voices then render each piece with the values it
    // had when it came.
    virtual bool split_follows_values() const { return false; }
    // Whether split_add waits by itself for the groups to reach its piece,
    // so that it may be called while they still render (each group then
    // renders its voices piece by piece).
    virtual bool split_streams() const { return false; }
    // Back to rendering each piece as it comes.
    virtual void split_end() = 0;
};

}  // namespace tovu::daw
