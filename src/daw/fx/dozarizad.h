// "Dozarizad": the guitar and amp rig, a graph of up to sixteen blocks
// edited through a small command language and reported as compact JSON.
#pragma once

#include <array>
#include <vector>

#include "daw/fx/effect.h"
#include "daw/fx/rig/rig_kinds.h"

namespace tovu::daw {

class Dozarizad final : public Effect {
public:
    static constexpr std::size_t kMaxNodes = 16;
    static constexpr std::size_t kChunk = 128;

    explicit Dozarizad(float sample_rate);

    void process(std::span<float> block) override;
    // "input", "level" or "mix"; clamped to 0..1, values that are not finite ignored.
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Dozarizad"; }
    // One decaying peak per node.
    std::vector<float> meters() const override;
    std::vector<double> command(std::string_view word, std::span<const double> numbers,
                                std::string_view text) override;
    // "nodes", "config", "kinds" or "presets"; anything else is empty.
    std::string query(std::string_view key) const override;

    std::size_t node_count() const { return nodes_.size(); }
    const rig::RigNode& node(std::size_t i) const { return nodes_[i]; }

private:
    std::vector<double> add(std::span<const double> numbers, std::string_view text);
    std::vector<double> move(std::size_t from, std::size_t to);
    void remove(std::size_t i);
    std::vector<double> load_preset(std::string_view text);
    std::vector<double> load_config(std::string_view text);
    std::string nodes_json() const;

    std::vector<rig::RigNode> nodes_;
    float sample_rate_;
    float input_ = 0.5f, level_ = 0.5f, mix_ = 1.0f;
    float in_gain_ = 1.0f, out_gain_ = 1.0f;
    std::array<std::pair<float, float>, kMaxNodes> slots_{};
    std::array<float, kMaxNodes> chunk_peaks_{};
};

}  // namespace tovu::daw
