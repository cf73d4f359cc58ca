// The one interface behind which every audio effect of the workstation sits.
// Before each block the engine hands every effect of a chain its trigger,
// sidechain, trigger points and tempo (also to effects that ignore them),
// then processes the slots that are not bypassed in chain order. An
// operation an effect does not override keeps the answer given here.
// Effects keep no locks: their owner serialises every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

// A note trigger inside a block: frame offset and value 0..1.
struct TriggerPoint {
    std::uint32_t frame = 0;
    float value = 0.0f;
    bool operator==(const TriggerPoint&) const = default;
};

// What an effect follows: kind 0 its own track, 1 the other tracks, 2 the
// numbered track; the keys last given are valid for beats [span_start, span_end).
struct EffectLink {
    int kind = -1;
    int track = 0;
    double span_start = 0.0;
    double span_end = 0.0;
};

class Effect {
public:
    virtual ~Effect() = default;

    // Interleaved stereo, processed in place.
    virtual void process(std::span<float> block) = 0;
    // For `frames` frames of exact silence (+0.0 in every sample): when
    // processing them would leave them the same silence, advances the
    // effect exactly as that processing would and answers true; otherwise
    // changes nothing and answers false. The engine then leaves the silent
    // block as it is instead of processing it.
    virtual bool pass_silence(std::size_t /*frames*/) { return false; }
    // True when pass_silence, called after a block's trigger is off (flag 0
    // or level 0), would surely pass the silence over: a look that changes
    // nothing, for a caller that must know before the block's calls.
    virtual bool passes_untriggered_silence() const { return false; }
    // Frames of exact silence over which the effect rests, asked right
    // after a silent piece's calls (trigger off, no sidechain, the piece's
    // points and tempo, then pass_silence answering true unless bypassed):
    // further silent pieces of up to that many frames in all, of any
    // sizes, points and tempos and with no other call between them, would
    // each pass the silence over, and their calls would leave the effect as
    // one pass_silence of their frames' sum does (nothing at all when it
    // is bypassed). A chain may then make that one call instead of theirs.
    // 0, the default: no rest, every piece gets its calls.
    virtual std::uint64_t silence_rest() const { return 0; }
    // Value normalised 0..1; unknown names are ignored.
    virtual void set_param(std::string_view name, float value) = 0;
    virtual std::string_view name() const = 0;

    // flag 1 when a trigger route leads into the track, with the level.
    virtual void trigger(std::uint32_t /*flag*/, float /*level*/) {}
    virtual void set_tempo(double /*bpm*/, double /*beat*/) {}
    virtual void set_points(std::span<const TriggerPoint> /*points*/) {}
    // Readings for display, mapped to 0..1.
    virtual std::vector<float> meters() const { return {}; }
    // Takes a source (such as an audio file path); true when taken.
    virtual bool load_text(std::string_view /*text*/) { return false; }
    // Absent when the track has no sidechain route.
    virtual void set_sidechain(std::optional<std::span<const float>> /*sidechain*/) {}
    virtual std::vector<double> command(std::string_view /*name*/,
                                        std::span<const double> /*numbers*/,
                                        std::string_view /*text*/) {
        return {};
    }
    virtual std::string query(std::string_view /*key*/) const { return {}; }
    // The source text that load_text takes back.
    virtual std::string state_text() const { return {}; }
    virtual std::optional<EffectLink> link() const { return std::nullopt; }
    // Up to 32 keys sounding on the followed source, valid for [beat, span_end).
    virtual void set_link(std::span<const std::uint8_t> /*keys*/, double /*beat*/,
                          double /*span_end*/) {}
};

}  // namespace tovu::daw
