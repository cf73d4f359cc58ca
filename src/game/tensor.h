// A plain n-dimensional array of 32-bit floats for host code: a shape and
// the elements in row-major order (the last index varies fastest). The
// product of the sizes always equals the element count; an empty shape
// holds one element. Operations give new tensors and leave their operands
// alone, except set; an operand that breaks an operation's precondition
// gives none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovu::game {

using Shape = std::vector<std::uint64_t>;

// The product of the sizes (1 for an empty shape); none when it overflows.
std::optional<std::uint64_t> shape_element_count(const Shape& shape);
// "Shape([2, 3])".
std::string shape_text(const Shape& shape);

class Tensor {
public:
    // None, with "shape/data length mismatch" in *error, when the data does
    // not hold exactly one element per position of the shape.
    static std::optional<Tensor> make(Shape shape, std::vector<float> data, std::string* error = nullptr);
    // All elements 0; none when the shape is too large to hold.
    static std::optional<Tensor> zeros(Shape shape);

    const Shape& shape() const { return shape_; }
    const std::vector<float>& data() const { return data_; }

    // One entry per dimension; only the flat position is checked, so an
    // index past its own dimension reaches a later row while it stays inside.
    std::optional<std::uint64_t> flat_position(const std::vector<std::uint64_t>& index) const;
    std::optional<float> get(const std::vector<std::uint64_t>& index) const;
    bool set(const std::vector<std::uint64_t>& index, float value);

private:
    Tensor(Shape shape, std::vector<float> data) : shape_(std::move(shape)), data_(std::move(data)) {}
    Shape shape_;
    std::vector<float> data_;
};

// Element-wise, on equal shapes.
std::optional<Tensor> tensor_add(const Tensor& a, const Tensor& b);
std::optional<Tensor> tensor_mul(const Tensor& a, const Tensor& b);
// max(x, 0); NaN gives 0.
Tensor tensor_relu(const Tensor& t);
// [r, k] x [k, c] gives [r, c].
std::optional<Tensor> tensor_matmul(const Tensor& a, const Tensor& b);
// Over all elements, shifted by the largest (NaN ignored) so that large
// values do not overflow.
Tensor tensor_softmax(const Tensor& t);

}  // namespace tovu::game
