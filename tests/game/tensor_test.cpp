/*
 * Checks a float tensor whose data is one flat row-major vector beside its shape. Construction and
 * the shape-sensitive operations return an empty result when sizes don't fit, while relu and
 * softmax return a tensor directly. The expected values are mostly small enough to be exact in
 * float, so whole vectors are compared with ==.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/tensor.h"

namespace tovu::game {
namespace {

TEST(Tensor, MakeChecksTheElementCount) {
    std::string error;
    const auto t = Tensor::make({2, 3}, {1, 2, 3, 4, 5, 6}, &error);
    ASSERT_TRUE(t);
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(Tensor::make({2, 3}, {1, 2, 3, 4, 5}, &error));
    EXPECT_EQ(error, "shape/data length mismatch");
    // An empty shape holds exactly one element.
    EXPECT_TRUE(Tensor::make({}, {7}));
    // The product over no dimensions is 1, so a shape without dimensions needs one value, and no
    // data is a mismatch.
    EXPECT_FALSE(Tensor::make({}, {}));
    EXPECT_TRUE(Tensor::make({4, 0}, {}));
    // Sizes whose product overflows never match any data.
    EXPECT_FALSE(Tensor::make({1ull << 40, 1ull << 40}, {}));
    EXPECT_EQ(shape_element_count({}), 1u);
    EXPECT_EQ(shape_element_count({3, 0, 5}), 0u);
    // 2^40 * 2^40 is 2^80, which would wrap to 0 in 64 bits and pass for an empty tensor; nullopt
    // keeps overflow apart from a true count of 0.
    EXPECT_EQ(shape_element_count({1ull << 40, 1ull << 40}), std::nullopt);
    EXPECT_EQ(shape_text({2, 3}), "Shape([2, 3])");
    EXPECT_EQ(shape_text({}), "Shape([])");
}

TEST(Tensor, ZerosAndIndexing) {
    auto z = Tensor::zeros({2, 3});
    ASSERT_TRUE(z);
    EXPECT_EQ(z->data(), std::vector<float>(6, 0.0f));
    EXPECT_FALSE(Tensor::zeros({1ull << 62, 1ull << 62}));
    struct Case {
        std::vector<std::uint64_t> index;
        std::optional<std::uint64_t> flat;
    };
    // With shape [2, 3] the flat position is row * 3 + column, so {1, 2} gives 5. Only the number
    // of indices and the final position are bounded, not each index against its own dimension.
    const Case cases[] = {
        {{0, 0}, 0}, {{1, 0}, 3}, {{1, 2}, 5},
        {{0, 4}, 4},            // past its own dimension, still inside: the element of [1, 1]
        {{1, 3}, std::nullopt},  // flat 6 is outside
        {{0}, std::nullopt},     {{0, 0, 0}, std::nullopt},
        {{UINT64_MAX, 1}, std::nullopt},  // overflowing positions are outside too
    };
    for (const Case& c : cases) EXPECT_EQ(z->flat_position(c.index), c.flat) << c.index.size();
    EXPECT_TRUE(z->set({0, 4}, 9.5f));
    EXPECT_EQ(z->get({1, 1}), 9.5f);
    EXPECT_FALSE(z->set({2, 0}, 1.0f));
    EXPECT_EQ(z->get({2, 0}), std::nullopt);
    auto scalar = Tensor::make({}, {3});
    EXPECT_EQ(scalar->get({}), 3.0f);
}

TEST(Tensor, ElementWiseOperations) {
    const auto a = *Tensor::make({2}, {1.5f, -2});
    const auto b = *Tensor::make({2}, {2, 4});
    const auto c = *Tensor::make({1, 2}, {2, 4});
    EXPECT_EQ(tensor_add(a, b)->data(), (std::vector<float>{3.5f, 2}));
    EXPECT_EQ(tensor_mul(a, b)->data(), (std::vector<float>{3, -8}));
    EXPECT_FALSE(tensor_add(a, c));  // equal counts, unequal shapes
    EXPECT_FALSE(tensor_mul(a, c));
    // NaN must become 0 as well; if it were passed through, the comparison below would fail, since
    // NaN never equals itself.
    const auto r = tensor_relu(*Tensor::make({4}, {-1, 0, 2.5f, NAN}));
    EXPECT_EQ(r.data(), (std::vector<float>{0, 0, 2.5f, 0}));
    // The operands stay as they were.
    EXPECT_EQ(a.data(), (std::vector<float>{1.5f, -2}));
}

TEST(Tensor, MatrixProduct) {
    const auto m = tensor_matmul(*Tensor::make({1, 2}, {1, 2}), *Tensor::make({2, 1}, {3, 4}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->shape(), (Shape{1, 1}));
    EXPECT_EQ(m->data(), std::vector<float>{11});
    const auto a = *Tensor::make({2, 3}, {1, 2, 3, 4, 5, 6});
    const auto b = *Tensor::make({3, 2}, {7, 8, 9, 10, 11, 12});
    const auto ab = tensor_matmul(a, b);
    EXPECT_EQ(ab->shape(), (Shape{2, 2}));
    // The first element is 1*7 + 2*9 + 3*11 = 58, the last 4*8 + 5*10 + 6*12 = 154.
    EXPECT_EQ(ab->data(), (std::vector<float>{58, 64, 139, 154}));
    EXPECT_FALSE(tensor_matmul(a, a));                          // inner sizes differ
    EXPECT_FALSE(tensor_matmul(*Tensor::make({6}, {1, 2, 3, 4, 5, 6}), b));  // not two-dimensional
    // Empty operands with a product too large to hold.
    EXPECT_FALSE(tensor_matmul(*Tensor::make({1ull << 40, 0}, {}), *Tensor::make({0, 1ull << 40}, {})));
    // The inner size is 0, so each of the 2 * 3 results is a sum over nothing, which is 0.
    const auto empty = tensor_matmul(*Tensor::make({2, 0}, {}), *Tensor::make({0, 3}, {}));
    EXPECT_EQ(empty->data(), std::vector<float>(6, 0.0f));
}

TEST(Tensor, Softmax) {
    EXPECT_EQ(tensor_softmax(*Tensor::make({2}, {0, 0})).data(), (std::vector<float>{0.5f, 0.5f}));
    // e^1000 overflows a float and would lead to inf / inf; scaling relative to the largest input
    // gives e^0 and e^-1000 instead, hence 1 and 0.
    EXPECT_EQ(tensor_softmax(*Tensor::make({2}, {1000, 0})).data(), (std::vector<float>{1, 0}));
    const auto s = tensor_softmax(*Tensor::make({1, 3}, {1, 2, 3}));
    EXPECT_EQ(s.shape(), (Shape{1, 3}));
    EXPECT_NEAR(s.data()[2], std::exp(0.0) / (std::exp(-2.0) + std::exp(-1.0) + 1), 1e-6);
    EXPECT_TRUE(tensor_softmax(*Tensor::make({0}, {})).data().empty());
}

}  // namespace
}  // namespace tovu::game
