/*
 * Runs, trains and stores a chain of fully connected layers. A forward pass records each layer's
 * values in a trace; training turns the error at the last entry into a gradient and walks the same
 * trace backwards, changing weights as it goes. Layers are appended in order, each taking its
 * input width from the one before. The byte form holds sizes, activations, weights and biases, but
 * not the state of the random generator.
 */
#include "game/dense_net.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace tovu::game {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

float activate(Activation a, float s) {
    switch (a) {
        case Activation::Relu: return s > 0 ? s : 0.0f;
        case Activation::Tanh: return std::tanh(s);
        case Activation::Sigmoid: return 1.0f / (std::exp(-s) + 1.0f);
        default: return s;
    }
}

// Takes the activation's output y, not the sum that went into it, so the trace alone is enough for
// training. A sigmoid output of 0.5 gives 0.25.
float derivative(Activation a, float y) {
    switch (a) {
        case Activation::Relu: return y > 0 ? 1.0f : 0.0f;
        case Activation::Tanh: return 1.0f - y * y;
        case Activation::Sigmoid: return (1.0f - y) * y;
        default: return 1.0f;
    }
}

// Inputs, weights or biases that are not there count as zero instead of being read out of bounds.
std::vector<float> layer_forward(const DenseLayer& l, const std::vector<float>& x) {
    std::vector<float> y(l.out);
    for (std::uint64_t o = 0; o < l.out; ++o) {
        float s = o < l.biases.size() ? l.biases[o] : 0.0f;
        for (std::uint64_t j = 0; j < l.in; ++j) {
            const std::uint64_t w = o * l.in + j;
            if (w < l.weights.size() && j < x.size()) s = s + l.weights[w] * x[j];
        }
        y[o] = activate(l.activation, s);
    }
    return y;
}

}  // namespace

Activation activation_from_name(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "relu") return Activation::Relu;
    if (lower == "tanh") return Activation::Tanh;
    if (lower == "sigmoid" || lower == "logistic") return Activation::Sigmoid;
    return Activation::Identity;
}

// The seed fixes the generator's start, so the same seed and the same sequence of added layers
// give the same weights.
DenseNet::DenseNet(std::uint64_t input_size, std::uint64_t seed) : input_size_(input_size), rng_(seed ^ kGolden) {}

bool DenseNet::add_layer(std::uint64_t size, Activation activation) {
    DenseLayer l;
    l.in = layers_.empty() ? input_size_ : layers_.back().out;
    l.out = size;
    l.activation = activation;
    std::uint64_t count = 0;
    // Checked before anything is allocated or the generator moves, so a refusal leaves the network
    // as it was. The output count has its own test because a layer with zero inputs has zero
    // weights however many outputs, and biases, it asks for.
    if (__builtin_mul_overflow(l.in, l.out, &count) || count > kMaxWeights - weights_ || l.out > kMaxWeights)
        return false;
    // The range narrows as the layer grows: 4 inputs and 2 outputs give sqrt(6/6) = 1, and about
    // 1.414 for Relu.
    float limit = std::sqrt(6.0f / static_cast<float>(l.in + l.out));
    if (activation == Activation::Relu) limit *= 1.4142135f;
    l.weights.resize(count);
    for (float& w : l.weights) {
        rng_ += kGolden;
        std::uint64_t z = rng_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // Keeps the top 24 bits, which a float holds exactly, so u lies in [0, 1) and the weight
        // in [-limit, limit); u = 0.5 gives weight 0.
        const float u = static_cast<float>(z >> 40) * 0x1p-24f;
        w = (2.0f * u - 1.0f) * limit;
    }
    l.biases.assign(l.out, 0.0f);
    weights_ += count;
    layers_.push_back(std::move(l));
    return true;
}

// Entry 0 is the input and entry h + 1 is the output of layer h, so the trace has one entry more
// than there are layers; backprop relies on that layout. Without layers the last entry is the
// adjusted input itself, and forward returns it.
std::vector<std::vector<float>> DenseNet::trace(const std::vector<float>& input) const {
    std::vector<std::vector<float>> t;
    std::vector<float> x;
    // Only what the network takes: a huge input size is not padded out
    // beyond the layers that read it.
    x.assign(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(input_size_, input.size())));
    x.resize(input_size_, 0.0f);
    t.push_back(std::move(x));
    for (const DenseLayer& l : layers_) t.push_back(layer_forward(l, t.back()));
    return t;
}

std::vector<float> DenseNet::forward(const std::vector<float>& input) const { return trace(input).back(); }

// The loss is half the sum of squared errors, so its gradient at each output is simply y minus
// target. An output of 3 with target 1 gives d = 2 and loss 2. Outputs beyond the end of target
// are trained towards zero.
float DenseNet::train_step(const std::vector<float>& input, const std::vector<float>& target, float rate) {
    const std::vector<std::vector<float>> t = trace(input);
    const std::vector<float>& y = t.back();
    std::vector<float> d(y.size());
    float loss = 0;
    for (std::size_t o = 0; o < y.size(); ++o) {
        d[o] = y[o] - (o < target.size() ? target[o] : 0.0f);
        loss = loss + d[o] * d[o];
    }
    loss = 0.5f * loss;
    backprop(t, std::move(d), rate);
    return loss;
}

std::vector<float> DenseNet::backprop(const std::vector<std::vector<float>>& t, std::vector<float> d, float rate) {
    // A trace that does not match the layer count changes nothing and answers a zero gradient.
    if (layers_.empty() || t.size() != layers_.size() + 1) return std::vector<float>(input_size_, 0.0f);
    const std::vector<float>& y = t.back();
    // From here on d is the gradient with respect to a layer's weighted sums, before its
    // activation.
    for (std::size_t o = 0; o < d.size() && o < y.size(); ++o) d[o] = derivative(layers_.back().activation, y[o]) * d[o];
    for (std::size_t h = layers_.size(); h-- > 0;) {
        DenseLayer& l = layers_[h];
        const std::vector<float>& x = t[h];
        // e must be complete before the weights below are changed, as the gradient for the
        // previous layer depends on the weights that produced this trace.
        std::vector<float> e(l.in, 0.0f);
        for (std::uint64_t j = 0; j < l.in; ++j) {
            float s = 0;
            for (std::uint64_t o = 0; o < l.out && o < d.size(); ++o) s = s + l.weights[o * l.in + j] * d[o];
            // The network input has no activation behind it, so at layer 0 the plain gradient is
            // kept and becomes the return value.
            if (h > 0 && j < x.size()) s = s * derivative(layers_[h - 1].activation, x[j]);
            e[j] = s;
        }
        for (std::uint64_t o = 0; o < l.out && o < d.size(); ++o) {
            // With d = 0.5, rate = 0.1 and x = 2 the step is 0.05: the bias falls by 0.05 and the
            // weight by 0.1.
            const float step = d[o] * rate;
            l.biases[o] = l.biases[o] - step;
            for (std::uint64_t j = 0; j < l.in && j < x.size(); ++j)
                l.weights[o * l.in + j] = l.weights[o * l.in + j] - step * x[j];
        }
        d = std::move(e);
    }
    return d;
}

std::string DenseNet::to_tnn1() const {
    std::string out = "TNN1";
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    };
    // Floats are written as their raw bits, so they read back exactly.
    auto put_f = [&](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(bits);
    };
    put32(static_cast<std::uint32_t>(input_size_));
    put32(static_cast<std::uint32_t>(layers_.size()));
    for (const DenseLayer& l : layers_) {
        put32(static_cast<std::uint32_t>(l.in));
        put32(static_cast<std::uint32_t>(l.out));
        out += static_cast<char>(l.activation);
        for (float w : l.weights) put_f(w);
        for (float b : l.biases) put_f(b);
    }
    return out;
}

std::optional<DenseNet> DenseNet::from_tnn1(std::string_view bytes) {
    // Twelve bytes cover the magic and two 32-bit numbers, which is why the results of the first
    // two get32 calls need no check.
    if (bytes.size() < 12 || bytes.substr(0, 4) != "TNN1") return std::nullopt;
    std::size_t pos = 4;
    auto get32 = [&](std::uint32_t& v) {
        if (bytes.size() - pos < 4) return false;
        v = 0;
        // Reads from the highest byte down, the reverse of put32: bytes 2, 1, 0, 0 give 258.
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[pos + i]);
        pos += 4;
        return true;
    };
    auto get_floats = [&](std::uint64_t n, std::vector<float>& out) {
        // Dividing the bytes left, rather than multiplying n by 4, cannot overflow, and it stops a
        // large count before resize.
        if (n > (bytes.size() - pos) / 4) return false;
        out.resize(n);
        for (float& f : out) {
            std::uint32_t bits = 0;
            get32(bits);
            std::memcpy(&f, &bits, 4);
        }
        return true;
    };
    std::uint32_t input_size = 0, count = 0;
    get32(input_size);
    get32(count);
    // The padded input is held whole: sizes beyond what a network may hold
    // are refused rather than allocated.
    if (input_size > kMaxWeights) return std::nullopt;
    DenseNet net(input_size, 0);
    for (std::uint32_t k = 0; k < count; ++k) {
        // A layer header takes 9 bytes: two 32-bit sizes and the activation byte.
        if (bytes.size() - pos < 9) return std::nullopt;
        DenseLayer l;
        std::uint32_t in = 0, out = 0;
        get32(in);
        get32(out);
        const auto code = static_cast<std::uint8_t>(bytes[pos++]);
        l.in = in;
        l.out = out;
        // Unknown activation codes load as Identity instead of failing.
        l.activation = code < 4 ? static_cast<Activation>(code) : Activation::Identity;
        if (l.in > kMaxWeights || l.out > kMaxWeights) return std::nullopt;
        // The product is formed in 64 bits because two 32-bit sizes can exceed 32. Weights must be
        // read before biases to match to_tnn1.
        if (!get_floats(std::uint64_t{in} * out, l.weights) || !get_floats(out, l.biases)) return std::nullopt;
        net.weights_ += l.weights.size();
        net.layers_.push_back(std::move(l));
    }
    return net;
}

}  // namespace tovu::game
