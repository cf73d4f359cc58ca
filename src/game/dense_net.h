// Small fully connected feed-forward networks of 32-bit floats, trained by
// plain stochastic gradient descent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::game {

enum class Activation : std::uint8_t { Identity = 0, Relu = 1, Tanh = 2, Sigmoid = 3 };

// "relu", "tanh", "sigmoid" or "logistic" (ASCII case ignored); anything
// else is the identity.
Activation activation_from_name(std::string_view name);

struct DenseLayer {
    std::vector<float> weights;  // out x in, row-major by output
    std::vector<float> biases;   // out
    std::uint64_t in = 0, out = 0;
    Activation activation = Activation::Identity;
};

class DenseNet {
public:
    DenseNet(std::uint64_t input_size, std::uint64_t seed);

    // Appends a layer of `size` outputs fed by the last one, with Glorot
    // uniform weights from the network's own generator. Sizes whose weights
    // would not fit in memory are refused (false).
    bool add_layer(std::uint64_t size, Activation activation);
    std::vector<float> forward(const std::vector<float>& input) const;
    // One gradient step towards `target`; answers the loss before it.
    float train_step(const std::vector<float>& input, const std::vector<float>& target, float rate);

    // The TNN1 bytes: magic, input size, layer count, then per layer in,
    // out, activation byte, weights and biases (little-endian).
    std::string to_tnn1() const;
    // Nothing for bytes that are not a whole TNN1 network, or whose sizes
    // exceed what a network may hold; counts are checked against the bytes
    // left before anything is reserved.
    static std::optional<DenseNet> from_tnn1(std::string_view bytes);

    // Every layer's values for one input: the (padded or cut) input first,
    // the output last.
    std::vector<std::vector<float>> trace(const std::vector<float>& input) const;
    // One gradient step from a trace and the loss gradient at the outputs
    // (the last activation's derivative is applied here); answers the
    // gradient at the input.
    std::vector<float> backprop(const std::vector<std::vector<float>>& trace, std::vector<float> output_gradient,
                                float rate);

    std::uint64_t input_size() const { return input_size_; }
    const std::vector<DenseLayer>& layers() const { return layers_; }

    // Most weights one network may hold.
    static constexpr std::uint64_t kMaxWeights = std::uint64_t{1} << 26;

private:
    std::vector<DenseLayer> layers_;
    std::uint64_t input_size_;
    std::uint64_t rng_;
    std::uint64_t weights_ = 0;
};

}  // namespace tovu::game
