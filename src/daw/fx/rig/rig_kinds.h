// The guitar rig's blocks as the graph sees them: the block interface, the
// twenty kinds with their parameter names and defaults, the node record and
// the factory that builds a node of a kind at a sample rate.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::daw::rig {

class RigBlock {
public:
    virtual ~RigBlock() = default;
    // Normalised values in the kind's order; called before every chunk.
    virtual void set_params(std::span<const float> params, float sample_rate) = 0;
    virtual std::pair<float, float> tick(float left, float right) = 0;
    // Gain reduction of the gate and compressor, 0 elsewhere.
    virtual float meter() const { return 0.0f; }
};

struct RigParamDef {
    std::string_view name;
    float def;
};

struct RigKindInfo {
    std::string_view name;
    std::span<const RigParamDef> params;
};

inline constexpr std::size_t kRigKindCount = 20;
const std::array<RigKindInfo, kRigKindCount>& rig_kinds();

struct RigNode {
    std::vector<float> params;
    std::unique_ptr<RigBlock> block;
    unsigned kind = 0;
    std::int32_t input = -1;
    float level = 1.0f;
    float peak = 0.0f;
    float block_meter = 0.0f;
    bool bypass = false;
    bool out = false;
};

// `kind` below kRigKindCount.
RigNode rig_factory(unsigned kind, float sample_rate);

// Trimmed, ASCII case-insensitive; the first match in table order.
std::optional<unsigned> find_rig_kind(std::string_view text);
// Trimmed, exact; index into the kind's parameter list.
std::optional<std::size_t> find_rig_param(unsigned kind, std::string_view text);

std::string_view trim_blank(std::string_view s);
bool same_ascii_folded(std::string_view a, std::string_view b);

// Block constructors, one per kind (rig_blocks_*.cpp).
std::unique_ptr<RigBlock> make_gate(float sr);
std::unique_ptr<RigBlock> make_compressor(float sr);
std::unique_ptr<RigBlock> make_boost(float sr);
std::unique_ptr<RigBlock> make_overdrive(float sr);
std::unique_ptr<RigBlock> make_distortion(float sr);
std::unique_ptr<RigBlock> make_fuzz(float sr);
std::unique_ptr<RigBlock> make_amp(float sr);
std::unique_ptr<RigBlock> make_cab(float sr);
std::unique_ptr<RigBlock> make_eq(float sr);
std::unique_ptr<RigBlock> make_wah(float sr);
std::unique_ptr<RigBlock> make_chorus(float sr);
std::unique_ptr<RigBlock> make_flanger(float sr);
std::unique_ptr<RigBlock> make_phaser(float sr);
std::unique_ptr<RigBlock> make_tremolo(float sr);
std::unique_ptr<RigBlock> make_vibrato(float sr);
std::unique_ptr<RigBlock> make_delay(float sr);
std::unique_ptr<RigBlock> make_reverb(float sr);
std::unique_ptr<RigBlock> make_octaver(float sr);
std::unique_ptr<RigBlock> make_volume(float sr);
std::unique_ptr<RigBlock> make_slicer(float sr);

// Two identical channel states, driven one after the other; `Ch` has
// set(params, sr), tick(x) and, optionally, meter().
template <class Ch>
class PerChannel final : public RigBlock {
public:
    explicit PerChannel(float sr) : ch_{Ch(sr, 0.0f), Ch(sr, 1.0f)} {}
    void set_params(std::span<const float> p, float sr) override {
        ch_[0].set(p, sr);
        ch_[1].set(p, sr);
    }
    std::pair<float, float> tick(float l, float r) override { return {ch_[0].tick(l), ch_[1].tick(r)}; }
    float meter() const override {
        if constexpr (requires(const Ch& c) { c.meter(); }) {
            const float a = ch_[0].meter(), b = ch_[1].meter();
            if (a != a) return b;
            if (b != b) return a;
            return a > b ? a : b;
        } else {
            return 0.0f;
        }
    }
    Ch& channel(int i) { return ch_[i]; }

private:
    Ch ch_[2];
};

}  // namespace tovu::daw::rig
