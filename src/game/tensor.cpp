/*
 * Implements a shape-checked float array and a few numeric operations on it. Sizes pass through
 * overflow-checked multiplication before they are compared or allocated, which keeps the shape and
 * the data length in step. Element access goes through one index-to-position conversion. The
 * operations fill a fresh vector and hand it to Tensor::make, which checks the length again.
 */
#include "game/tensor.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace tovu::game {

namespace {

std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
    return out;
}

template <class F>
std::optional<Tensor> tensor_zip(const Tensor& a, const Tensor& b, F f) {
    // Shapes must match exactly: [2, 3] and [3, 2] are refused although both hold six elements.
    if (a.shape() != b.shape()) return std::nullopt;
    std::vector<float> out(a.data().size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = f(a.data()[i], b.data()[i]);
    return Tensor::make(a.shape(), std::move(out));
}

}  // namespace

// Multiplies from left to right and stops at the first overflow, so a zero size helps only if it
// comes before that point.
std::optional<std::uint64_t> shape_element_count(const Shape& shape) {
    std::uint64_t n = 1;
    for (std::uint64_t size : shape) {
        const auto next = checked_mul(n, size);
        if (!next) return std::nullopt;
        n = *next;
    }
    return n;
}

std::string shape_text(const Shape& shape) {
    std::string out = "Shape([";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(shape[i]);
    }
    return out + "])";
}

// The constructor is private and checks nothing, so outside data must come through here to keep
// the length rule.
std::optional<Tensor> Tensor::make(Shape shape, std::vector<float> data, std::string* error) {
    const auto n = shape_element_count(shape);
    if (!n || *n != data.size()) {
        if (error) *error = "shape/data length mismatch";
        return std::nullopt;
    }
    return Tensor(std::move(shape), std::move(data));
}

std::optional<Tensor> Tensor::zeros(Shape shape) {
    const auto n = shape_element_count(shape);
    // A count above max_size would make the vector throw std::length_error, which the handler
    // below does not catch; the test also comes before the narrowing cast.
    if (!n || *n > std::vector<float>().max_size()) return std::nullopt;
    try {
        std::vector<float> data(static_cast<std::size_t>(*n), 0.0f);
        return Tensor(std::move(shape), std::move(data));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Walks from the last dimension, whose stride is 1, and multiplies the stride by each size passed.
// For shape [2, 3], index [1, 2] gives 2 * 1 + 1 * 3 = 5, and [0, 4] gives 4, the same element as
// [1, 1].
std::optional<std::uint64_t> Tensor::flat_position(const std::vector<std::uint64_t>& index) const {
    if (index.size() != shape_.size()) return std::nullopt;
    std::uint64_t flat = 0, stride = 1;
    for (std::size_t k = shape_.size(); k-- > 0;) {
        const auto term = checked_mul(index[k], stride);
        if (!term || __builtin_add_overflow(flat, *term, &flat)) return std::nullopt;
        // Past the first dimension the stride is not needed again.
        if (k > 0) {
            const auto next = checked_mul(stride, shape_[k]);
            if (!next) return std::nullopt;
            stride = *next;
        }
    }
    // A tensor with a zero size has no data, so each index ends here. An empty shape with an empty
    // index gives position 0.
    if (flat >= data_.size()) return std::nullopt;
    return flat;
}

std::optional<float> Tensor::get(const std::vector<std::uint64_t>& index) const {
    const auto at = flat_position(index);
    if (!at) return std::nullopt;
    return data_[static_cast<std::size_t>(*at)];
}

// On a false return the tensor is unchanged.
bool Tensor::set(const std::vector<std::uint64_t>& index, float value) {
    const auto at = flat_position(index);
    if (!at) return false;
    data_[static_cast<std::size_t>(*at)] = value;
    return true;
}

std::optional<Tensor> tensor_add(const Tensor& a, const Tensor& b) {
    return tensor_zip(a, b, [](float x, float y) { return x + y; });
}

std::optional<Tensor> tensor_mul(const Tensor& a, const Tensor& b) {
    return tensor_zip(a, b, [](float x, float y) { return x * y; });
}

Tensor tensor_relu(const Tensor& t) {
    std::vector<float> out(t.data().size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = t.data()[i] > 0.0f ? t.data()[i] : 0.0f;
    // Dereferencing is sound because the shape is copied from t and out has t's length, so make
    // cannot refuse.
    return *Tensor::make(t.shape(), std::move(out));
}

// Each result element sums row i of a against column c of b, where row-major storage puts them at
// i * inner + j and j * cols + c. With an inner size of 0 no term is added, so [2, 0] x [0, 3]
// gives six zeros.
std::optional<Tensor> tensor_matmul(const Tensor& a, const Tensor& b) {
    if (a.shape().size() != 2 || b.shape().size() != 2 || a.shape()[1] != b.shape()[0]) return std::nullopt;
    const std::size_t rows = a.shape()[0], inner = a.shape()[1], cols = b.shape()[1];
    // Empty operands can still ask for a huge product ([n, 0] x [0, m]).
    const auto count = shape_element_count({rows, cols});
    if (!count || *count > std::vector<float>().max_size()) return std::nullopt;
    std::vector<float> data;
    try {
        data.assign(static_cast<std::size_t>(*count), 0.0f);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t c = 0; c < cols; ++c) {
            float sum = 0.0f;
            for (std::size_t j = 0; j < inner; ++j) sum += a.data()[i * inner + j] * b.data()[j * cols + c];
            data[i * cols + c] = sum;
        }
    return Tensor::make({rows, cols}, std::move(data));
}

Tensor tensor_softmax(const Tensor& t) {
    float top = -std::numeric_limits<float>::infinity();
    for (float x : t.data())
        if (x > top) top = x;
    std::vector<float> out(t.data().size());
    float sum = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // With finite input the largest element becomes exp(0) = 1 and the others at most 1, so
        // the sum is at least 1 and the division is well defined. Two elements of 1000 give 0.5
        // each instead of infinity over infinity.
        out[i] = std::exp(t.data()[i] - top);
        sum += out[i];
    }
    for (float& x : out) x /= sum;
    return *Tensor::make(t.shape(), std::move(out));
}

}  // namespace tovu::game
